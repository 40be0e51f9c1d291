/*
 * Checks that the Escape key is told apart from key sequences that merely begin with the same ESC
 * byte. A single ESC is ambiguous until more bytes come or time runs out, so both feed and timeOut
 * can report Escape, and waiting tells whether the decoder is still undecided. One test plays
 * whole tables of reads through these calls, the other follows a single decoder step by step.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// What a decoder makes of some reads from the terminal: each read is fed
// whole, and when the bytes end inside a sequence, nothing more arrives.
bool escapeIn(std::vector<std::string_view> reads)
{
    KeyDecoder decoder;
    bool escape = false;
    // The |= runs feed for every read, even after Escape was found.
    for (const std::string_view bytes : reads)
        escape |= decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // Silence after the last read settles what is open: a lone ESC becomes the Escape key, while a
    // cut-off "\x1b[1;5" is dropped without one.
    if (decoder.waiting())
        escape |= decoder.timeOut();
    return escape;
}

struct Keys {
    const char* what;
    std::vector<std::string_view> reads;
    bool escape;
};

TEST(KeyDecoder, TellsEscapeFromSequences)
{
    const Keys cases[] = {
        {"lone ESC", {"\x1b"}, true},
        {"ESC after other keys", {"ab\x1b"}, true},
        {"ESC pressed twice", {"\x1b\x1b"}, true},
        {"ESC in a later read", {"x", "\x1b"}, true},
        {"ESC after a whole sequence", {"\x1b[A\x1b"}, true},
        {"up arrow", {"\x1b[A"}, false},
        {"up arrow split across reads", {"\x1b", "[A"}, false},
        {"up arrow in application mode", {"\x1bOA"}, false},
        {"F5", {"\x1b[15~"}, false},
        {"Shift+F5 with parameters", {"\x1b[15;2~"}, false},
        {"Ctrl+Right", {"\x1b[1;5C"}, false},
        {"linux console F1", {"\x1b[[A"}, false},
        {"Alt+x", {"\x1b" "x"}, false},
        {"sequence cut off", {"\x1b[1;5"}, false},
        {"plain keys", {"q \r\x03\x7f"}, false},
        {"UTF-8 key", {"\xc3\xa9"}, false},
        {"nothing", {}, false},
    };
    for (const Keys& keys : cases) {
        SCOPED_TRACE(keys.what);
        EXPECT_EQ(escapeIn(keys.reads), keys.escape);
    }
}

TEST(KeyDecoder, WaitsOnlyInsideASequence)
{
    KeyDecoder decoder;
    const auto feed = [&](std::string_view bytes) {
        return decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    feed("abc");
    EXPECT_FALSE(decoder.waiting());
    feed("\x1b");
    EXPECT_TRUE(decoder.waiting());
    feed("[1;");
    EXPECT_TRUE(decoder.waiting());
    // The parameters before it leave the sequence open; the final letter C closes it.
    feed("5C");
    EXPECT_FALSE(decoder.waiting());
    // A sequence given up on leaves nothing behind.
    feed("\x1b[");
    EXPECT_FALSE(decoder.timeOut());
    EXPECT_FALSE(decoder.waiting());
    EXPECT_FALSE(feed("A"));
}

}  // namespace
