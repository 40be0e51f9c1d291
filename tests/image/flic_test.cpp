/*
 * Checks FlicAnimation by building small files in memory, playing them with advanceFrame and
 * comparing the canvas, the palette and the playing state. FlicWriter makes the well-formed files;
 * frames and chunks with wrong sizes or counts are put together by hand. The canvas carries over
 * from frame to frame, so many tests first copy in a known picture and then play the frame under
 * test. The last tests go through real files, read at an offset or shown to ffmpeg as a second
 * opinion.
 */
#include "image/flic.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "flic_writer.h"

namespace {

using namespace flic_test;

// A small picture that differs everywhere from its neighbours' pictures.
Picture pattern(int width, int height, int seed)
{
    // Values run from 1 to 251 and never 0, so a pixel still black from the start cannot pass for
    // part of a pattern. For seed 0, x 1, y 2 the value is 7 + 26 + 1 = 34.
    Picture picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[y * width + x] = static_cast<std::uint8_t>((x * 7 + y * 13 + seed * 31) % 251 + 1);
    return picture;
}

// Holds the pixels bare, so it sets a canvas of the same size whatever stood there before. That
// makes it the usual first frame here.
Chunk copyChunk(const Picture& picture) { return {fliCopy, picture}; }

// The 16-bit fields of a chunk, to be joined with lists of single bytes for its packets. Line
// skips are passed as negative numbers, such as -2 for two lines.
Bytes words(std::initializer_list<int> values)
{
    Bytes out;
    for (int value : values)
        putWord(out, value);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The round brackets pick the constructor taking a count and a value; braces would mean a list of
// two bytes.
Bytes repeat(int count, std::uint8_t value) { return Bytes(static_cast<std::size_t>(count), value); }

TEST(Flic, PlaysEachFrameInTurnAndStartsAgainWithoutTheRingFrame)
{
    constexpr int width = 8;
    constexpr int height = 4;
    const Picture first = pattern(width, height, 0);
    const Picture second = pattern(width, height, 1);
    const Picture third = pattern(width, height, 2);
    FlicWriter writer(width, height);
    // Only this frame is a whole picture, the next two are differences. They come out right only
    // if the canvas is kept between calls, and starting again works because this frame rewrites
    // each pixel.
    writer.frame({byteRunChunk(first, width, height)});
    writer.frame({deltaFliChunk(first, second, width, height)});
    writer.frame({deltaFliChunk(second, third, width, height)});
    writer.frame({{black, {}}});  // the ring frame, never played
    // Four frames are written but the header counts three. Playback must go by the count, or the
    // fourth call would show black in place of the first picture.
    FlicAnimation animation(writer.finish(3));

    ASSERT_EQ(animation.width, width);
    ASSERT_EQ(animation.height, height);
    ASSERT_EQ(animation.frameCount, 3);
    EXPECT_EQ(animation.canvas, Picture(width * height, 0));

    const Picture* expected[] = {&first, &second, &third, &first, &second};
    // frameIndex is the frame to be played next. It returns to 0 within the call that plays the
    // last frame, and looped becomes 1 in that same call and stays so.
    const int indices[] = {1, 2, 0, 1, 2};
    const int looped[] = {0, 0, 1, 1, 1};
    for (int call = 0; call < 5; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call + 1);
        animation.advanceFrame();
        EXPECT_EQ(animation.canvas, *expected[call]);
        EXPECT_EQ(animation.frameIndex, indices[call]);
        EXPECT_EQ(animation.looped, looped[call]);
    }
}

TEST(Flic, FrameWithoutTheMagicIsSteppedOverButCounted)
{
    constexpr int width = 6;
    constexpr int height = 3;
    const Picture first = pattern(width, height, 0);
    const Picture second = pattern(width, height, 1);
    FlicWriter writer(width, height);
    writer.frame({copyChunk(first)});
    // The chunk inside is a good one: if the frame were decoded, the second picture would show one
    // call early.
    writer.frame({copyChunk(second)}, 0x00A1);  // like an FLC prefix block
    // The difference starts from the first picture, because the frame between leaves the canvas as
    // it was.
    writer.frame({deltaFliChunk(first, second, width, height)});
    FlicAnimation animation(writer.finish());

    animation.advanceFrame();
    animation.advanceFrame();
    EXPECT_EQ(animation.canvas, first);
    EXPECT_EQ(animation.frameIndex, 2);
    animation.advanceFrame();
    EXPECT_EQ(animation.canvas, second);
    EXPECT_EQ(animation.frameIndex, 0);
}

struct CanvasCase {
    const char* what;
    int width;
    int height;
    Chunk chunk;
    // The canvas after the chunk, starting from a canvas of all 0xEE.
    Picture expected;
};

Picture filled(int width, int height, std::initializer_list<std::pair<int, Bytes>> spans)
{
    Picture picture(static_cast<std::size_t>(width) * height, 0xEE);
    for (const auto& [at, bytes] : spans)
        std::copy(bytes.begin(), bytes.end(), picture.begin() + at);
    return picture;
}

// DELTA_FLC works in words of two pixels, so a run repeats a pair of bytes: 128 pairs fill 256
// pixels.
Bytes alternating(int pairs, std::uint8_t a, std::uint8_t b)
{
    Bytes out;
    for (int i = 0; i < pairs; ++i)
        out.insert(out.end(), {a, b});
    return out;
}

// Neighbouring bytes differ, so a copy that starts one byte early or late shows up.
Bytes counting(int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(i));
    return out;
}

