#include "program/startup.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/frame.h"
#include "core/song_position.h"
#include "core/trig_tables.h"
#include "platform/terminal/console.h"
#include "platform/surfaces/frame_pacer.h"
#include "platform/terminal/keyboard.h"
#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"
#include "platform/modules/modules.h"
#include "platform/recording/recording_file.h"
#include "platform/terminal/terminal_presenter.h"
#include "program/frame_path.h"
#include "program/headless.h"
#include "scenes/scene_catalogue.h"
#include "text/converters.h"

namespace {

// The loading dots leave the line they stand on open.
bool lineOpen = false;

// Every line the program has for the user goes through here. When standard
// output and error share the terminal and the dots have left a line open,
// a fresh one begins.
void say(const std::string& line)
{
    const bool sameTerminal = isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
    const bool freshLine = lineOpen && sameTerminal;
    if (freshLine)
        lineOpen = false;
    std::fprintf(stderr, "%squorvalenti: %s\n", freshLine ? "\n" : "", line.c_str());
}

void progressDot()
{
    std::printf(".");
    std::fflush(stdout);
    lineOpen = true;
}

// Whatever the terminal shows next, a shell's prompt included, begins on a
// line of its own.
void endLoadingLine()
{
    // A terminal that has read nothing for a second (flow control, a frozen
    // emulator) is not waited for.
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    if (lineOpen && isatty(STDOUT_FILENO) && poll(&writable, 1, 1000) == 1 && (writable.revents & POLLOUT)) {
        std::printf("\n");
        std::fflush(stdout);
    }
    lineOpen = false;
}

// The scene loaders in the catalogue's order, a dot after each. False when
// one cannot load (it has been said why) or a quit was asked for meanwhile.
bool loadScenes()
{
    buildTrigTables();
    for (const Scene& scene : sceneCatalogue) {
        const std::string problem = scene.load();
        if (!problem.empty()) {
            say(problem);
            return false;
        }
        if (quitRequested())
            return false;
        progressDot();
    }
    pulseA = 0.0f;
    return true;
}

// False when a scene or the sound cannot be loaded, or a quit was asked
// for; the terminal's screen is not touched yet then.
bool loadAll(const Options& options)
{
    // A video keeps the song's sound; a terminal recording has none.
    RecordingFormat format = RecordingFormat::cast;
    const bool keepSound = !options.recordFile.empty() && recordingFormatOf(options.recordFile, format) &&
                           format != RecordingFormat::cast;
    const SoundSetup soundSetup = {.silent = options.silent, .fixedFps = options.fixedFps, .recorded = keepSound};

    // The song, and the converter table of the mode the command line picks
    // (the other converter is never used in this run), need nothing the
    // scenes bring: they are made on threads of their own while the scenes
    // load, so the second core shares the work.
    // The song is not started yet, so no instrument reaches the pulses the
    // scenes reset. The threads take no signals, which belong to the frame
    // thread.
    SoundStart sound;
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    std::jthread song([&sound, &soundSetup] { sound = startSound(soundSetup); });
    const std::jthread table([ascii = options.ascii] {
        if (ascii)
            glyphConverter.buildTable(0xffff);
        else
            shadeConverter.buildTable(0xffff);
    });
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    frameBuffer.fill(0);
    const bool scenesLoaded = loadScenes();
    song.join();
    if (!scenesLoaded) {
        shutdownSound();
        return false;
    }
    if (!sound.notice.empty())
        say(sound.notice);
    if (!sound) {
        say(sound.problem);
        return false;
    }
    if (quitRequested())
        return false;
    return true;
}

CellMode cellMode(const Options& options)
{
    return options.ascii ? CellMode::ascii : CellMode::colour;
}

// The exit status: 0 after Escape or the end of the show, 1 on a quit request.
int runShow(Presenter& presenter, const Options& options)
{
    const CellMode mode = cellMode(options);
    // A display that refreshes paces the frames itself.
    FramePacer pacer(presenter.pacedByDisplay() ? 0 : options.fps);
    long frames = 0;
    for (;;) {
        if (quitRequested())
            return 1;
        // Held: the last grid stays on show, the song's clock stands still.
        const bool holding = options.holdAfterFrames > 0 && frames >= options.holdAfterFrames;
        const bool over = !holding && runFrame(clockStep(), mode);
        if (!holding)
            ++frames;
        // A surface that cannot be drawn on any more has gone away.
        if (!over && !presenter.present(cellGrid))
            throw std::runtime_error(presenter.problem());
        // The surface is watched until the next frame falls due, so Escape
        // is answered as it comes, not at the next frame.
        const PaceClock::time_point due = pacer.nextFrame();
        for (;;) {
            // Polled before the end test, so a waiting key is consumed even then.
            const PresenterInput input = presenter.poll();
            if (input == PresenterInput::escape || over)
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
int play(Presenter& presenter, const Options& options)
{
    // A quit asked for while loading: there is no show to set up.
    if (quitRequested())
        return 1;
    int status = 1;
    std::string failure;
    try {
        if (presenter.setUp(say)) {
            startPlayback();
            status = runShow(presenter, options);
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
std::string chooseSurface(Options& options)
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
        const std::string missing = chooseSurface(options);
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

    std::printf("\nQuorvalenti by Hexmoira\n");
    std::printf("\nloading\n");
    std::fflush(stdout);
    if (!loadAll(options)) {
        restoreConsole();
        endLoadingLine();
        return 1;
    }

    if (!headless) {
        int status = 1;
        if (window) {
            status = play(*window, options);
        } else {
            TerminalPresenter terminal(!options.ascii);
            status = play(terminal, options);
        }
        endLoadingLine();
        return status;
    }
    const int status = !options.recordFile.empty()
                           ? runRecord(options.fixedFps, cellMode(options),
                                       {.file = options.recordFile,
                                        .from = options.recordFrom,
                                        .to = options.recordTo,
                                        .scale = options.recordScale,
                                        .lossless = options.lossless})
                       : options.bench ? runBench(options.fixedFps, cellMode(options))
                                     : runScreenshot(options.fixedFps, cellMode(options), options.screenshotSeconds,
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
