/*
 * Builds Impulse Tracker modules in memory, has the writer turn them into bytes, and judges those
 * bytes through independent players rather than by looking at the format. One large module is read
 * back field by field with libopenmpt, and later rendered to a WAV by the openmpt123 command so
 * that its length can be measured. Small four-note modules, each altered by a callback just before
 * writing, are rendered to show that a setting is heard and not merely stored. The refusal test
 * works the other way: it spoils a module that was just written successfully and matches the text
 * of the error.
 */
#include "itwriter/it_writer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "test_modules.h"

namespace {

using openmpt::module;

// A module that libopenmpt cannot parse makes its constructor throw, so a caller that gets a
// pointer back has a loaded module and need not test for null.
std::unique_ptr<module> load(const itw::Module& m, std::ostream& log)
{
    const std::vector<std::uint8_t> bytes = bytesOf(m);
    return std::make_unique<module>(bytes, log);
}

// The orders in fullModule play 32 + 200 + 32 = 264 rows, the skip marker adding none; at 3 ticks
// a row and 2.5/150 s a tick that is 13.2 s. Changing the speed, tempo, orders or pattern lengths
// there means changing this too.
constexpr double fullModuleSeconds = 264 * 3 * 2.5 / 150;

// Everything the writer knows, in one module.
itw::Module fullModule()
{
    itw::Module m;
    m.name = "everything";
    m.channels = 64;
    m.initialSpeed = 3;
    m.initialTempo = 150;
    itw::Sample wide{.name = "wide", .c5Speed = 22050, .loop = itw::SampleLoop{100, 400}};
    // A sawtooth that stays within 16 bits: i = 181 gives 59911 - 30000 = 29911, and i = 182 wraps
    // to 242 - 30000 = -29758.
    for (int i = 0; i < 400; ++i)
        wide.pcm.push_back(static_cast<std::int16_t>((i * 331) % 60000 - 30000));
    // Copied only after the PCM is filled, so both samples hold the same 400 values and differ
    // just in the fields set below.
    itw::Sample narrow = wide;
    narrow.name = "narrow";
    narrow.bits = 8;
    narrow.defaultPan = 10;
    // A loop end is one past the last sample played: the copied loop ended at 400 with 400 samples
    // and is accepted.
    narrow.loop = itw::SampleLoop{0, 200, true};
    narrow.sustainLoop = itw::SampleLoop{10, 50};
    m.samples = {wide, narrow};

    // Sample and instrument numbers count from 1, so sample 1 is m.samples[0]; 0 in a cell means
    // none.
    itw::Instrument a{.name = "first", .sample = 1, .splits = {{60, 119, 2}}};
    a.newNoteAction = itw::NewNoteAction::fade;
    a.duplicateCheck = itw::DuplicateCheck::note;
    a.fadeOut = 200;
    a.defaultPan = 20;
    // Loop and sustain points are node indices counted from 0, so {1, 2} runs from the node at
    // tick 4 to the one at tick 30.
    a.volumeEnvelope = {.nodes = {{0, 0}, {4, 64}, {30, 20}}, .loop = std::array<int, 2>{1, 2}, .sustain = std::array<int, 2>{1, 1}};
    a.panEnvelope = {.nodes = {{0, -32}, {10, 32}}};
    a.pitchEnvelope = {.nodes = {{0, 0}, {20, -12}}, .filter = true};
    itw::Instrument b{.name = "second", .sample = 2};
    m.instruments = {a, b};

    // Both cells of this pattern are filled before the next emplace_back, which may move the
    // stored patterns and leave this reference dangling.
    itw::Pattern& shortest = m.patterns.emplace_back(itw::minRows);
    shortest.at(0, 0) = {.note = itw::note('C', 5), .instrument = 1, .volume = itw::volume(48), .effect = 'D', .param = 0x0F};
    shortest.at(3, 5) = {.note = itw::noteOff};
    itw::Pattern& longest = m.patterns.emplace_back(itw::maxRows);
    // The far corner of the largest pattern: last row, last of 64 channels, and note 9 * 12 + 11 =
    // 119.
    longest.at(199, 63) = {.note = itw::note('B', 9), .instrument = 2, .volume = itw::panning(64), .effect = 'Z', .param = 0x7F};
    longest.at(100, 31) = {.note = itw::noteCut, .effect = 'H', .param = 0x44};
    // The skip marker takes up a place in the list, so four orders are read back though only three
    // play.
    m.orders = {0, itw::orderSkip, 1, 0};
    return m;
}

TEST(MusicItWriter, LibopenmptReadsBackEveryPartWithoutComplaint)
{
    std::ostringstream log;
    const auto mod = load(fullModule(), log);
    // Complaints can arrive by two routes, the log stream and the "warnings" metadata, so both
    // must be empty.
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(mod->get_metadata("warnings"), "");
    EXPECT_EQ(mod->get_metadata("type"), "it");
    EXPECT_EQ(mod->get_metadata("title"), "everything");
    EXPECT_EQ(mod->get_num_channels(), 64);
    EXPECT_EQ(mod->get_instrument_names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(mod->get_sample_names(), (std::vector<std::string>{"wide", "narrow"}));

    ASSERT_EQ(mod->get_num_orders(), 4);
    EXPECT_EQ(mod->get_order_pattern(0), 0);
    EXPECT_EQ(mod->get_order_pattern(1), 65534);  // skipped
    EXPECT_EQ(mod->get_order_pattern(2), 1);
    EXPECT_EQ(mod->get_pattern_num_rows(0), 32);
    EXPECT_EQ(mod->get_pattern_num_rows(1), 200);
    // 264 rows of 3 ticks at 150 BPM, 2.5/150 s a tick.
    EXPECT_NEAR(mod->get_duration_seconds(), fullModuleSeconds, 1e-9);

    // The volume field is the bare number from the volume column, whichever kind it is:
    // panning(64) also reads back as 64. Empty columns read as 0, and an empty effect is shown as
    // ".".
    struct Expected {
        int pattern, row, channel;
        const char* note;  // as libopenmpt shows it
        int instrument, volume;
        const char* effect;
        int param;
    };
    for (const Expected& e : {Expected{0, 0, 0, "C-5", 1, 48, "D", 0x0F}, Expected{0, 3, 5, "===", 0, 0, ".", 0},
                              Expected{1, 199, 63, "B-9", 2, 64, "Z", 0x7F}, Expected{1, 100, 31, "^^^", 0, 0, "H", 0x44}}) {
        SCOPED_TRACE(e.note);
        auto value = [&](int command) { return mod->get_pattern_row_channel_command(e.pattern, e.row, e.channel, command); };
        EXPECT_EQ(mod->format_pattern_row_channel_command(e.pattern, e.row, e.channel, module::command_note), e.note);
        EXPECT_EQ(value(module::command_instrument), e.instrument);
        EXPECT_EQ(value(module::command_volume), e.volume);
        EXPECT_EQ(mod->format_pattern_row_channel_command(e.pattern, e.row, e.channel, module::command_effect), e.effect);
        EXPECT_EQ(value(module::command_parameter), e.param);
    }
    // Note values read back one higher than stored, C-5 = 60 as 61.
    EXPECT_EQ(mod->get_pattern_row_channel_command(0, 0, 0, module::command_note), 61);
}

// One channel, four notes of instrument 1 on consecutive rows of a looped tone.
std::unique_ptr<module> fourNotes(const std::function<void(itw::Module&)>& change)
{
    // The callback runs after the pattern and orders are in place and before writing, so it can
    // override anything set here.
    itw::Module m = quickModule(1, 1);
    itw::Pattern& p = m.patterns.emplace_back(32);
    for (int row = 0; row < 4; ++row)
        p.at(row, 0) = {.note = itw::note('C', 5), .instrument = 1};
    m.orders = {0};
    change(m);
    std::ostringstream log;
    return load(m, log);
}

// Plays `rows` rows and gives the loudness (RMS) of the last one.
float renderRows(module& mod, int rows)
{
    // Two floats a frame for interleaved stereo. Each read overwrites the whole buffer, which is
    // why only the last row is measured. Playback continues from the module's current position, so
    // the tests load a fresh module for each measurement.
    std::vector<float> buffer(2 * quickRowFrames);
    for (int i = 0; i < rows; ++i)
        mod.read_interleaved_stereo(44100, quickRowFrames, buffer.data());
    double sum = 0;
    for (float v : buffer)
        sum += v * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(buffer.size())));
}