TEST(Flic, CanvasChunksWriteWhatThePacketsSay)
{
    const std::vector<CanvasCase> cases{
        {"DELTA_FLI: skips, copies and runs, each line from its start", 10, 4,
         {deltaFli, join({words({1, 2}), {2, 2, 3, 1, 2, 3, 1, 0xFE, 9}, {1, 0, 1, 5}})},
         filled(10, 4, {{12, {1, 2, 3}}, {16, {9, 9}}, {20, {5}}})},
        {"DELTA_FLI: size -128 repeats the byte 128 times", 200, 2,
         {deltaFli, join({words({1, 1}), {1, 3, 0x80, 7}})},
         filled(200, 2, {{203, repeat(128, 7)}})},
        {"DELTA_FLI: a line without packets is left alone", 4, 3,
         {deltaFli, join({words({0, 2}), {0}, {1, 1, 1, 6}})},
         filled(4, 3, {{5, {6}}})},
        {"BYTE_RUN: runs, and size -128 copies 128 bytes", 128, 2,
         {byteRun, join({{1, 0x80}, counting(128), {2, 100, 4, 28, 5}})},
         filled(128, 2, {{0, counting(128)}, {128, repeat(100, 4)}, {228, repeat(28, 5)}})},
        {"BYTE_RUN: a line of no packets, the next goes on where output ended", 4, 3,
         {byteRun, Bytes{1, 4, 5, 0, 1, 4, 6}},
         filled(4, 3, {{0, {5, 5, 5, 5}}, {4, {6, 6, 6, 6}}})},
        {"BYTE_RUN: a run of 0 still has its byte", 4, 1,
         {byteRun, Bytes{2, 0, 99, 4, 3}},
         filled(4, 1, {{0, {3, 3, 3, 3}}})},
        {"DELTA_FLC: size -128 repeats the word 128 times", 256, 1,
         {deltaFlc, join({words({1, 1}), {0, 0x80, 4, 5}})},
         filled(256, 1, {{0, alternating(128, 4, 5)}})},
        {"DELTA_FLC: each skip counts from where the last packet ended", 8, 1,
         {deltaFlc, join({words({1, 2}), {1, 1, 1, 2, 2, 0xFF, 3, 4}})},
         filled(8, 1, {{1, {1, 2}}, {5, {3, 4}}})},
        {"DELTA_FLC: a column skip of 200", 256, 1,
         {deltaFlc, join({words({1, 1}), {200, 1, 8, 9}})},
         filled(256, 1, {{200, {8, 9}}})},
        {"DELTA_FLC: a line word of 0 leaves its line and counts", 4, 2,
         {deltaFlc, join({words({2, 0, 1}), {0, 1, 1, 2}})},
         filled(4, 2, {{4, {1, 2}}})},
        {"DELTA_FLC: skipped lines do not count", 4, 4,
         {deltaFlc, join({words({1, -2, 1}), {2, 1, 3, 4}})},
         filled(4, 4, {{10, {3, 4}}})},
        {"DELTA_FLC: top bits 10 set the line's last pixel, the line goes on", 5, 2,
         {deltaFlc, join({words({1, 0x8000 | 42, 1}), {0, 2, 1, 2, 3, 4}})},
         filled(5, 2, {{0, {1, 2, 3, 4, 42}}})},
        {"BLACK", 3, 2, {black, {}}, Picture(6, 0)},
        {"FLI_COPY", 3, 2, {fliCopy, Bytes{1, 2, 3, 4, 5, 6}}, Picture{1, 2, 3, 4, 5, 6}},
    };
    for (const CanvasCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlicWriter writer(c.width, c.height);
        // Without this frame a chunk that did nothing would pass the BLACK case, since a new
        // canvas is already 0. Against 0xEE, pixels left alone and pixels written as 0 can be told
        // apart.
        writer.frame({copyChunk(Picture(static_cast<std::size_t>(c.width) * c.height, 0xEE))});
        writer.frame({c.chunk});
        FlicAnimation animation(writer.finish());
        animation.advanceFrame();
        animation.advanceFrame();
        EXPECT_EQ(animation.canvas, c.expected);
    }
}

