// Every scene of the show, in the order start-up loads them: its name, its
// loader and its per-frame routine. Start-up prints a loading dot after each
// loader; the benchmark run names its stages from here; tests and
// benchmarks load the scenes through it.
#pragma once

#include <array>
#include <string>

#include "core/frame.h"
#include "scenes/bar_scene.h"
#include "scenes/finale_scene.h"
#include "scenes/logo_overlay.h"
#include "scenes/mesh_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"

struct Scene {
    const char* name;
    // Decodes the scene's pictures and builds its tables. Returns "" when
    // loaded, else one line saying what went wrong.
    std::string (*load)();
    SceneFn draw;
};

namespace catalogue {

// Most loaders cannot fail.
template <void (*loader)()>
std::string infallible()
{
    loader();
    return {};
}

}  // namespace catalogue

inline constexpr std::array<Scene, 7> sceneCatalogue{{
    {"barScene", catalogue::infallible<loadBarScene>, barScene},
    {"tunnelScene", catalogue::infallible<loadTunnelScene>, tunnelScene},
    {"logoOverlay", catalogue::infallible<loadLogoOverlay>, logoOverlay},
    {"openingScene", catalogue::infallible<loadOpeningScene>, openingScene},
    {"meshScene", loadMeshScene, meshScene},
    {"finaleScene", catalogue::infallible<loadFinaleScene>, finaleScene},
    {"tunnelScene2", catalogue::infallible<loadTunnelScene2>, tunnelScene2},
}};

// The catalogue's name of a scene routine, or nullptr for one it lacks.
constexpr const char* sceneName(SceneFn draw)
{
    for (const Scene& scene : sceneCatalogue)
        if (scene.draw == draw)
            return scene.name;
    return nullptr;
}
