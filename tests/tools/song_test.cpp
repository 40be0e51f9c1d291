// The show's song as the player sees it: written by the generator, read back
// with libopenmpt, and checked against what the show's script needs.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "song.h"

namespace {

std::vector<char> songBytes()
{
    const std::vector<std::uint8_t> bytes = itw::writeIt(composeSong());
    return {bytes.begin(), bytes.end()};
}

// Whether `instrument` plays a note in the pattern at `order`: a note plays
// its cell's instrument, or the channel's last one when the cell has none.
bool playsIn(openmpt::module& song, int order, int instrument)
{
    const int pattern = song.get_order_pattern(order);
    std::vector<int> current(song.get_num_channels(), 0);
    for (int row = 0; row < song.get_pattern_num_rows(pattern); ++row)
        for (int ch = 0; ch < song.get_num_channels(); ++ch) {
            const int note = song.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
            if (const int ins = song.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument))
                current[ch] = ins;
            if (note >= 1 && note <= 120 && current[ch] == instrument)
                return true;
        }
    return false;
}

// The file the build wrote, in another process with its own addresses and
// at another time, holds the very bytes composed here: nothing in the
// composition depends on either.
TEST(Song, IsWrittenTheSameEveryTime)
{
    std::ifstream file(QUORVALENTI_SONG_FILE, std::ios::binary);
    ASSERT_TRUE(file) << QUORVALENTI_SONG_FILE;
    const std::vector<char> written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(written, songBytes());
}

TEST(Song, HasTheOrdersTheShowRunsOn)
{
    openmpt::module song(songBytes());
    // The timeline runs its last scene from order 22 on.
    ASSERT_GE(song.get_num_orders(), 23);

    // The opening arms the end at row 64 of an order from 1 on.
    bool longPattern = false;
    for (int order = 1; order <= 4; ++order)
        longPattern |= song.get_pattern_num_rows(song.get_order_pattern(order)) > 64;
    EXPECT_TRUE(longPattern) << "no pattern of more than 64 rows among orders 1 to 4";

    for (int order : {9, 10}) {
        SCOPED_TRACE(order);
        EXPECT_TRUE(playsIn(song, order, logoInstrument));
    }
    for (int order = 12; order <= 16; ++order) {
        SCOPED_TRACE(order);
        EXPECT_TRUE(playsIn(song, order, barInstrument));
    }
}

// About three minutes, never at full scale, without a DC offset, and every
// part in A minor (its raised seventh, G sharp, included): a stray note is a
// typing error.
TEST(Song, PlaysAboutThreeMinutesInKeyWithoutClipping)
{
    openmpt::module song(songBytes());
    EXPECT_GT(song.get_duration_seconds(), 170);
    EXPECT_LT(song.get_duration_seconds(), 200);

    const std::set<int> aMinor = {9, 11, 0, 2, 4, 5, 7, 8};  // pitch classes A B C D E F G G#
    for (int pattern = 0; pattern < song.get_num_patterns(); ++pattern)
        for (int row = 0; row < song.get_pattern_num_rows(pattern); ++row)
            for (int ch = 0; ch < song.get_num_channels(); ++ch) {
                const int note = song.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                if (note >= 1 && note <= 120) {
                    EXPECT_TRUE(aMinor.count((note - 1) % 12)) << "pattern " << pattern << " row " << row << " channel " << ch;
                }
            }

    std::vector<float> left(4096), right(4096);
    float peak = 0;
    double sum = 0;
    std::size_t count = 0;
    while (const std::size_t frames = song.read(44100, left.size(), left.data(), right.data()))
        for (std::size_t i = 0; i < frames; ++i) {
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            sum += left[i] + right[i];
            count += 2;
        }
    EXPECT_LT(peak, 0.95f);
    EXPECT_GT(peak, 0.5f) << "too quiet";
    EXPECT_LT(std::fabs(sum / static_cast<double>(count)), 0.001) << "DC offset";
}

// A drop lands on near silence: in the two beats before it only the riser or
// the swell sounds.
TEST(Song, DropsFollowTwoBeatsOfRiserAlone)
{
    openmpt::module song(songBytes());
    const std::vector<std::string> names = song.get_instrument_names();
    struct Drop {
        int order, end;  // the two beats before row `end` of the order
    };
    constexpr Drop drops[] = {{1, 64}, {4, 32}, {17, 64}, {21, 64}};
    for (const Drop drop : drops) {
        SCOPED_TRACE(drop.order);
        const int pattern = song.get_order_pattern(drop.order);
        for (int row = drop.end - 8; row < drop.end; ++row)
            for (int ch = 0; ch < song.get_num_channels(); ++ch) {
                const int note = song.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                const int ins = song.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument);
                if (note >= 1 && note <= 120) {
                    ASSERT_GE(ins, 1) << "row " << row << " channel " << ch;
                    const std::string& name = names[static_cast<std::size_t>(ins - 1)];
                    EXPECT_TRUE(name == "riser" || name == "swell") << name << " plays on row " << row;
                }
            }
    }
}

}  // namespace