TEST(Flic, UnknownChunksAreSkippedAndTheNextOneDecoded)
{
    FlicWriter writer(3, 1);
    // Nothing in type 99 tells the decoder how its data is laid out, so it can find the copy after
    // it only through the chunk's size.
    writer.frame({{99, Bytes{1, 2, 3, 4, 5}}, {fliCopy, Bytes{7, 8, 9}}});
    FlicAnimation animation(writer.finish());
    animation.advanceFrame();
    // The extra brackets keep the macro from taking the commas in the braces as its own.
    EXPECT_EQ(animation.canvas, (Picture{7, 8, 9}));
}

using Colour = std::array<std::uint8_t, 3>;

struct PaletteCase {
    const char* what;
    Chunk chunk;
    std::vector<std::pair<int, Colour>> expected;  // every other entry stays 0
};

// One byte counts up through all components and wraps at 256, so colour i starts at start + 3 * i.
// From 0, colour 100 is 300 % 256 = 44, then 45 and 46, and shifted right by 2 each becomes 11.
Bytes rampColours(int count, int start)
{
    Bytes out;
    for (int i = 0; i < 3 * count; ++i)
        out.push_back(static_cast<std::uint8_t>((start + i) % 256));
    return out;
}

TEST(Flic, PaletteChunksKeepComponentsAt0To63)
{
    std::vector<std::pair<int, Colour>> all256;
    std::vector<std::pair<int, Colour>> firstPacket;
    // all256 is the ramp from 0 after the COLOR_256 shift. firstPacket is the ramp from 5 without
    // a shift, as COLOR_64 is stored unchanged: entry 20 starts with 65.
    for (int i = 0; i < 256; ++i) {
        all256.push_back({i, {static_cast<std::uint8_t>((3 * i) % 256 >> 2),
                              static_cast<std::uint8_t>((3 * i + 1) % 256 >> 2),
                              static_cast<std::uint8_t>((3 * i + 2) % 256 >> 2)}});
        firstPacket.push_back({i, {static_cast<std::uint8_t>((3 * i + 5) % 256),
                                   static_cast<std::uint8_t>((3 * i + 6) % 256),
                                   static_cast<std::uint8_t>((3 * i + 7) % 256)}});
    }
    // Each packet is a skip, a count and its colours, with a count of 0 meaning 256. The position
    // runs on from packet to packet: skip 2 sets entry 2, and from 3 a skip of 3 leads to entry 6.
    // After a packet of 256 the position is past the end, so the colour 1, 1, 1 that follows is
    // dropped and entry 0 keeps 5, 6, 7.
    const std::vector<PaletteCase> cases{
        {"COLOR_256 count 0 sets all 256, shifted right by 2",
         {colour256, join({words({1}), {0, 0}, rampColours(256, 0)})}, all256},
        {"COLOR_64 stores as it stands", {colour64, join({words({1}), {10, 2, 1, 2, 3, 61, 62, 63}})},
         {{10, {1, 2, 3}}, {11, {61, 62, 63}}}},
        {"skips add up", {colour64, join({words({2}), {2, 1, 4, 5, 6}, {3, 1, 7, 8, 9}})},
         {{2, {4, 5, 6}}, {6, {7, 8, 9}}}},
        {"a packet of 256 is read whole before the next",
         {colour64, join({words({2}), {0, 0}, rampColours(256, 5), {0, 1, 1, 1, 1}})}, firstPacket},
        {"colours past 255 are dropped", {colour64, join({words({1}), {254, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3}})},
         {{254, {1, 1, 1}}, {255, {2, 2, 2}}}},
        {"a packet count of 0 changes nothing", {colour64, join({words({0}), {0, 1, 9, 9, 9}})}, {}},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlicWriter writer(2, 2);
        writer.frame({c.chunk});
        FlicAnimation animation(writer.finish());
        animation.advanceFrame();
        std::vector<std::uint8_t> expected(768, 0);
        for (const auto& [index, colour] : c.expected)
            std::copy(colour.begin(), colour.end(), expected.begin() + 3 * index);
        // Comparing all 768 bytes, three for each entry, also catches a colour written to the
        // wrong place.
        EXPECT_EQ(animation.palette, expected);
    }
}

