#include "program/startup.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "core/data_files.h"

#include "platform/modules/modules.h"
#include "platform/recording/recording_file.h"
#include "platform/process_signals.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/song_player.h"
#include "platform/surfaces/frame_pacer.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_presenter.h"
#include "program/headless.h"
#include "program/messages.h"
#include "program/show_session.h"
#include "scenes/mesh_scene.h"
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

// Waits for the song's thread to be done. The sound card may be waiting on
// a sound server that does not answer: a quit asked for meanwhile, or
// Escape on the terminal, makes it give up at once. True after Escape.
bool waitForSound(const std::atomic<bool>& soundDone, bool keysAreOurs)
{
    constexpr auto glance = std::chrono::milliseconds(20);
    // Keys typed while the show loads are the show's; only a wait longer
    // than the song's own start takes them.
    const PaceClock::time_point keysTaken = PaceClock::now() + std::chrono::milliseconds(250);
    while (!soundDone.load()) {
        const bool escaped = keysAreOurs && PaceClock::now() >= keysTaken && escapePressed();
        if (escaped || quitRequested()) {
            abandonCardOpening();
            return escaped;
        }
        waitForKey(PaceClock::now() + glance);
    }
    return false;
}

// The exit status when the show cannot be loaded (it has been said why) or a
// quit was asked for meanwhile, the terminal's screen not touched yet; none
// when all is ready.
std::optional<int> loadAll(const Options& options, CellMode mode)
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
    std::atomic<bool> soundDone{false};
    std::jthread song;
    {
        const SignalsBlocked quiet;
        song = std::jthread([&sound, &soundSetup, &soundDone] {
            sound = startSound(soundSetup);
            soundDone.store(true);
        });
    }
    std::string problem;
    const bool loaded = loadShow(mode, problem, afterScene);
    const bool escaped = waitForSound(soundDone, loaded && options.surface == Surface::terminal);
    song.join();
    if (!loaded) {
        if (!problem.empty())
            say(problem);
        shutdownSound();
        return 1;
    }
    if (escaped || quitRequested()) {
        shutdownSound();
        return escaped ? 0 : 1;
    }
    if (!sound.notice.empty())
        notice(sound.notice);
    if (!sound) {
        say(sound.problem);
        return 1;
    }
    return std::nullopt;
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

// Why the terminal should get no colours unless asked (NO_COLOR, the
// common wish, or a TERM that has none: a monochrome variant, a vt100 and
// its kin), or "".
std::string colourless()
{
    if (const char* noColour = std::getenv("NO_COLOR"); noColour && *noColour)
        return "NO_COLOR is set";
    const char* term = std::getenv("TERM");
    const std::string_view name = term ? term : "";
    const bool vtFamily = name.size() > 2 && name.starts_with("vt") && std::isdigit(static_cast<unsigned char>(name[2]));
    if (vtFamily || name.ends_with("-mono") || name.ends_with("-m"))
        return "this terminal (TERM=" + std::string(name) + ") shows no colours";
    return {};
}

int runOrThrow(const Options& given)
{
    Options options = given;
    // Started from the wrong folder: nothing is loaded without them.
    if (const std::string missing = missingDataFiles({songFileName, meshFileName}); !missing.empty()) {
        say(missing);
        return 1;
    }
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
    if (!headless && options.surface == Surface::terminal && !options.ascii && !options.colour) {
        if (const std::string reason = colourless(); !reason.empty()) {
            say(reason + ": the show plays in ascii (\"colour\" asks for colours)");
            options.ascii = true;
        }
    }
    // The window's module is opened before loading too: without it the
    // show has nowhere to go.
    std::unique_ptr<Presenter> window;
    if (!headless && options.surface == Surface::window) {
        std::string problem;
        // --fps on the command line paces the frames instead of the display.
        window = openWindowPresenter(!options.fpsGiven, options.scaleMode, problem);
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
    if (const std::optional<int> ended = loadAll(options, mode)) {
        restoreConsole();
        endLoadingLine();
        return *ended;
    }

    if (!headless) {
        int status = 1;
        if (window) {
            status = play(*window, mode, options);
        } else {
            TerminalPresenter terminal(mode, options.fit);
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
