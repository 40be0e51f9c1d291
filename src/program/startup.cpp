#include "program/startup.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "core/frame.h"
#include "core/song_position.h"
#include "core/trig_tables.h"
#include "platform/console.h"
#include "platform/frame_pacer.h"
#include "platform/keyboard.h"
#include "platform/music.h"
#include "platform/recording_file.h"
#include "platform/terminal_presenter.h"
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
    if (lineOpen && isatty(STDOUT_FILENO)) {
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
    frameBuffer.fill(0);
    if (!loadScenes())
        return false;
    // A video keeps the song's sound; a terminal recording has none.
    RecordingFormat format = RecordingFormat::cast;
    const bool keepSound = !options.recordFile.empty() && recordingFormatOf(options.recordFile, format) &&
                           format != RecordingFormat::cast;
    const SoundStart sound =
        startSound({.silent = options.silent, .fixedFps = options.fixedFps, .recorded = keepSound});
    if (!sound.notice.empty())
        say(sound.notice);
    if (!sound) {
        say(sound.problem);
        return false;
    }
    if (quitRequested())
        return false;
    // Both tables, whichever mode the command line picks.
    shadeConverter.buildTable(0xffff);
    glyphConverter.buildTable(0xffff);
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
    FramePacer pacer(options.fps);
    for (;;) {
        if (quitRequested())
            return 1;
        const bool over = runFrame(clockStep(), mode);
        // A terminal that cannot be written to any more has gone away.
        if (!over && !presenter.present(cellGrid))
            return 1;
        // Polled before the end test, so a waiting key is consumed even then.
        const PresenterInput input = presenter.poll();
        if (input == PresenterInput::escape || over)
            return 0;
        if (input == PresenterInput::quit)
            return 1;
        pacer.waitForNextFrame(quitRequested);
    }
}

// The show on the terminal, from set-up to giving it back.
int playOnTerminal(const Options& options)
{
    // A quit asked for while loading: there is no show to set up.
    if (quitRequested())
        return 1;
    TerminalPresenter terminal;
    int status = 1;
    std::string failure;
    try {
        if (terminal.setUp(say)) {
            startPlayback();
            status = runShow(terminal, options);
        }
        failure = terminal.problem();
    } catch (const std::exception& error) {
        failure = error.what();
        status = 1;
    }
    shutdownSound();
    terminal.shutDown();
    if (!failure.empty())
        say(failure);
    return status;
}

// The headless runs never touch the terminal.
int runOrThrow(const Options& options)
{
    const bool headless = options.bench || options.screenshotSeconds >= 0.0 || !options.recordFile.empty();
    // Checked before loading, so nothing is loaded for a show that has
    // nowhere to go.
    if (!headless && !openConsole()) {
        say("the show needs a terminal, and this process has none");
        return 1;
    }
    // A recording stops cleanly on Ctrl-C, leaving no file.
    if (!headless || !options.recordFile.empty())
        installQuitHandlers();
    // Keys typed while loading are the show's, and not echoed.
    if (!headless)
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
        const int status = playOnTerminal(options);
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
