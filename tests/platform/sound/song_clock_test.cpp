#include "platform/sound/song_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/song_position.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/heard_latency.h"
#include "platform/sound/song_player.h"
#include "sound_session.h"

namespace {

using std::chrono::steady_clock;

std::vector<std::pair<int, int>> threePatternRows()
{
    std::vector<std::pair<int, int>> rows;
    for (const auto& [order, count] : {std::pair{0, 32}, {1, 40}, {3, 32}, {4, 33}})
        for (int row = 0; row < count; ++row)
            rows.push_back({order, row});
    return rows;
}

// ---- ticks

using ClockTicks = SoundSession;

TEST_F(ClockTicks, FirstFrameIsZeroAndFiftyMillisecondsMakeOneTick)
{
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = 20}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    EXPECT_EQ(clockStep(), 1.0f);
    for (int frame = 2; frame < 40; ++frame)
        EXPECT_NEAR(clockStep(), 1.0f, 2e-5f) << "frame " << frame;
}

class ClockTicksPerSecond : public SoundSession, public ::testing::WithParamInterface<int> {};

TEST_P(ClockTicksPerSecond, OneSecondOfSongAddsUpToTwenty)
{
    const int fps = GetParam();
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = fps}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    double sum = 0;
    for (int frame = 0; frame < fps; ++frame)
        sum += clockStep();
    EXPECT_NEAR(sum, 20.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(ClockAtFramesPerSecond, ClockTicksPerSecond, ::testing::Values(1, 7, 20, 60, 144, 1000));

// ---- position

using ClockSong = SoundSession;

TEST_F(ClockSong, FollowsEveryRowAsHeardThenWrapsToTheStartWithTimeGoingOn)
{
    constexpr int fps = 400;  // 110.25 frames a step: every row is seen
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = fps}));
    startPlayback();
    std::vector<std::pair<int, int>> seen;
    double songTicks = 0;
    bool wrapped = false;
    for (int step = 0; step < 20000 && seen.size() < 137 + 10; ++step) {
        const float ticks = clockStep();
        if (step > 0) {
            ASSERT_GT(ticks, 0.0f) << "step " << step;
        }
        songTicks += ticks;
        const std::pair<int, int> position{songOrder, songRow};
        if (!seen.empty() && seen.back() == position)
            continue;
        seen.push_back(position);
        if (seen.size() <= 32) {
            // Rows of the first pattern start every 432 frames; a row is
            // never shown before it is heard, and late by at most one
            // 128-frame sub-chunk plus one step.
            const double frame = songTicks / 20 * 44100;
            EXPECT_GE(frame, songRow * quickRowFrames - 0.5) << "row " << songRow;
            EXPECT_LT(frame, songRow * quickRowFrames + 128 + 111) << "row " << songRow;
        }
        wrapped = wrapped || (seen.size() > 137 && position.first == 0);
    }
    std::vector<std::pair<int, int>> expected = threePatternRows();
    for (int row = 0; row < 10; ++row)
        expected.push_back({0, row});
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(wrapped);
}

using ClockFixedStep = SoundSession;

TEST_F(ClockFixedStep, EveryRunGivesTheSameFramesToTheSample)
{
    using Frame = std::tuple<float, int, int, float>;
    auto run = [] {
        std::vector<Frame> frames;
        EXPECT_TRUE(startSoundFromMemory(threePatternSong(), {.fixedFps = 144}));
        startPlayback();
        for (int i = 0; i < 300; ++i) {
            const float ticks = clockStep();
            frames.emplace_back(ticks, songOrder, songRow, pulseA.exchange(0.0f));
        }
        shutdownSound();
        return frames;
    };
    const std::vector<Frame> first = run();
    EXPECT_EQ(run(), first);
    EXPECT_NE(std::get<2>(first.back()), 0);  // it did move
}

// ---- latency

