// Start-up, main loop and shutdown.
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "scenes/bar_scene.h"
#include "scenes/finale_scene.h"
#include "scenes/logo_overlay.h"
#include "scenes/mesh_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/timeline.h"
#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"
#include "shell/console.h"
#include "shell/frame.h"
#include "shell/frame_pacer.h"
#include "shell/headless.h"
#include "shell/keyboard.h"
#include "shell/music.h"
#include "shell/options.h"
#include "shell/trig_tables.h"
#include "text/converters.h"

namespace {

void progressDot()
{
    std::printf(".");
    std::fflush(stdout);
}

// False when the mesh file cannot be read; the loader has said why.
bool loadScenes()
{
    buildTrigTables();
    // The scene loaders, a dot after each.
    loadBarScene();
    progressDot();
    loadTunnelScene();
    progressDot();
    loadLogoOverlay();
    progressDot();
    loadOpeningScene();
    progressDot();
    if (!loadMeshScene())
        return false;
    progressDot();
    loadFinaleScene();
    progressDot();
    loadTunnelScene2();
    progressDot();
    pulseA = 0.0f;
    return true;
}

// False when the mesh or the sound cannot be loaded; the terminal is not
// touched yet then.
bool loadAll(const Options& options)
{
    frameBuffer.fill(0);
    if (!loadScenes())
        return false;
    if (!startSound({.silent = options.silent, .fixedFps = options.fixedFps}))
        return false;
    // Both tables, whichever mode the command line picks.
    shadeConverter.buildTable(0xffff);
    glyphConverter.buildTable(0xffff);
    return true;
}

void startShow()
{
    setShowTitle();
    startPlayback();
}

// The exit status: 0 after Escape or the end of the show, 1 on a quit signal.
int runShow(const Options& options)
{
    FramePacer pacer(options.fps);
    for (;;) {
        if (quitRequested())
            return 1;
        const bool ended = runFrame();
        // Read before the end test, so a waiting key is consumed even then.
        if (escapePressed())
            return 0;
        if (ended)
            return 0;
        pacer.waitForNextFrame(quitRequested);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span<const char* const> words(argv, static_cast<std::size_t>(argc));
    Options options;
    std::string problem;
    if (!parseOptions(words, options, problem)) {
        std::fprintf(stderr, "quorvalenti: %s\n", problem.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    // The headless runs never touch the terminal.
    const bool headless = options.bench || options.screenshotSeconds >= 0.0;
    // Checked before loading, so nothing is loaded for a show that has
    // nowhere to go.
    if (!headless && !openConsole()) {
        std::fprintf(stderr, "quorvalenti: the show needs a terminal, and this process has none\n");
        return 1;
    }
    if (!headless)
        installQuitHandlers();

    std::printf("\nQuorvalenti by Hexmoira\n");
    std::printf("\nloading\n");
    std::fflush(stdout);
    if (!loadAll(options))
        return 1;

    if (headless) {
        if (asksForAscii(words))
            useColour = false;
        const int status = options.bench ? runBench(options.fixedFps)
                                         : runScreenshot(options.fixedFps, options.screenshotSeconds,
                                                         options.screenshotFile.c_str());
        shutdownSound();
        return status;
    }

    // A quit asked for while loading: there is no show to set up.
    if (quitRequested()) {
        shutdownSound();
        return 1;
    }

    int status = 1;
    std::string failure;
    try {
        if (asksForAscii(words))
            useColour = false;
        setupConsole();
        startShow();
        status = runShow(options);
    } catch (const std::exception& error) {
        failure = error.what();
        status = 1;
    }
    shutdownSound();
    restoreConsole();
    if (!failure.empty())
        std::fprintf(stderr, "quorvalenti: %s\n", failure.c_str());
    return status;
}