TEST(Flic, PaletteChangedStaysSetUntilItsUserClearsIt)
{
    FlicWriter writer(2, 1);
    writer.frame({{colour64, join({words({1}), {0, 1, 1, 2, 3}})}});
    writer.frame({copyChunk({1, 2})});
    // COLOR_256 shifts 4, 8, 12 down to 1, 2, 3, the colour already set. The flag therefore
    // reports that a palette chunk was played, not that a colour is different.
    writer.frame({{colour256, join({words({1}), {0, 1, 4, 8, 12}})}});
    FlicAnimation animation(writer.finish());
    EXPECT_EQ(animation.paletteChanged, 0);
    animation.advanceFrame();
    EXPECT_EQ(animation.paletteChanged, 1);
    animation.advanceFrame();
    // The second frame has no palette chunk, and it must not take back a change that nobody has
    // picked up yet.
    EXPECT_EQ(animation.paletteChanged, 1);
    animation.paletteChanged = 0;
    animation.advanceFrame();
    EXPECT_EQ(animation.paletteChanged, 1);
    EXPECT_EQ(animation.palette[0], 1);
    EXPECT_EQ(animation.palette[2], 3);
}

// Broken files: whatever the sizes and counts say, nothing is read or
// written out of bounds (the sanitizer builds check that), and what the
// decoder makes of them is fixed here.
// Sizes are the true ones unless given.
Bytes frameBytes(int magic, int chunks, const Bytes& body, std::optional<std::uint32_t> size = {})
{
    Bytes out;
    // The size counts the frame's own 16-byte header: size 4, magic 2, chunk count 2 and 8 bytes
    // of zeros. A body of 10 bytes gives 26.
    putLong(out, size.value_or(static_cast<std::uint32_t>(16 + body.size())));
    putWord(out, magic);
    putWord(out, chunks);
    out.insert(out.end(), 8, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes chunkBytes(int type, const Bytes& data, std::optional<std::uint32_t> size = {})
{
    Bytes out;
    // The size includes the 6 bytes of size and type, so a copy of four pixels is 10.
    putLong(out, size.value_or(static_cast<std::uint32_t>(6 + data.size())));
    putWord(out, type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(Flic, BrokenFramesAndChunksEndTheirFrame)
{
    const Picture start{1, 2, 3, 4};
    const Picture copied{5, 6, 7, 8};
    const Bytes goodCopy = chunkBytes(fliCopy, copied);
    struct BrokenCase {
        const char* what;
        Bytes frame;
        Picture expected;
    };
    // Two cases cut off data with different results. FLI_COPY writes the two bytes it has and
    // leaves 3, 4, while a DELTA_FLI packet that wants four bytes and finds one writes nothing. In
    // the case outside the canvas the lines start at -3, and its packets must be read without
    // writing. The DELTA_FLC case passes over 16384 lines before its packet. The BYTE_RUN run of
    // 127 fills the four pixels and stops there.
    const std::vector<BrokenCase> cases{
        {"chunk of size 0", frameBytes(frameMagic, 2, join({chunkBytes(black, {}, 0), goodCopy})), start},
        {"chunk past the data", frameBytes(frameMagic, 1, chunkBytes(fliCopy, copied, 1000)), start},
        {"good chunk, then one past the data",
         frameBytes(frameMagic, 2, join({goodCopy, chunkBytes(black, copied, 70000)})), copied},
        {"chunk count 0", frameBytes(frameMagic, 0, goodCopy), start},
        {"chunk count below 0", frameBytes(frameMagic, 0xFFFF, goodCopy), start},
        {"more chunks counted than there are", frameBytes(frameMagic, 5, goodCopy), copied},
        {"frame of size 0", frameBytes(frameMagic, 1, goodCopy, 0), start},
        {"frame past the data", frameBytes(frameMagic, 1, goodCopy, 9999), start},
        {"FLI_COPY cut short by the data", frameBytes(frameMagic, 1, chunkBytes(fliCopy, {9, 9})),
         Picture{9, 9, 3, 4}},
        {"DELTA_FLI lines and skips outside the canvas",
         frameBytes(frameMagic, 1, chunkBytes(deltaFli, join({words({-3, 600}), {2, 0, 2, 1, 1, 255, 0x81, 7}}))),
         start},
        {"DELTA_FLC skips far past the canvas",
         frameBytes(frameMagic, 1, chunkBytes(deltaFlc, join({words({3, -16384, 1}), {0, 1, 1, 1}}))), start},
        {"BYTE_RUN runs past the canvas", frameBytes(frameMagic, 1, chunkBytes(byteRun, {1, 127, 9})),
         Picture{9, 9, 9, 9}},
        {"DELTA_FLI data ends inside a packet",
         frameBytes(frameMagic, 1, chunkBytes(deltaFli, join({words({0, 1}), {1, 0, 4, 9}}))), start},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlicWriter writer(2, 2);
        // Gives the broken frame a known canvas to work on, so what it leaves alone can be seen.
        writer.frame({copyChunk(start)});
        writer.rawFrame(c.frame);
        FlicAnimation animation(writer.finish());
        for (int call = 0; call < 4; ++call)
            animation.advanceFrame();  // the broken frame twice
        // The file has two frames, so four calls come back to 0 only if the broken frame counts as
        // played, even where its size is 0 or runs past the data.
        EXPECT_EQ(animation.frameIndex, 0);
        // A third time through the pair: the result must be the same after the decoder has met the
        // broken frame before.
        animation.advanceFrame();
        animation.advanceFrame();
        EXPECT_EQ(animation.canvas, c.expected);
    }
}

TEST(Flic, FilesThatCannotPlayLeaveAnEmptyAnimation)
{
    // A file that does play, so each case below fails for the one thing changed in it.
    const Bytes good = [] {
        FlicWriter writer(4, 2);
        writer.frame({copyChunk(Picture(8, 1))});
        return writer.finish();
    }();
    // Returns a changed copy and leaves the good file as it is. The low byte goes first; frame
    // count, width and height are the words at 6, 8 and 10, and 0x8000 reads as -32768 when
    // signed.
    const auto withWord = [&](std::size_t at, int value) {
        Bytes file = good;
        file[at] = static_cast<std::uint8_t>(value & 0xFF);
        file[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
        return file;
    };
    struct EmptyCase {
        const char* what;
        Bytes file;
    };
    const std::vector<EmptyCase> cases{
        {"no bytes", {}},
        {"header cut short", Bytes(good.begin(), good.begin() + 127)},
        {"frame count 0", withWord(6, 0)},
        {"frame count below 0", withWord(6, -3)},
        {"width 0", withWord(8, 0)},
        {"width below 0", withWord(8, 0x8000)},
        {"height 0", withWord(10, 0)},
        {"height below 0", withWord(10, -1)},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlicAnimation animation(c.file);
        EXPECT_TRUE(animation.canvas.empty());
        EXPECT_TRUE(animation.fileData.empty());
        EXPECT_EQ(animation.width, 0);
        EXPECT_EQ(animation.height, 0);
        EXPECT_EQ(animation.frameCount, 0);
        // An empty animation has no frames to count through, so a call must leave the index at 0
        // rather than step on.
        animation.advanceFrame();
        EXPECT_EQ(animation.frameIndex, 0);
    }
}

TEST(Flic, HeaderSizeDecidesHowMuchIsRead)
{
    FlicWriter writer(2, 1);
    writer.frame({copyChunk({1, 2})});
    writer.frame({copyChunk({3, 4})});
    Bytes file = writer.finish();

    // A size that ends inside the second frame: that frame is cut off.
    Bytes shortened = file;
    // The size at the start of the file covers the whole file, header included. Four bytes less
    // cuts into the second frame's data, and fileData, which leaves out the 128-byte header,
    // shrinks by the same four.
    patchLong(shortened, 0, static_cast<std::uint32_t>(file.size() - 4));
    FlicAnimation cut(shortened);
    EXPECT_EQ(cut.fileData.size(), file.size() - 4 - 128);
    cut.advanceFrame();
    cut.advanceFrame();
    // The cut frame is not decoded, not even in part: the second call leaves the first picture
    // standing.
    EXPECT_EQ(cut.canvas, (Picture{1, 2}));

    // A size beyond the bytes there are, or below the header's own: only
    // what exists is read.
    const std::uint32_t sizes[] = {0xFFFFFFFF, 100, 0};
    for (std::uint32_t size : sizes) {
        SCOPED_TRACE(size);
        Bytes patched = file;
        patchLong(patched, 0, size);
        FlicAnimation animation(patched);
        // The largest size is held to the bytes there are, while 100 and 0 do not even cover the
        // header and leave no frame data at all.
        EXPECT_EQ(animation.fileData.size(), size > 128 ? file.size() - 128 : 0u);
        animation.advanceFrame();
        animation.advanceFrame();
        animation.advanceFrame();
        // The frame count comes from the header and is still 2, so three calls end at 1 even when
        // there is nothing to decode.
        EXPECT_EQ(animation.frameIndex, 1);
    }
}

// For tests that need a file on disk. The tests remove their files at the end, so an ASSERT that
// fails before that leaves its file behind.
class FlicFile : public testing::Test {
protected:
    std::string pathFor(const std::string& name) const { return testing::TempDir() + "flic_" + name; }

    void write(const std::string& path, const Bytes& bytes) const
    {
        // The stream closes when this returns, so all bytes are written out before the animation
        // or ffmpeg opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(FlicFile, ReadsAnAnimationAtAnOffsetInsideALargerFile)
{
    FlicWriter writer(4, 2);
    const Picture picture = pattern(4, 2, 3);
    writer.frame({byteRunChunk(picture, 4, 2)});
    const Bytes animationBytes = writer.finish();
    const std::string path = pathFor("offset.dat");
    // Filler on both sides: the 100 bytes in front make the offset matter, and the 50 behind must
    // stay out of fileData because the animation's own size ends the reading.
    write(path, join({repeat(100, 0x55), animationBytes, repeat(50, 0x66)}));

    FlicAnimation animation(path.c_str(), 100);
    EXPECT_EQ(animation.fileData, Bytes(animationBytes.begin() + 128, animationBytes.end()));
    animation.advanceFrame();
    EXPECT_EQ(animation.canvas, picture);

    // An offset past the end and a missing file both give the same empty animation, told by its
    // width of 0.
    FlicAnimation pastTheEnd(path.c_str(), 100000);
    EXPECT_EQ(pastTheEnd.width, 0);
    FlicAnimation missing(pathFor("does_not_exist.flc").c_str(), 0);
    EXPECT_EQ(missing.width, 0);
    EXPECT_TRUE(missing.canvas.empty());
    missing.advanceFrame();
    std::remove(path.c_str());
}

// ffmpeg reads FLI and FLC on its own; where the published format and this
// decoder agree, it must show the same pictures. Its palette is 8 bits per
// component (COLOR_64 components widened), ours 6: shifting its colours
// right by 2 gives ours back.
struct FfmpegFrames {
    int count = 0;
    Bytes rgb;
};

FfmpegFrames decodeWithFfmpeg(const std::string& input, int width, int height)
{
    const std::string output = input + ".rgb";
    // The passthrough setting keeps ffmpeg from repeating or dropping pictures to hold a frame
    // rate, which would upset the count.
    const std::string command = "ffmpeg -nostdin -v error -y -f flic -i '" + input +
                                "' -f rawvideo -pix_fmt rgb24 -vsync passthrough '" + output + "'";
    // A failed run comes back as no frames, which the caller's check of the count reports.
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(output, std::ios::binary);
    FfmpegFrames frames;
    frames.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Whole pictures only: a part of one at the end is rounded away.
    frames.count = static_cast<int>(frames.rgb.size() / (3u * width * height));
    std::remove(output.c_str());
    return frames;
}

TEST_F(FlicFile, FfmpegShowsTheSamePictures)
{
    ASSERT_EQ(std::system("ffmpeg -version > /dev/null 2>&1"), 0) << "ffmpeg is needed (scripts/install-deps)";
    constexpr int width = 64;
    constexpr int height = 40;
    const Picture p0 = pattern(width, height, 0);
    Picture p1 = p0;
    // Changes in two spans per line, so packets follow packets.
    for (int y = 5; y < 20; ++y)
        for (int x = 10; x < 50; ++x)
            if (x < 20 || x >= 30)
                p1[y * width + x] = static_cast<std::uint8_t>(x < 20 ? 200 : x);
    // Changes only every third line, at x 0 to 15 and 32 to 47, so the delta has lines to pass
    // over and a gap within each changed line.
    Picture p2 = p1;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; ++x)
            if (x < 16 || (x >= 32 && x < 48))
                p2[y * width + x] = static_cast<std::uint8_t>(x < 16 ? 77 : y + x);
    const Picture p3 = pattern(width, height, 7);
    Picture p4 = p3;
    for (int x = 0; x < width; ++x) {
        p4[2 * width + x] = 9;
        p4[33 * width + x] = static_cast<std::uint8_t>(x * 4);
    }

    std::vector<std::array<std::uint8_t, 3>> fullPalette;
    for (int i = 0; i < 256; ++i)
        fullPalette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>((i * 5) % 256)});
    // COLOR_64 components, so they stay within 0 to 63, unlike the full 8-bit range above.
    std::vector<std::array<std::uint8_t, 3>> someColours;
    for (int i = 0; i < 40; ++i)
        someColours.push_back({static_cast<std::uint8_t>(i), 63, static_cast<std::uint8_t>(63 - i)});

    // The same chunks go out under both file types, as the decoder should treat them alike.
    for (const std::uint16_t type : {flcType, fliType}) {
        SCOPED_TRACE(type == flcType ? "FLC" : "FLI");
        FlicWriter writer(width, height, type);
        writer.frame({colourChunk(colour256, 0, fullPalette), byteRunChunk(p0, width, height)});
        writer.frame({deltaFliChunk(p0, p1, width, height)});
        writer.frame({colourChunk(colour64, 10, someColours), deltaFlcChunk(p1, p2, width, height)});
        writer.frame({copyChunk(p4)}, 0x00A1);
        writer.frame({{black, {}}});
        writer.frame({copyChunk(p3)});
        writer.frame({deltaFlcChunk(p3, p4, width, height)});
        const Bytes file = writer.finish();
        const std::string path = pathFor(type == flcType ? "cross.flc" : "cross.fli");
        write(path, file);

        // Ours, frame by frame, through the palette; frames ffmpeg has no
        // picture for (no frame magic) are left out.
        const Picture blank(width * height, 0);
        // One entry per call: p2 stands twice because the frame without the magic changes nothing.
        const Picture* pictures[] = {&p0, &p1, &p2, &p2, &blank, &p3, &p4};
        FlicAnimation animation(file);
        std::vector<Bytes> ours;
        for (int frame = 0; frame < 7; ++frame) {
            animation.advanceFrame();
            ASSERT_EQ(animation.canvas, *pictures[frame]) << "frame " << frame;
            if (frame == 3)
                continue;
            // Turned into colours at once, since the palette changes with the third frame and each
            // picture must use the one in force when it was shown.
            Bytes rgb;
            for (std::uint8_t index : animation.canvas)
                rgb.insert(rgb.end(), animation.palette.begin() + 3 * index,
                           animation.palette.begin() + 3 * index + 3);
            ours.push_back(rgb);
        }

        const FfmpegFrames theirs = decodeWithFfmpeg(path, width, height);
        // Seven calls less the one left out make six pictures. The loop below indexes ours by
        // their count, so the two must be equal first.
        ASSERT_EQ(theirs.count, static_cast<int>(ours.size()));
        for (int frame = 0; frame < theirs.count; ++frame) {
            const std::size_t frameBytes = 3u * width * height;
            for (std::size_t i = 0; i < frameBytes; ++i)
                ASSERT_EQ(theirs.rgb[frame * frameBytes + i] >> 2, ours[frame][i])
                    << "picture " << frame << ", pixel " << i / 3 << ", component " << i % 3;
        }
        std::remove(path.c_str());
    }
}

}  // namespace
