/*
 * Loads the show a single time for the whole test process, and lets a test move the global song
 * position with setSong while a PreserveSong puts the old state back at scope end.
 */
#include "scene_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/song_position.h"
#include "program/show_session.h"
#include "scenes/opening_scene.h"

void loadShowOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the load, so a failed load is reported once and not tried again by later callers.
    loaded = true;
    // The mesh loader reads the file from the working directory.
    const std::filesystem::path meshFile = QUORVALENTI_MESH_FILE;
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    std::filesystem::current_path(meshFile.parent_path());
    std::string problem;
    const bool done = loadShow(std::nullopt, problem);
    // Restored before the assertion, which returns from this function when it fails.
    std::filesystem::current_path(workingDirectory);
    ASSERT_TRUE(done) << problem;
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