TEST(MusicItWriter, NewNoteActionDecidesWhetherOldNotesRingOn)
{
    const struct {
        itw::NewNoteAction action;
        int voices;
    } cases[] = {{itw::NewNoteAction::cut, 1}, {itw::NewNoteAction::keepPlaying, 4}};
    for (const auto& c : cases) {
        // A scoped enum has no stream output of its own, hence the cast to its number.
        SCOPED_TRACE(static_cast<int>(c.action));
        const auto mod = fourNotes([&](itw::Module& m) { m.instruments[0].newNoteAction = c.action; });
        // The notes start on rows 0 to 3, so two more rows pass after the last one before voices
        // are counted. The sample loops, so a voice can only vanish because the new-note action
        // ended it.
        renderRows(*mod, 6);  // a cut note fades for a few milliseconds
        EXPECT_EQ(mod->get_current_playing_channels(), c.voices);
    }
}

TEST(MusicItWriter, VolumeEnvelopeShapesTheNote)
{
    const auto flat = fourNotes([](itw::Module&) {});
    const auto dying = fourNotes([](itw::Module& m) {
        m.instruments[0].volumeEnvelope = {.nodes = {{0, 64}, {2, 0}}};
    });
    // The unchanged module is the control: it shows that the tone is still sounding in the eighth
    // row, so silence in the other one comes from its envelope, which reaches 0 two ticks into
    // each note.
    EXPECT_GT(renderRows(*flat, 8), 0.05f);
    EXPECT_LT(renderRows(*dying, 8), 1e-4f);
}

