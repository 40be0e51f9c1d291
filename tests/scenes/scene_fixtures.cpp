#include "scene_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scenes/bar_scene.h"
#include "scenes/finale_scene.h"
#include "scenes/logo_overlay.h"
#include "scenes/mesh_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/timeline.h"
#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"
#include "shell/music.h"
#include "shell/trig_tables.h"
#include "text/converters.h"

void loadScenesOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    buildTrigTables();
    loadTunnelScene();
    loadLogoOverlay();
    loadOpeningScene();
    loadTunnelScene2();
}

void loadShowOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    loadScenesOnce();
    loadBarScene();
    loadFinaleScene();
    // The mesh loader reads the file from the working directory.
    const std::filesystem::path meshFile = QUORVALENTI_MESH_FILE;
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    std::filesystem::current_path(meshFile.parent_path());
    const bool meshLoaded = loadMeshScene();
    std::filesystem::current_path(workingDirectory);
    ASSERT_TRUE(meshLoaded) << meshFile;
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
