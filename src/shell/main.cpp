// Start-up, main loop and shutdown.
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "scenes/timeline.h"
#include "shell/console.h"
#include "shell/frame.h"
#include "shell/frame_pacer.h"
#include "shell/keyboard.h"
#include "shell/music.h"
#include "shell/options.h"
#include "shell/trig_tables.h"
#include "text/converters.h"

namespace {

constexpr int sceneLoaderCount = 7;

void progressDot()
{
    std::printf(".");
    std::fflush(stdout);
}

void loadScenes()
{
    buildTrigTables();
    // The scene loaders run here, a dot after each, in this order:
    // loadBarScene, loadTunnelScene, loadLogoOverlay, loadOpeningScene,
    // loadMeshScene, loadFinaleScene, loadTunnelScene2.
    for (int loader = 0; loader < sceneLoaderCount; ++loader)
        progressDot();
    pulseA = 0.0f;
}

// False when the sound cannot start; the terminal is not touched yet then.
bool loadAll(const Options& options)
{
    frameBuffer.fill(0);
    loadScenes();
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
    // Checked before loading, so nothing is loaded for a show that has
    // nowhere to go.
    if (!openConsole()) {
        std::fprintf(stderr, "quorvalenti: the show needs a terminal, and this process has none\n");
        return 1;
    }
    installQuitHandlers();

    std::printf("\nQuorvalenti by Hexmoira\n");
    std::printf("\nloading\n");
    std::fflush(stdout);
    if (!loadAll(options))
        return 1;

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
