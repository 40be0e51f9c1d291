// Loading the show for the benchmarks as the program does, with the mesh
// read from the build tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "program/show_session.h"

// The whole show, with the table of `mode`'s converter or of both. "" when
// loaded, else the one line saying what went wrong.
inline std::string loadShowFromBuild(std::optional<CellMode> mode)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(QUORVALENTI_MESH_FILE).parent_path());
    std::string problem;
    loadShow(mode, problem);
    std::filesystem::current_path(previous);
    return problem;
}

// The whole show, with both converters' tables, once per program.
inline bool loadShowOnce()
{
    static const bool loaded = loadShowFromBuild(std::nullopt).empty();
    return loaded;
}