// A sound card that reports how far behind the ear its frames are: the test
// hands it blocks, as its thread would, each stamped now.
namespace fakeCard {
AudioRenderFn render = nullptr;
bool open(AudioRenderFn renderBlock, std::string&)
{
    render = renderBlock;
    return true;
}
void nothing() {}
const AudioOutput output = {open, nothing, nothing, nothing, nullptr};
std::array<float, 2 * audioBlockFrames> samples;
}  // namespace fakeCard

struct HeardCase {
    int latencyFrames;  // what the output reports waiting, as queuedFrames
    int delayMs;        // --audio-delay
    int heardFrame;     // what the clock must say is heard at the last block's stamp
};

class ClockLatency : public SoundSession, public ::testing::WithParamInterface<HeardCase> {};

TEST_P(ClockLatency, CountsWhatTheOutputReportsAndTheAudioDelay)
{
    const HeardCase& heard = GetParam();
    ASSERT_TRUE(startSoundFromMemory(threePatternSong(), {.audioDelayMs = heard.delayMs, .cardOutput = &fakeCard::output}));
    startPlayback();
    EXPECT_EQ(clockStep(), 0.0f);
    const auto before = steady_clock::now();
    constexpr int blocks = 40;
    for (int block = 0; block < blocks; ++block)
        fakeCard::render({fakeCard::samples.data(), audioBlockFrames, steady_clock::now(), heard.latencyFrames});
    const double seconds = clockStep() / 20.0;
    const double elapsed = std::chrono::duration<double>(steady_clock::now() - before).count();
    // Between the last stamp and the step the ear moved on, by no more than
    // the wall clock did, and never past what was rendered.
    const double atStamp = heard.heardFrame / 44100.0;
    EXPECT_GE(seconds, atStamp - 1e-5);
    EXPECT_LE(seconds, std::min(atStamp + elapsed, blocks * audioBlockFrames / 44100.0) + 1e-5);
}

// Forty blocks handed: the last one's stamp comes after 39 * 1024 = 39936.
INSTANTIATE_TEST_SUITE_P(
    ReportedLatencies, ClockLatency,
    ::testing::Values(HeardCase{0, 0, 39936},                       // heard as soon as handed
                      HeardCase{13230, 0, 39936 - 13230},           // a server's 300 ms
                      HeardCase{2048, 100, 39936 - 2048 - 4410},    // and an amplifier's 100 ms
                      HeardCase{2048, -20, 39936 - 2048 + 882},     // a television's picture, 20 ms late
                      HeardCase{1024, -100, 40960}));               // no earlier than rendered

// A latency report jumps by 200 ms while playing (another device): the song
// clock, the frames handed less the latency counted, runs on at most the
// catch-up rate fast or slow, and is back with the reports as soon as that
// rate allows.
TEST(HeardLatencyFollower, SpreadsAJumpAndTakesTheFirstReportsAsTheyCome)
{
    constexpr double block = audioBlockFrames / 44100.0;
    constexpr double rate = HeardLatency::catchUpRate;
    HeardLatency latency(0.046);
    EXPECT_DOUBLE_EQ(latency.follow(std::nullopt, 10.0), 0.046);  // nothing reported yet: the buffer asked for
    EXPECT_DOUBLE_EQ(latency.follow(0.010, 10.0), 0.010);         // the stream starts: reports taken at once
    EXPECT_DOUBLE_EQ(latency.follow(0.050, 10.2), 0.050);
    double heardBefore = 0.0;
    double counted = 0.0;
    for (int n = 0; n < 300; ++n) {
        const double now = 10.6 + n * block;
        const double reported = now < 12.0 ? 0.050 : 0.250;
        counted = latency.follow(n == 50 ? std::optional<double>() : reported, now);
        const double heard = n * block - counted;
        if (n > 0) {
            EXPECT_GE(heard - heardBefore, block * (1 - rate) - 1e-9) << "block " << n;
            EXPECT_LE(heard - heardBefore, block * (1 + rate) + 1e-9) << "block " << n;
        }
        heardBefore = heard;
        if (now > 12.0 + 0.2 / rate + block) {
            EXPECT_DOUBLE_EQ(counted, 0.250) << "block " << n;
        }
        if (now > 12.0 + block && now < 12.0 + 0.2 / rate - block) {
            EXPECT_LT(counted, 0.250) << "block " << n;  // spread, not taken at once
        }
    }
    // Back by the same way.
    const int steps = static_cast<int>(0.1 / (rate * block));
    for (int n = 0; n < steps; ++n)
        counted = latency.follow(0.050, 10.6 + (300 + n) * block);
    EXPECT_NEAR(counted, 0.250 - steps * block * rate, 1e-9);
}

