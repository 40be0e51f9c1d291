// The show on a web page. The browser owns the loop: loading runs one step
// per animation frame, so the card shows each dot as it comes; the
// page's click starts the song and from then on every animation frame is one
// pass of the main loop, the same frame path as in a terminal or a window.
//
// The page calls startShow(ascii, fixedFps, stopAt): with fixedFps above 0
// the song advances by exactly 1/fixedFps s a frame without sound, and with
// stopAt at or above 0 the show stops after that frame (from 0), so a test
// can compare the canvas with --screenshot of the same moment.
#include <emscripten/emscripten.h>

#include <optional>
#include <string>

#include "platform/sound/song_player.h"
#include "platform/surfaces/web_page.h"
#include "platform/surfaces/web_presenter.h"
#include "program/show_session.h"

namespace {

WebPresenter presenter;
std::optional<ShowLoader> loader;
CellMode mode = CellMode::colour;
long frames = 0;
long lastFrame = -1;
double songSeconds = 0.0;

// The surface is given back before the sound stops, as everywhere.
void finish()
{
    emscripten_cancel_main_loop();
    presenter.shutDown();
    shutdownSound();
}

void showFrame()
{
    const ShowStep step = stepShow(mode, &presenter);
    songSeconds += step.ticks / 20.0;
    const long frame = frames++;
    if (step.surfaceLost) {
        const std::string problem = presenter.problem();
        finish();
        pageEnded(problem.c_str());
    } else if (step.input == PresenterInput::escape || step.over) {
        finish();
        pageEnded("");
    } else if (frame == lastFrame) {
        finish();
        pageStopped(frame);
    }
}

// One loading step per call, a dot after each scene's loader.
void loadStep()
{
    const std::string problem = loader->loadNext();
    if (!problem.empty()) {
        emscripten_cancel_main_loop();
        pageEnded(problem.c_str());
    } else if (loader->done()) {
        emscripten_cancel_main_loop();
        pageReady();
    } else {
        pageLoadingDot();
    }
}

}  // namespace

// Called by the page on the user's click, while the browser still counts it
// as the user's gesture: the sound may start only then.
extern "C" EMSCRIPTEN_KEEPALIVE void startShow(int ascii, int fixedFps, int stopAt)
{
    mode = ascii != 0 ? CellMode::ascii : CellMode::colour;
    lastFrame = stopAt;
    frames = 0;
    songSeconds = 0.0;
    const SoundStart sound = startSound({.silent = false, .fixedFps = fixedFps, .recorded = false});
    if (!sound) {
        pageEnded(sound.problem.c_str());
        return;
    }
    if (!presenter.setUp(nullptr)) {
        shutdownSound();
        pageEnded(presenter.problem().c_str());
        return;
    }
    startPlayback();
    emscripten_set_main_loop(showFrame, 0, EM_FALSE);
}

// How far the show has come, for the page's tests: the song time of the
// last frame in seconds, and the frames run.
extern "C" EMSCRIPTEN_KEEPALIVE double songTime()
{
    return songSeconds;
}

extern "C" EMSCRIPTEN_KEEPALIVE double framesRun()
{
    return static_cast<double>(frames);
}

int main()
{
    // Both converters' tables: the mode is picked on the click, after
    // loading. The page runs on one thread, so they are the last step.
    loader.emplace(std::nullopt, false);
    emscripten_set_main_loop(loadStep, 0, EM_FALSE);
    return 0;
}
