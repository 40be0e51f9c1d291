// The frame path over a scripted song: the scenes of each order drawn, the
// end test, and the conversion into cells in either mode.
#include "program/frame_path.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "core/song_position.h"
#include "heap_counter.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal_presenter.h"
#include "scene_fixtures.h"
#include "scenes/scene_catalogue.h"
#include "text/converters.h"
#include "text/grey_remap.h"

namespace {

// One frame of a scripted song: what the clock reports.
struct SongMoment {
    int order;
    int row;
    float ticks;
};

std::span<const SongMoment> script;
std::size_t scriptPosition = 0;

float scriptedClock()
{
    const SongMoment& moment = script[scriptPosition++];
    songOrder = moment.order;
    songRow = moment.row;
    return moment.ticks;
}

// runFrame over a scripted song, each grid presented as the live show does
// on a terminal, here a memory file. Every scene's state is put back
// afterwards.
class TimelineRun : public testing::Test {
protected:
    void SetUp() override
    {
        loadShowOnce();
        console = memfd_create("console", 0);
        ASSERT_GE(console, 0);
        attachConsole(console);
    }

    void TearDown() override
    {
        attachConsole(-1);
        close(console);
    }

    // The live show's frame: true when the show is over.
    bool showFrame()
    {
        const bool over = runFrame(scriptedClock(), mode);
        if (!over)
            terminal.present(cellGrid, frameBuffer);
        return over;
    }

    void follow(std::span<const SongMoment> moments)
    {
        script = moments;
        scriptPosition = 0;
    }

    // Bytes the console has been sent so far.
    long presented() const { return lseek(console, 0, SEEK_CUR); }

    int console = -1;
    TerminalPresenter terminal{CellMode::colour, FitChoice::automatic};
    CellMode mode = CellMode::colour;
    PreserveSong song;
    Preserve<FrameBuffer, CellGrid> shared{frameBuffer, cellGrid};
    Preserve<float, float, float, float, float> opening{openingTime, openingRotoLevel, openingFlash, openingFadeIn,
                                                        openingFadeOut};
    Preserve<float, float> logo{logoPhase, logoLevel};
    Preserve<float, float, bool, float, float, bool> tunnels{tunnelTime,  tunnelFlash,  tunnelFlashFired,
                                                             tunnel2Time, tunnel2Flash, tunnel2FlashFired};
    Preserve<float, float, bool, float, float, float, float, float> others{
        barTime, barFlash, barFlashFired, meshAngle, meshFade, finaleTime, finaleLevel, finaleSpriteRow};
};

TEST_F(TimelineRun, EndsAtTheWrapToOrder0OnceArmedWithoutShowingThatFrame)
{
    struct Step {
        SongMoment moment;
        bool ended;
    };
    const Step steps[] = {
        {{0, 0, 0.0f}, false},   {{0, 70, 0.3f}, false},  {{1, 10, 0.3f}, false},
        {{0, 5, 0.3f}, false},   // a wrap before the end is armed: the opening goes on
        {{1, 64, 0.3f}, false},  // arms the end
        {{2, 0, 0.3f}, false},   {{0, 0, 0.3f}, true},
    };
    std::vector<SongMoment> moments;
    for (const Step& step : steps)
        moments.push_back(step.moment);
    follow(moments);
    endArmed = 0;

    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "order " << step.moment.order << " row " << step.moment.row);
        const long bytesBefore = presented();
        const CellGrid cellsBefore = cellGrid;
        EXPECT_EQ(showFrame(), step.ended);
        if (step.ended) {
            EXPECT_EQ(presented(), bytesBefore);
            EXPECT_EQ(cellGrid, cellsBefore);
        } else {
            EXPECT_GT(presented(), bytesBefore);
        }
    }
    EXPECT_EQ(endArmed, 1);
}

TEST_F(TimelineRun, ConvertsTheRemappedFrameWithTheConverterTheModePicks)
{
    const SongMoment moments[] = {{6, 0, 1.0f}, {6, 1, 1.0f}};
    follow(moments);
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "ascii");
        mode = colour ? CellMode::colour : CellMode::ascii;
        ASSERT_FALSE(showFrame());
        FrameBuffer remapped = frameBuffer;
        greyRemap(remapped);
        EXPECT_EQ(remapped, frameBuffer);  // remapped in place before conversion
        const CellConverter& chosen = colour ? static_cast<const CellConverter&>(shadeConverter)
                                             : static_cast<const CellConverter&>(glyphConverter);
        CellGrid expected{};
        chosen.convert1x1(frameBuffer.data(), {0, 0, 80, 50}, 80, 0, 0, expected.data());
        EXPECT_EQ(cellGrid, expected);
    }
}

// Start-up allocates; a frame must not: every scene at every order, in
// both modes, the grey remap, the conversion and the presentation.
TEST_F(TimelineRun, NothingIsAllocatedFrameAfterFrame)
{
    std::vector<SongMoment> moments;
    for (int order = -1; order <= 25; ++order)
        for (int frame = 0; frame < 40; ++frame)
            moments.push_back({order, frame * 3 % 128, frame % 7 == 0 ? 2.5f : 1.0f / 3.0f});
    follow(moments);
    endArmed = 0;

    startCountingAllocations();
    for (std::size_t i = 0; i < moments.size(); ++i) {
        mode = i % 2 == 0 ? CellMode::colour : CellMode::ascii;
        if (i % 10 == 0) {
            pulseA = 1.0f;
            pulseB = 1.0f;
        }
        if (showFrame())
            break;
    }
    const long allocations = stopCountingAllocations();
    EXPECT_EQ(scriptPosition, moments.size());
    EXPECT_EQ(allocations, 0);
}

}  // namespace
