/*
 * Checks how parseOptions reads the general options and the words ascii and colour, and what the
 * usage text shows and leaves out. The first test compares the parsed fields with an expected
 * Options, or looks in the message for the word at fault. The mode words have a table of their
 * own, because they are matched anywhere in the line and are checked even when the line is
 * refused. Each row starts from a fresh Options, so nothing carries over.
 */
#include "program/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of the first test. expected is read only when accepted is true, so refused rows leave it
// as {}.
struct CommandLine {
    std::vector<const char*> words;
    bool accepted;
    Options expected;
    // The default lets accepted rows leave it out. A refused row without it would still pass the
    // search below, since an empty string is found in any text.
    const char* problemNames = "";  // a part of the one-line problem
};

TEST(Options, ReadsWordsThatBeginWithTwoHyphens)
{
    // Starts from the defaults and applies one change, so a row states only what differs: for
    // --silent, everything but silent keeps its default. A changed default in Options therefore
    // needs no change here.
    const auto with = [](auto change) {
        Options options;
        change(options);
        return options;
    };
    // A repeated option takes its last value: --fps 1000 then --fps 24 gives 24. Both ends of the
    // --fps range are covered, 0 and 1000 accepted, -1 and 1001 refused. "-40" is a value for
    // --audio-delay although it begins with a hyphen, while "--silent" after --fps is refused as a
    // value. Words such as "-x" and "-" are passed over.
    const CommandLine cases[] = {
        {{"quorvalenti"}, true, {}},
        {{"quorvalenti", "ascii", "hello", "-x", "-"}, true, {}},
        {{"quorvalenti", "--fps", "30"}, true, with([](Options& o) { o.fps = 30, o.fpsGiven = true; })},
        {{"quorvalenti", "--fps=0"}, true, with([](Options& o) { o.fps = 0, o.fpsGiven = true; })},
        {{"quorvalenti", "--fps", "1000", "--fps", "24"}, true, with([](Options& o) { o.fps = 24, o.fpsGiven = true; })},
        {{"quorvalenti", "--window"}, true, with([](Options& o) { o.surface = Surface::window; })},
        {{"quorvalenti", "--terminal", "--terminal"}, true, with([](Options& o) { o.surface = Surface::terminal; })},
        {{"quorvalenti", "--cells"}, true, with([](Options& o) { o.fit = FitChoice::cells; })},
        {{"quorvalenti", "--fit", "--fit"}, true, with([](Options& o) { o.fit = FitChoice::fit; })},
        {{"quorvalenti", "--scale-mode", "whole"}, true, with([](Options& o) { o.scaleMode = ScaleMode::whole; })},
        {{"quorvalenti", "--scale-mode=fill"}, true, with([](Options& o) { o.scaleMode = ScaleMode::fill; })},
        {{"quorvalenti", "--hold-after-frames", "151"}, true, with([](Options& o) { o.holdAfterFrames = 151; })},
        {{"quorvalenti", "--silent", "ascii"}, true, with([](Options& o) { o.silent = true; })},
        {{"quorvalenti", "--fixed-fps", "60"}, true, with([](Options& o) { o.fixedFps = 60; })},
        {{"quorvalenti", "--audio-delay", "-40"}, true, with([](Options& o) { o.audioDelayMs = -40; })},
        {{"quorvalenti", "--audio-delay=250"}, true, with([](Options& o) { o.audioDelayMs = 250; })},
        {{"quorvalenti", "ascii", "--help"}, true, with([](Options& o) { o.help = true; })},
        {{"quorvalenti", "--version"}, true, with([](Options& o) { o.version = true; })},
        {{"quorvalenti", "--fsp", "30"}, false, {}, "--fsp"},
        {{"quorvalenti", "--"}, false, {}, "--"},
        {{"quorvalenti", "--fps"}, false, {}, "--fps"},
        {{"quorvalenti", "--fps", "fast"}, false, {}, "fast"},
        {{"quorvalenti", "--fps", "-1"}, false, {}, "-1"},
        {{"quorvalenti", "--fps", "1001"}, false, {}, "1001"},
        {{"quorvalenti", "--fps", "30x"}, false, {}, "30x"},
        {{"quorvalenti", "--fps="}, false, {}, "--fps"},
        {{"quorvalenti", "--fixed-fps", "0"}, false, {}, "--fixed-fps"},
        {{"quorvalenti", "--audio-delay", "2001"}, false, {}, "--audio-delay"},
        {{"quorvalenti", "--audio-delay", "0.5"}, false, {}, "'0.5'"},
        {{"quorvalenti", "--silent=yes"}, false, {}, "--silent"},
        {{"quorvalenti", "--version=2"}, false, {}, "--version"},
        // A value forgotten: the next option or the mode word is not taken for it.
        {{"quorvalenti", "--fps", "--silent"}, false, {}, "'--silent'"},
        {{"quorvalenti", "--fixed-fps", "ascii"}, false, {}, "'ascii'"},
        {{"quorvalenti", "--screenshot", "10", "ascii"}, false, {}, "'ascii'"},
        {{"quorvalenti", "--fps", "colour"}, false, {}, "'colour'"},
        {{"quorvalenti", "--screenshot", "10", "--silent"}, false, {}, "'--silent'"},
        {{"quorvalenti", "--screenshot", "--bench", "a.png"}, false, {}, "'--bench'"},
        {{"quorvalenti", "--window", "--terminal"}, false, {}, "--window"},
        {{"quorvalenti", "--terminal", "--window"}, false, {}, "--terminal"},
        {{"quorvalenti", "--cells", "--fit"}, false, {}, "--cells and --fit"},
        {{"quorvalenti", "--hold-after-frames", "0"}, false, {}, "--hold-after-frames"},
        {{"quorvalenti", "--scale-mode", "sharp"}, false, {}, "'sharp'"},
    };
    for (const CommandLine& line : cases) {
        std::string trace;
        for (const char* word : line.words)
            trace += std::string(word) + " ";
        SCOPED_TRACE(trace);
        Options options;
        std::string problem;
        ASSERT_EQ(parseOptions(line.words, options, problem), line.accepted) << problem;
        if (line.accepted) {
            // Fields are compared one by one, so a new field in Options goes unchecked until it
            // gets a line here. ascii and colour are left out on purpose of the row that expects
            // {} for a line holding "ascii"; the last test covers them.
            EXPECT_EQ(options.help, line.expected.help);
            EXPECT_EQ(options.version, line.expected.version);
            EXPECT_EQ(options.fps, line.expected.fps);
            EXPECT_EQ(options.silent, line.expected.silent);
            EXPECT_EQ(options.fixedFps, line.expected.fixedFps);
            EXPECT_EQ(options.audioDelayMs, line.expected.audioDelayMs);
            EXPECT_EQ(options.fpsGiven, line.expected.fpsGiven);
            EXPECT_EQ(options.surface, line.expected.surface);
            EXPECT_EQ(options.fit, line.expected.fit);
            EXPECT_EQ(options.scaleMode, line.expected.scaleMode);
            EXPECT_EQ(options.holdAfterFrames, line.expected.holdAfterFrames);
        } else {
            EXPECT_NE(problem.find(line.problemNames), std::string::npos) << problem;
            EXPECT_EQ(problem.find('\n'), std::string::npos);
        }
    }
}

