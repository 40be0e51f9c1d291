// Loading the scenes for the scene benchmarks, through the catalogue as the
// program does, with the mesh read from the build tree.
#pragma once

#include <filesystem>
#include <string>

#include "core/trig_tables.h"
#include "scenes/scene_catalogue.h"

// Every loader in start-up order; false when one fails.
inline bool loadEveryScene()
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(QUORVALENTI_MESH_FILE).parent_path());
    bool loaded = true;
    for (const Scene& scene : sceneCatalogue)
        loaded = loaded && scene.load().empty();
    std::filesystem::current_path(previous);
    return loaded;
}

// The trig tables and every scene, once per program.
inline bool loadScenesOnce()
{
    static const bool loaded = [] {
        buildTrigTables();
        return loadEveryScene();
    }();
    return loaded;
}