// ---- pulses

// Instruments 1..9 on four channels; notes of 9 and 8 must raise pulseA and
// pulseB on exactly these rows, whether the cell names the instrument or the
// channel's last instrument plays; instruments alone, offs, cuts and fades
// and other instruments must not.
std::vector<std::uint8_t> pulseSong(int speed)
{
    itw::Module m = quickModule(9, 4);
    m.initialSpeed = speed;
    itw::Pattern& p = m.patterns.emplace_back(32);
    const int c5 = itw::note('C', 5);
    p.at(2, 0) = {.note = c5, .instrument = 9};
    p.at(5, 1) = {.note = c5, .instrument = 8};
    p.at(7, 2) = {.note = c5, .instrument = 3};
    p.at(9, 0) = {.note = itw::noteOff, .instrument = 8};  // channel 0 now plays 8
    p.at(11, 3) = {.instrument = 9};                       // channel 3 now plays 9
    p.at(13, 0) = {.note = c5};                            // 8
    p.at(15, 3) = {.note = c5};                            // 9
    p.at(17, 1) = {.note = c5, .instrument = 3};
    p.at(19, 1) = {.note = c5};  // 3
    p.at(21, 2) = {.note = itw::noteCut, .instrument = 9};
    p.at(23, 0) = {.note = c5, .instrument = 9};
    p.at(23, 1) = {.note = c5, .instrument = 8};
    p.at(25, 2) = {.note = itw::noteFade};
    p.at(27, 2) = {.note = c5};  // 9, named with the cut on row 21
    m.orders = {0};
    return bytesOf(m);
}

const std::vector<int> rowsOfPulseA = {2, 15, 23, 27};
const std::vector<int> rowsOfPulseB = {5, 13, 23};

struct PulseRun {
    const char* name;
    SoundSetup setup;
    int speed;
    const char* audioDriver;  // SDL's, for a sound-card session
};

void PrintTo(const PulseRun& run, std::ostream* out)
{
    *out << run.name;
}

class MusicPulses : public SoundSession, public ::testing::WithParamInterface<PulseRun> {};

TEST_P(MusicPulses, RiseForInstrumentsNineAndEightOnTheRowsTheyPlay)
{
    const PulseRun& run = GetParam();
    if (run.audioDriver)
        setenv("SDL_AUDIODRIVER", run.audioDriver, 1);
    ASSERT_TRUE(startSoundFromMemory(pulseSong(run.speed), run.setup));
    startPlayback();
    std::vector<int> risesA, risesB;
    int lastRow = -1;
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (steady_clock::now() < deadline) {
        clockStep();
        if (songRow < lastRow)
            break;  // back at the start
        const bool newRow = songRow != lastRow;
        lastRow = songRow;
        for (auto [pulse, rises] : {std::pair{&pulseA, &risesA}, {&pulseB, &risesB}})
            if (pulse->exchange(0.0f) == 1.0f) {
                EXPECT_TRUE(newRow) << "a pulse without a new row, at row " << songRow;
                rises->push_back(songRow);
            }
        if (run.setup.fixedFps == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(lastRow, 31);
    EXPECT_EQ(risesA, rowsOfPulseA);
    EXPECT_EQ(risesB, rowsOfPulseB);
}

INSTANTIATE_TEST_SUITE_P(MusicSessions, MusicPulses,
                         ::testing::Values(PulseRun{"fixedStep", {.fixedFps = 400}, 1, nullptr},
                                           PulseRun{"silentRealTime", {.silent = true}, 2, nullptr},
                                           // The card renders a block or two ahead of the ear.
                                           PulseRun{"soundCard", {}, 2, "dummy"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