// --hold-after-frames is accepted by parseOptions, as the table above shows, but must stay out of
// the help.
TEST(Options, HelpNamesTheSurfacesAndHidesTheTestOption)
{
    const std::string help = usageText();
    for (const char* shown : {"--window", "--terminal", "--scale-mode", "Alt+Enter", "DISPLAY"})
        EXPECT_NE(help.find(shown), std::string::npos) << shown;
    EXPECT_EQ(help.find("--hold-after-frames"), std::string::npos);
}

TEST(Options, AsciiAndColourAreTheExactWordsAnywhere)
{
    // The match is exact and minds the case: "ASCII", "ascii2" and "color" set neither flag, and a
    // repeated "ascii" is the same as one.
    const struct {
        std::vector<const char*> words;
        bool ascii;
        bool colour;
    } cases[] = {
        {{"quorvalenti"}, false, false},
        {{"quorvalenti", "ascii"}, true, false},
        {{"quorvalenti", "--fps", "30", "ascii", "ascii"}, true, false},
        {{"ascii"}, true, false},  // the program's own name counts too
        {{"quorvalenti", "ASCII"}, false, false},
        {{"quorvalenti", "-ascii"}, false, false},
        {{"quorvalenti", "--ascii"}, false, false},
        {{"quorvalenti", "ascii2"}, false, false},
        {{"quorvalenti", "colour"}, false, true},
        {{"quorvalenti", "--window", "colour"}, false, true},
        {{"quorvalenti", "color"}, false, false},
        {{"quorvalenti", "--colour"}, false, false},
    };
    for (const auto& line : cases) {
        // Only the last word is traced, so several rows show up as "ascii" and a failure there has
        // to be told apart by its values.
        SCOPED_TRACE(line.words.back());
        Options options;
        std::string problem;
        // The result is not checked because "--ascii" and "--colour" are refused, yet both flags
        // must still be false after that.
        parseOptions(line.words, options, problem);  // "--ascii" is an unknown option besides
        EXPECT_EQ(options.ascii, line.ascii);
        EXPECT_EQ(options.colour, line.colour);
    }
}

}  // namespace
