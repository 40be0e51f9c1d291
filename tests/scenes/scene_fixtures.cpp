#include "scene_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "scenes/scene_catalogue.h"
#include "text/converters.h"

namespace {

void load(SceneFn draw)
{
    for (const Scene& scene : sceneCatalogue)
        if (scene.draw == draw) {
            const std::string problem = scene.load();
            ASSERT_EQ(problem, "") << scene.name;
        }
}

}  // namespace

void loadScenesOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    buildTrigTables();
    for (SceneFn scene : {tunnelScene, logoOverlay, openingScene, tunnelScene2})
        load(scene);
}

void loadShowOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    loadScenesOnce();
    // The rest, in the catalogue's order; the mesh loader reads the file
    // from the working directory.
    const std::filesystem::path meshFile = QUORVALENTI_MESH_FILE;
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    std::filesystem::current_path(meshFile.parent_path());
    for (SceneFn scene : {barScene, meshScene, finaleScene})
        load(scene);
    std::filesystem::current_path(workingDirectory);
    shadeConverter.buildTable(0xffff);
    glyphConverter.buildTable(0xffff);
}

PreserveSong::PreserveSong()
    : order(songOrder), row(songRow), pulseA(::pulseA), pulseB(::pulseB), endArmed(::endArmed)
{
}

PreserveSong::~PreserveSong()
{
    songOrder = order;
    songRow = row;
    ::pulseA = pulseA;
    ::pulseB = pulseB;
    ::endArmed = endArmed;
}

void setSong(int order, int row)
{
    songOrder = order;
    songRow = row;
}

int differingPixels(const FrameBuffer& a, const FrameBuffer& b)
{
    int count = 0;
    for (int i = 0; i < framePixels; ++i)
        count += a[i] != b[i];
    return count;
}
