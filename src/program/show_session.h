// The show from loading to its last frame, the same for every run: the show
// in a terminal or a window, the web page, the headless runs, the
// benchmarks and the tests. Loading builds the trig tables, runs the scene
// loaders in the catalogue's order and builds the converter tables; then
// every frame is one stepShow.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include "core/stage_timer.h"
#include "platform/surfaces/presenter.h"
#include "text/converters.h"

// Loading, one step at a time, for a caller that shows each step as it is
// done: every scene's loader, then the converter tables.
class ShowLoader {
public:
    // Builds the trig tables and clears frameBuffer. Loading makes the table
    // of `mode`'s converter, or of both converters when the mode is picked
    // only after loading. With `tablesAlongside` the tables are built on a
    // thread of their own while the scenes load (they need nothing the
    // scenes bring), so a second core shares the work; without it they are
    // the last step.
    ShowLoader(std::optional<CellMode> mode, bool tablesAlongside);
    // Waits for the tables' thread when loading stopped early.
    ~ShowLoader();
    ShowLoader(const ShowLoader&) = delete;
    ShowLoader& operator=(const ShowLoader&) = delete;

    // Runs the next step. "" when it went well, else one line saying what
    // went wrong; loading goes no further then.
    std::string loadNext();

    // True once every step has run: the show is ready to play.
    bool done() const { return finished; }

private:
    std::optional<CellMode> mode;
    std::size_t scenesLoaded = 0;
    bool finished = false;
    std::thread tables;
};

// The whole show loaded, with afterScene() called after each scene's
// loader: the loading dots. False when a loader fails, with `problem`
// saying why, or when afterScene returns false (`problem` is empty then).
bool loadShow(std::optional<CellMode> mode, std::string& problem, bool (*afterScene)() = nullptr);

// What one frame of the show came to.
struct ShowStep {
    float ticks = 0.0f;       // song time since the frame before, in 1/20 s
    bool over = false;        // the show has ended; this frame was not shown
    bool surfaceLost = false; // the presenter could not show it: its problem() says why
    PresenterInput input = PresenterInput::none;
};

// One frame: the song's clock steps, the frame path draws the moment and
// turns it into cellGrid, `presenter` shows the grid and is polled once,
// even at the end, so a waiting key is consumed then too. Without a
// presenter the caller looks at cellGrid itself. Stages are timed when
// there is a timer.
ShowStep stepShow(CellMode mode, Presenter* presenter, StageTimer* timer = nullptr);

// The frame of the last stepShow as the scenes drew it, before its
// conversion into cellGrid: what presenters are given beside the grid.
const FrameBuffer& drawnFrame();

// A held frame: the song's clock stands still and `presenter` shows the
// grid of the frame before again, then is polled once.
ShowStep holdShow(Presenter& presenter);
