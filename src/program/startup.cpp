#include "program/startup.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/modules/modules.h"
#include "platform/recording/recording_file.h"
#include "platform/process_signals.h"
#include "platform/sound/song_player.h"
#include "platform/surfaces/frame_pacer.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_presenter.h"
#include "program/headless.h"
#include "program/messages.h"
#include "program/show_session.h"
#include "text/converters.h"

namespace {

// After each scene's loader: a dot, unless a quit was asked for meanwhile.
bool afterScene()
{
    if (quitRequested())
        return false;
    loadingDot();
    return true;
}

// False when the show or the sound cannot be loaded (it has been said why),
// or a quit was asked for; the terminal's screen is not touched yet then.
bool loadAll(const Options& options, CellMode mode)
{
    // A video keeps the song's sound; a terminal recording has none.
    RecordingFormat format = RecordingFormat::cast;
    const bool keepSound = !options.recordFile.empty() && recordingFormatOf(options.recordFile, format) &&
                           format != RecordingFormat::cast;
    const SoundSetup soundSetup = {.silent = options.silent,
                                   .fixedFps = options.fixedFps,
                                   .recorded = keepSound,
                                   .audioDelayMs = options.audioDelayMs};

    // The song needs nothing the scenes bring: it is made on a thread of its
    // own while they load, so the second core shares the work. It is not
    // started yet. The thread takes no signals, which belong to the frame
    // thread.
    SoundStart sound;
    std::jthread song;
    {
        const SignalsBlocked quiet;
        song = std::jthread([&sound, &soundSetup] { sound = startSound(soundSetup); });
    }
    std::string problem;
    const bool loaded = loadShow(mode, problem, afterScene);
    song.join();
    if (!loaded) {
        if (!problem.empty())
            say(problem);
        shutdownSound();
        return false;
    }
    if (!sound.notice.empty())
        notice(sound.notice);
    if (!sound) {
        say(sound.problem);
        return false;
    }
    if (quitRequested())
        return false;
    return true;
}

// The exit status: 0 after Escape or the end of the show, 1 on a quit request.
int runShow(Presenter& presenter, CellMode mode, const Options& options)
{
    // A display that refreshes paces the frames itself.
    FramePacer pacer(presenter.pacedByDisplay() ? 0 : options.fps);
    long frames = 0;
    for (;;) {
        if (quitRequested())
            return 1;
        // Held: the last grid stays on show, the song's clock stands still.
        const bool holding = options.holdAfterFrames > 0 && frames >= options.holdAfterFrames;
        const ShowStep step = holding ? holdShow(presenter) : stepShow(mode, &presenter);
        if (!holding)
            ++frames;
        // A surface that cannot be drawn on any more has gone away.
        if (step.surfaceLost)
            throw std::runtime_error(presenter.problem());
        // The surface is watched until the next frame falls due, so Escape
        // is answered as it comes, not at the next frame.
        const PaceClock::time_point due = pacer.nextFrame();
        for (PresenterInput input = step.input;; input = presenter.poll()) {
            // The input is taken before the end test, so a waiting key is
            // consumed even then.
            if (input == PresenterInput::escape || step.over)
                return 0;
            if (input == PresenterInput::quit)
                return 1;
            if (PaceClock::now() >= due)
                break;
            presenter.waitForInput(due);
        }
    }
}

// The show on its surface, from set-up to giving it back.
int play(Presenter& presenter, CellMode mode, const Options& options)
{
    // A quit asked for while loading: there is no show to set up.
    if (quitRequested())
        return 1;
    int status = 1;
    std::string failure;
    try {
        if (presenter.setUp(notice)) {
            startPlayback();
            status = runShow(presenter, mode, options);
        }
        failure = presenter.problem();
    } catch (const std::exception& error) {
        failure = error.what();
        status = 1;
    }
    // The user has the surface back before the sound winds down.
    presenter.shutDown();
    shutdownSound();
    if (!failure.empty())
        say(failure);
    return status;
}

// Which surface the show goes to: the one asked for, else the controlling
// terminal, else a window when there is a display. "" when it is there,
// else one line naming what is missing.
std::string findSurface(Options& options)
{
    const std::string noTerminal = "the show needs a terminal, and this process has none";
    switch (options.surface) {
    case Surface::terminal:
        return openConsole() ? consoleUnfit() : noTerminal;
    case Surface::window:
        return displayAvailable() ? "" : "the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
    case Surface::automatic:
        break;
    }
    if (openConsole()) {
        options.surface = Surface::terminal;
        return consoleUnfit();
    }
    if (displayAvailable()) {
        options.surface = Surface::window;
        return "";
    }
    return "the show needs a terminal or a display, and this process has neither";
}

int runOrThrow(const Options& given)
{
    Options options = given;
    // The headless runs never touch a terminal or a window.
    const bool headless = options.bench || options.screenshotSeconds >= 0.0 || !options.recordFile.empty();
    // Checked before loading, so nothing is loaded for a show that has
    // nowhere to go.
    if (!headless) {
        const std::string missing = findSurface(options);
        if (!missing.empty()) {
            say(missing);
            return 1;
        }
    }
    // The window's module is opened before loading too: without it the
    // show has nowhere to go.
    std::unique_ptr<Presenter> window;
    if (!headless && options.surface == Surface::window) {
        std::string problem;
        // --fps on the command line paces the frames instead of the display.
        window = openWindowPresenter(!options.fpsGiven, problem);
        if (!window) {
            say(problem);
            return 1;
        }
    }
    // A recording stops cleanly on Ctrl-C, leaving no file.
    if (!headless || !options.recordFile.empty())
        installQuitHandlers();
    // Keys typed while loading are the show's, and not echoed.
    if (!headless && options.surface == Surface::terminal)
        holdConsoleInput();

    const CellMode mode = options.ascii ? CellMode::ascii : CellMode::colour;
    beginLoading();
    if (!loadAll(options, mode)) {
        restoreConsole();
        endLoadingLine();
        return 1;
    }

    if (!headless) {
        int status = 1;
        if (window) {
            status = play(*window, mode, options);
        } else {
            TerminalPresenter terminal(mode == CellMode::colour);
            status = play(terminal, mode, options);
        }
        endLoadingLine();
        return status;
    }
    const int status = !options.recordFile.empty()
                           ? runRecord(options.fixedFps, mode,
                                       {.file = options.recordFile,
                                        .from = options.recordFrom,
                                        .to = options.recordTo,
                                        .scale = options.recordScale,
                                        .lossless = options.lossless,
                                        .fast = options.fastRecording})
                       : options.bench ? runBench(options.fixedFps, mode)
                                       : runScreenshot(options.fixedFps, mode, options.screenshotSeconds,
                                                       options.screenshotFile.c_str());
    shutdownSound();
    return status;
}

}  // namespace

// Everything after the options; an exception leaves it as one line.
int runProgram(const Options& options)
{
    try {
        return runOrThrow(options);
    } catch (const std::bad_alloc&) {
        restoreConsole();
        say("out of memory");
    } catch (const std::exception& error) {
        restoreConsole();
        say(error.what());
    }
    return 1;
}
