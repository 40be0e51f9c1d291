// Every scene of the show, in the order loading runs them: its stage (and
// with it its name), its loader and its per-frame routine. The show's
// loading goes through it, a loading dot after each loader; the timeline
// times each routine as its stage.
#pragma once

#include <array>
#include <string>

#include "core/frame.h"
#include "core/stage_timer.h"
#include "scenes/bar_scene.h"
#include "scenes/finale_scene.h"
#include "scenes/logo_overlay.h"
#include "scenes/mesh_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"

struct Scene {
    Stage stage;  // what the routine's time is reported as
    // Decodes the scene's pictures and builds its tables. Returns "" when
    // loaded, else one line saying what went wrong.
    std::string (*load)();
    SceneFn draw;

    constexpr const char* name() const { return stageName(stage); }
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
    {Stage::barScene, catalogue::infallible<loadBarScene>, barScene},
    {Stage::tunnelScene, catalogue::infallible<loadTunnelScene>, tunnelScene},
    {Stage::logoOverlay, catalogue::infallible<loadLogoOverlay>, logoOverlay},
    {Stage::openingScene, catalogue::infallible<loadOpeningScene>, openingScene},
    {Stage::meshScene, loadMeshScene, meshScene},
    {Stage::finaleScene, catalogue::infallible<loadFinaleScene>, finaleScene},
    {Stage::tunnelScene2, catalogue::infallible<loadTunnelScene2>, tunnelScene2},
}};

// The stages list the scenes first, in the catalogue's order, so the
// benchmark run's table follows it.
static_assert([] {
    for (std::size_t i = 0; i < sceneCatalogue.size(); ++i)
        if (static_cast<std::size_t>(sceneCatalogue[i].stage) != i)
            return false;
    return true;
}());

// The catalogue's entry of a scene routine, or nullptr for one it lacks.
constexpr const Scene* catalogueEntry(SceneFn draw)
{
    for (const Scene& scene : sceneCatalogue)
        if (scene.draw == draw)
            return &scene;
    return nullptr;
}

// The catalogue's name of a scene routine, or nullptr for one it lacks.
constexpr const char* sceneName(SceneFn draw)
{
    const Scene* scene = catalogueEntry(draw);
    return scene ? scene->name() : nullptr;
}