TEST(MusicItWriter, LoopedSamplesSoundOnUnloopedOnesStop)
{
    const auto looped = fourNotes([](itw::Module&) {});
    const auto once = fourNotes([](itw::Module& m) { m.samples[0].loop.reset(); });
    EXPECT_GT(renderRows(*looped, 8), 0.05f);
    EXPECT_LT(renderRows(*once, 8), 1e-4f);
}

TEST(MusicItWriter, EightBitSamplesSoundLikeTheirSixteenBitSource)
{
    auto render = [](int bits) {
        const auto mod = fourNotes([&](itw::Module& m) {
            // The PCM is given as 16-bit values in both cases; bits only selects the width it is
            // written in.
            m.samples[0].bits = bits;
            m.samples[0].loop.reset();
            m.samples[0].pcm.clear();
            for (int i = 0; i < 2000; ++i)
                m.samples[0].pcm.push_back(static_cast<std::int16_t>(20000 * std::sin(i * 0.05)));
        });
        std::vector<float> out(2 * 4000);
        mod->read_interleaved_stereo(44100, 4000, out.data());
        return out;
    };
    const std::vector<float> wide = render(16), narrow = render(8);
    float peak = 0, worst = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        peak = std::max(peak, std::abs(wide[i]));
        worst = std::max(worst, std::abs(wide[i] - narrow[i]));
    }
    EXPECT_GT(peak, 0.05f);
    // One 8-bit step is 256 in 16-bit units, so even dropping the low byte is off by at most 255
    // in 20000, about 1.3% of the peak, and rounding by half that. A wrong sign or byte order
    // would go far beyond 2%.
    EXPECT_LT(worst, peak * 0.02f);  // 8-bit steps are 1/128 of full scale
}

