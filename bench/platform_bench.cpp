// What showing a frame on the terminal costs: the time to encode a grid into
// terminal output, and the bytes it makes, for a frame where nothing changed,
// one that changes slowly and one where every cell changes; and presentCells
// whole, with its write, into /dev/null; a frame fitted into 80x25. Then the same three frames in the
// window with SDL's software renderer: changed cells painted, uploaded and
// drawn, on an X server of the benchmark's own (Xvfb); a frame that changes
// fully also at 1920x1080 and 3840x2160, filled and by whole factors.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/frame.h"
#include "platform/surfaces/cell_painter.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_encoder.h"
#include "platform/terminal/terminal_painter.h"
#include "platform/surfaces/window_presenter.h"
#include "text/converters.h"
#include "x_display.h"

namespace {

CellGrid randomGrid(unsigned seed)
{
    std::mt19937 random(seed);
    CellGrid grid;
    for (auto& cell : grid)
        cell = static_cast<std::uint16_t>(random());
    return grid;
}

// Two grids that differ in every cell's character and both colours.
std::vector<CellGrid> fullyChangingGrids()
{
    CellGrid first = randomGrid(1);
    CellGrid second = first;
    for (auto& cell : second)
        cell ^= 0x7701;
    return {first, second};
}

// Smooth colour waves drifting slowly, through the colour converter as the
// show converts its frames.
std::vector<CellGrid> slowlyChangingGrids(int count)
{
    shadeConverter.buildTable(0xffff);
    std::vector<CellGrid> grids(static_cast<std::size_t>(count));
    FrameBuffer frame;
    for (int i = 0; i < count; ++i) {
        const double t = i * 0.02;
        for (int y = 0; y < frameRows; ++y)
            for (int x = 0; x < frameColumns; ++x) {
                const auto wave = [](double phase) { return static_cast<std::uint32_t>(127.5 + 127.5 * std::sin(phase)); };
                frame[y * frameColumns + x] =
                    wave(x * 0.11 + t) | wave(y * 0.13 - t) << 8 | wave((x + y) * 0.07 + t * 0.5) << 16;
            }
        shadeConverter.convert1x1(frame.data(), {0, 0, frameColumns, frameRows}, frameColumns, 0, 0,
                                  grids[static_cast<std::size_t>(i)].data());
    }
    return grids;
}

void encodeSequence(benchmark::State& state, const std::vector<CellGrid>& grids)
{
    TerminalEncoder encoder;
    encoder.encode(grids.back());  // the first, whole frame is not what is measured
    std::size_t bytes = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string_view output = encoder.encode(grids[next]);
        benchmark::DoNotOptimize(output.data());
        bytes += output.size();
        next = next + 1 == grids.size() ? 0 : next + 1;
    }
    state.counters["bytes/frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["MB/s at 60 fps"] =
        benchmark::Counter(static_cast<double>(bytes) * 60 / 1e6, benchmark::Counter::kAvgIterations);
}

void encodeStaticFrame(benchmark::State& state)
{
    encodeSequence(state, {randomGrid(2)});
}
BENCHMARK(encodeStaticFrame);

void encodeSlowlyChangingFrame(benchmark::State& state)
{
    encodeSequence(state, slowlyChangingGrids(256));
}
BENCHMARK(encodeSlowlyChangingFrame);

void encodeFullyChangingFrame(benchmark::State& state)
{
    encodeSequence(state, fullyChangingGrids());
}
BENCHMARK(encodeFullyChangingFrame);

// The whole presentation of a fully changing frame, the write included.
void presentFullyChangingFrame(benchmark::State& state)
{
    const std::vector<CellGrid> grids = fullyChangingGrids();
    attachConsole(open("/dev/null", O_WRONLY | O_CLOEXEC));
    std::size_t next = 0;
    for (auto _ : state) {
        cellGrid = grids[next];
        benchmark::DoNotOptimize(presentCells(cellGrid, frameBuffer));
        next ^= 1;
    }
    attachConsole(-1);
}
BENCHMARK(presentFullyChangingFrame);

// A terminal of 80x25 with the whole picture fitted: resampling the
// true-colour frame and encoding it, for two frames that differ everywhere,
// in 24-bit, 256 and 16 colours (the range's argument).
void paintFittedFrame(benchmark::State& state)
{
    std::mt19937 random(3);
    std::vector<FrameBuffer> frames(2);
    for (FrameBuffer& frame : frames)
        for (auto& pixel : frame)
            pixel = random() & 0xffffff;
    TerminalPainter painter(CellMode::colour, FitChoice::automatic, static_cast<TerminalColours>(state.range(0)));
    painter.setTerminalSize(80, 25);
    painter.paint(cellGrid, frames.back());  // the first, whole picture is not what is measured
    std::size_t bytes = 0, next = 0;
    for (auto _ : state) {
        const std::string_view output = painter.paint(cellGrid, frames[next]);
        benchmark::DoNotOptimize(output.data());
        bytes += output.size();
        next ^= 1;
    }
    state.counters["bytes/frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(paintFittedFrame)
    ->Arg(static_cast<int>(TerminalColours::direct))
    ->Arg(static_cast<int>(TerminalColours::palette256))
    ->Arg(static_cast<int>(TerminalColours::sixteen));

// An X server for the window benchmarks, with a screen large enough for
// all their sizes; null when it cannot be started.
XDisplay* benchDisplay()
{
    static XDisplay* display = [] {
        auto* started = new XDisplay(3840, 2160, false);
        if (!started->ready())
            return static_cast<XDisplay*>(nullptr);
        setenv("DISPLAY", started->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // The renderer every machine has, so its cost is the CPU's.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        return started;
    }();
    return display;
}

// Presents `grids` in turn in a window of `width` x `height` whose picture
// is scaled as `mode` says.
void presentInWindow(benchmark::State& state, const std::vector<CellGrid>& grids, int width = cellPictureWidth,
                     int height = cellPictureHeight, ScaleMode mode = ScaleMode::automatic)
{
    XDisplay* display = benchDisplay();
    // No wait for the display's refresh, which is not work.
    WindowPresenter window(false, mode, quitRequested);
    unsigned long id = 0;
    if (display == nullptr || !window.setUp([](const std::string&) {}) ||
        (id = display->waitForWindow("Quorvalenti - Alt+Enter please", 10000)) == 0) {
        state.SkipWithError("no window: Xvfb and openbox are needed (scripts/install-deps test)");
        return;
    }
    display->resize(id, width, height);
    // The size reaches SDL as an event; the first, whole picture is not
    // what is measured.
    for (int i = 0; i < 20; ++i) {
        window.poll();
        window.present(grids.back(), frameBuffer);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.present(grids[next], frameBuffer));
        next = next + 1 == grids.size() ? 0 : next + 1;
    }
    window.poll();
}

void windowStaticFrame(benchmark::State& state)
{
    presentInWindow(state, {randomGrid(2)});
}
BENCHMARK(windowStaticFrame);

void windowSlowlyChangingFrame(benchmark::State& state)
{
    presentInWindow(state, slowlyChangingGrids(256));
}
BENCHMARK(windowSlowlyChangingFrame);

void windowFullyChangingFrame(benchmark::State& state)
{
    presentInWindow(state, fullyChangingGrids());
}
BENCHMARK(windowFullyChangingFrame);

// A large window, its picture filled (1) or by whole factors (0).
void windowFullyChangingFrameAt(benchmark::State& state)
{
    presentInWindow(state, fullyChangingGrids(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    state.range(2) != 0 ? ScaleMode::fill : ScaleMode::whole);
}
BENCHMARK(windowFullyChangingFrameAt)
    ->ArgNames({"width", "height", "fill"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
