// The show on a web page. The browser owns the loop: loading runs one scene
// loader per animation frame, so the card shows each dot as it comes; the
// page's click starts the song and from then on every animation frame is one
// pass of the main loop, the same frame path as in a terminal or a window.
//
// The page calls startShow(ascii, fixedFps, stopAt): with fixedFps above 0
// the song advances by exactly 1/fixedFps s a frame without sound, and with
// stopAt at or above 0 the show stops after that frame (from 0), so a test
// can compare the canvas with --screenshot of the same moment.
#include <emscripten/emscripten.h>

#include <string>

#include "core/frame.h"
#include "core/song_position.h"
#include "core/trig_tables.h"
#include "platform/sound/song_clock.h"
#include "platform/sound/song_player.h"
#include "platform/surfaces/web_page.h"
#include "platform/surfaces/web_presenter.h"
#include "program/frame_path.h"
#include "scenes/scene_catalogue.h"
#include "text/converters.h"

namespace {

WebPresenter presenter;
std::size_t scenesLoaded = 0;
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
    const float ticks = clockStep();
    songSeconds += ticks / 20.0;
    const bool over = runFrame(ticks, mode);
    if (!over)
        presenter.present(cellGrid);
    const long frame = frames++;
    if (presenter.poll() == PresenterInput::escape || over) {
        finish();
        pageEnded("");
    } else if (frame == lastFrame) {
        finish();
        pageStopped(frame);
    }
}

// One loader per call; the converters' tables once the scenes are in.
void loadStep()
{
    if (scenesLoaded < sceneCatalogue.size()) {
        const std::string problem = sceneCatalogue[scenesLoaded++].load();
        if (!problem.empty()) {
            emscripten_cancel_main_loop();
            pageEnded(problem.c_str());
            return;
        }
        pageLoadingDot();
        return;
    }
    shadeConverter.buildTable(0xffff);
    glyphConverter.buildTable(0xffff);
    pulseA = 0.0f;
    emscripten_cancel_main_loop();
    pageReady();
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
    buildTrigTables();
    frameBuffer.fill(0);
    emscripten_set_main_loop(loadStep, 0, EM_FALSE);
    return 0;
}
