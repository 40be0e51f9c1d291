#include "program/show_session.h"

#include "core/frame.h"
#include "core/song_position.h"
#include "core/trig_tables.h"
#include "platform/process_signals.h"
#include "platform/sound/song_clock.h"
#include "program/frame_path.h"
#include "scenes/scene_catalogue.h"

namespace {

FrameBuffer drawn{};

void buildTables(std::optional<CellMode> mode)
{
    if (mode != CellMode::ascii)
        shadeConverter.buildTable(0xffff);
    if (mode != CellMode::colour)
        glyphConverter.buildTable(0xffff);
}

// cellGrid to the presenter, unless the show is over: the surface keeps
// the frame shown last then. Then one poll.
void showGrid(Presenter& presenter, ShowStep& step)
{
    if (!step.over && !presenter.present(cellGrid, drawn)) {
        step.surfaceLost = true;
        return;
    }
    step.input = presenter.poll();
}

}  // namespace

ShowLoader::ShowLoader(std::optional<CellMode> tablesMode, bool tablesAlongside) : mode(tablesMode)
{
    buildTrigTables();
    frameBuffer.fill(0);
    if (tablesAlongside) {
        // The thread takes no signals, which belong to the frame thread.
        const SignalsBlocked quiet;
        tables = std::thread(buildTables, mode);
    }
}

ShowLoader::~ShowLoader()
{
    if (tables.joinable())
        tables.join();
}

std::string ShowLoader::loadNext()
{
    if (finished)
        return "";
    if (scenesLoaded < sceneCatalogue.size())
        return sceneCatalogue[scenesLoaded++].load();
    if (tables.joinable())
        tables.join();
    else
        buildTables(mode);
    // The show begins with both pulses at rest: no note heard before it may
    // light the logo or flare the bar on its first frames. Starting the
    // song rests them too, but the program starts it on a thread of its own
    // while the scenes load, the page only after loading, and a run that
    // drove frames before may have raised them; the end of loading is the
    // one moment every run passes.
    pulseA = 0.0f;
    pulseB = 0.0f;
    finished = true;
    return "";
}

bool loadShow(std::optional<CellMode> mode, std::string& problem, bool (*afterScene)())
{
    ShowLoader loader(mode, true);
    while (!loader.done()) {
        problem = loader.loadNext();
        if (!problem.empty())
            return false;
        if (!loader.done() && afterScene && !afterScene())
            return false;
    }
    return true;
}

ShowStep stepShow(CellMode mode, Presenter* presenter, StageTimer* timer)
{
    ShowStep step;
    step.ticks = clockStep();
    step.over = runFrame(step.ticks, mode, timer, &drawn);
    if (presenter)
        showGrid(*presenter, step);
    return step;
}

const FrameBuffer& drawnFrame()
{
    return drawn;
}

ShowStep holdShow(Presenter& presenter)
{
    ShowStep step;
    showGrid(presenter, step);
    return step;
}