TEST(MusicItWriter, RefusesWhatAnImpulseTrackerModuleCannotHold)
{
    // Each entry pairs a piece of the expected error message with the change that should provoke
    // it. Limits are tried just outside their range, such as 31 and 201 rows against the allowed
    // 32 to 200.
    const struct {
        const char* expected;
        std::function<void(itw::Module&)> spoil;
    } cases[] = {
        {"pattern 0 rows", [](itw::Module& m) { m.patterns[0] = itw::Pattern(31); }},
        {"pattern 0 rows", [](itw::Module& m) { m.patterns[0] = itw::Pattern(201); }},
        {"names pattern 5", [](itw::Module& m) { m.orders = {5}; }},
        {"order list", [](itw::Module& m) { m.orders.clear(); }},
        {"beyond the module's channels", [](itw::Module& m) { m.patterns[0].at(0, 3) = {.note = 60}; }},
        {"channel 0 instrument", [](itw::Module& m) { m.patterns[0].at(0, 0) = {.note = 60, .instrument = 3}; }},
        {"is not a note", [](itw::Module& m) { m.patterns[0].at(0, 0) = {.note = 300}; }},
        {"volume column", [](itw::Module& m) { m.patterns[0].at(0, 0) = {.volume = 126}; }},
        {"effect", [](itw::Module& m) { m.patterns[0].at(0, 0) = {.effect = 'a'}; }},
        {"sample 1 loop", [](itw::Module& m) { m.samples[0].loop = itw::SampleLoop{0, 33}; }},
        {"sample 1 must have 8 or 16 bits", [](itw::Module& m) { m.samples[0].bits = 12; }},
        {"instrument 1 sample", [](itw::Module& m) { m.instruments[0].sample = 2; }},
        {"more than 25 nodes", [](itw::Module& m) {
             // Ticks 0 to 25 rise and level 64 is allowed, so these nodes offend by their number
             // and not by the tick or level rules.
             for (int i = 0; i < 26; ++i)
                 m.instruments[0].volumeEnvelope.nodes.push_back({static_cast<std::uint16_t>(i), 64});
         }},
        {"ticks must increase", [](itw::Module& m) { m.instruments[0].volumeEnvelope.nodes = {{0, 64}, {0, 32}}; }},
        {"volume envelope node 1", [](itw::Module& m) { m.instruments[0].volumeEnvelope.nodes = {{0, 64}, {5, 65}}; }},
        {"loop points", [](itw::Module& m) {
             // Two nodes have indices 0 and 1, so a loop ending at 2 points past the last one.
             m.instruments[0].volumeEnvelope = {.nodes = {{0, 64}, {5, 0}}, .loop = std::array<int, 2>{0, 2}};
         }},
        {"song name", [](itw::Module& m) { m.name = std::string(26, 'x'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        itw::Module m = quickModule(2, 3);
        m.patterns.emplace_back(32);
        m.orders = {0};
        // Proves the module is good before it is spoiled; otherwise a refusal could come from
        // something other than the change under test.
        ASSERT_NO_THROW(itw::writeIt(m));
        c.spoil(m);
        try {
            itw::writeIt(m);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "written anyway";
        } catch (const itw::WriteError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}

// A second, independent player: the command-line renderer must take the
// file and play it for its full length.
TEST(MusicItWriter, Openmpt123RendersTheWholeSong)
{
    // A missing player fails the test instead of skipping it.
    ASSERT_EQ(std::system("command -v openmpt123 >/dev/null 2>&1"), 0) << "openmpt123 is needed (scripts/install-deps)";
    // Must be a writable array, since mkdtemp replaces the X characters in place; the path is
    // taken from it only afterwards.
    char dirTemplate[] = "/tmp/itwriter-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir = dirTemplate;
    const std::filesystem::path file = dir / "full.it";
    const std::vector<std::uint8_t> bytes = bytesOf(fullModule());
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the player opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // The length check below depends on these options: --no-float gives 16-bit samples, and the
    // rate is the 44100 it divides by.
    const std::string command =
        "openmpt123 --quiet --render --samplerate 44100 --no-float '" + file.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code may be extracted only once the shell is
    // known to have exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The player appends its suffix to the full name, giving full.it.wav.
    const std::filesystem::path wav = file.string() + ".wav";
    ASSERT_TRUE(std::filesystem::exists(wav));
    // 16-bit stereo: 4 bytes a frame; the song and a short fade.
    const double seconds = static_cast<double>(std::filesystem::file_size(wav) - 44) / 4 / 44100;
    // With 44 bytes taken off for the WAV header, 13.2 s is 582120 frames or 2328480 bytes. The
    // upper limit is looser to leave room for the fade.
    EXPECT_GT(seconds, fullModuleSeconds - 0.01);
    EXPECT_LT(seconds, fullModuleSeconds + 1.0);
    std::filesystem::remove_all(dir);
}

}  // namespace
