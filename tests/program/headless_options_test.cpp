/*
 * Runs whole command lines through parseOptions to check --bench, --screenshot, --record and the
 * options that go with them, then searches the usage text for their names. Three of the tests are
 * tables: a loop gives each row's words to parseOptions with a fresh Options and an empty problem
 * string, then checks the verdict and what was stored or reported. Rows share nothing, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "program/options.h"

namespace {

// Adds a space after every word, the last included: {"q", "--bench"} gives "q --bench ".
// SCOPED_TRACE prints it with a failure to tell which row it was.
std::string joined(const std::vector<const char*>& words)
{
    std::string line;
    for (const char* word : words)
        line += std::string(word) + " ";
    return line;
}

// The words begin with the program's own name, as argv does. A refused row is checked only through
// accepted and problemNames, so its other values are fillers.
struct CommandLine {
    std::vector<const char*> words;
    bool accepted;
    bool bench;
    // -1 means no screenshot was asked for, because 0 is a moment one can ask for.
    double screenshotSeconds;
    const char* screenshotFile;
    int fixedFps;
    const char* problemNames;  // a part of the one-line problem
};

// The headless runs step the song 60 times a second unless told otherwise.
TEST(HeadlessOptions, BenchAndScreenshot)
{
    // The rows with --fixed-fps 30 before and after --bench show that the default of 60 must not
    // overwrite a given rate, whichever comes first. In "--screenshot=0", "a.png" the first value
    // is attached and the second is still the next word. nan and inf can be read as floating-point
    // numbers, yet must be refused.
    const CommandLine cases[] = {
        {{"q"}, true, false, -1.0, "", 0, ""},
        {{"q", "--bench"}, true, true, -1.0, "", 60, ""},
        {{"q", "--fixed-fps", "30", "--bench"}, true, true, -1.0, "", 30, ""},
        {{"q", "--bench", "--fixed-fps", "30"}, true, true, -1.0, "", 30, ""},
        {{"q", "--screenshot", "12.5", "shot.png"}, true, false, 12.5, "shot.png", 60, ""},
        {{"q", "ascii", "--screenshot=0", "a.png", "ascii"}, true, false, 0.0, "a.png", 60, ""},
        {{"q", "--bench=1"}, false, false, -1.0, "", 0, "--bench"},
        {{"q", "--screenshot", "12"}, false, false, -1.0, "", 0, "FILE.png"},
        {{"q", "--screenshot"}, false, false, -1.0, "", 0, "--screenshot"},
        {{"q", "--screenshot", "-1", "a.png"}, false, false, -1.0, "", 0, "-1"},
        {{"q", "--screenshot", "soon", "a.png"}, false, false, -1.0, "", 0, "soon"},
        {{"q", "--screenshot", "nan", "a.png"}, false, false, -1.0, "", 0, "nan"},
        {{"q", "--screenshot", "inf", "a.png"}, false, false, -1.0, "", 0, "inf"},
        {{"q", "--screenshot", "3600.5", "a.png"}, false, false, -1.0, "", 0, "3600.5"},
    };
    for (const CommandLine& line : cases) {
        SCOPED_TRACE(joined(line.words));
        Options options;
        std::string problem;
        // With a wrong verdict the checks below would mean nothing, so this leaves the whole test;
        // later rows are not run.
        ASSERT_EQ(parseOptions(line.words, options, problem), line.accepted) << problem;
        if (line.accepted) {
            EXPECT_EQ(options.bench, line.bench);
            EXPECT_EQ(options.screenshotSeconds, line.screenshotSeconds);
            EXPECT_EQ(options.screenshotFile, line.screenshotFile);
            EXPECT_EQ(options.fixedFps, line.fixedFps);
        } else {
            // An empty problemNames is found in any message, so a refused row must name something
            // for this check to count.
            EXPECT_NE(problem.find(line.problemNames), std::string::npos) << problem;
        }
    }
}

// Without --record-seconds the range is 0 to -1, where -1 means no end was given; "1.5:20" gives
// 1.5 and 20.
struct RecordLine {
    std::vector<const char*> words;
    bool accepted;
    const char* file;
    double from;
    double to;
    int scale;
    bool lossless;
    const char* problemNames;  // a part of the one-line problem
};

// --record and its own options, which make sense only with it.
TEST(HeadlessOptions, Record)
{
    // --fast is refused alone but accepted before --record, so what an option depends on can be
    // judged only once all the words are read. A.MKV with --lossless shows that the case of the
    // ending does not matter, and 5:5 that a range must not be empty.
    const RecordLine cases[] = {
        {{"q", "--record", "a.mp4"}, true, "a.mp4", 0.0, -1.0, 1, false, ""},
        {{"q", "--record", "A.MKV", "--lossless", "--scale=3"}, true, "A.MKV", 0.0, -1.0, 3, true, ""},
        {{"q", "--record-seconds", "1.5:20", "--record", "b.webm"}, true, "b.webm", 1.5, 20.0, 1, false, ""},
        {{"q", "--record", "c.cast", "--record-seconds", "0:1"}, true, "c.cast", 0.0, 1.0, 1, false, ""},
        {{"q", "--fast", "--record", "d.webm"}, true, "d.webm", 0.0, -1.0, 1, false, ""},
        {{"q", "--record", "d.mkv", "--scale", "2", "--fast"}, true, "d.mkv", 0.0, -1.0, 2, false, ""},
        {{"q", "--record", "a.avi"}, false, "", 0, 0, 0, false, ".mp4, .mkv, .webm or .cast"},
        {{"q", "--record", "mp4"}, false, "", 0, 0, 0, false, "'mp4'"},
        {{"q", "--record"}, false, "", 0, 0, 0, false, "--record FILE"},
        {{"q", "--record", "a.mp4", "--record-seconds", "5:5"}, false, "", 0, 0, 0, false, "A before B"},
        {{"q", "--record", "a.mp4", "--record-seconds", "5"}, false, "", 0, 0, 0, false, "'5'"},
        {{"q", "--record", "a.mp4", "--record-seconds", "1:x"}, false, "", 0, 0, 0, false, "'1:x'"},
        {{"q", "--record", "a.mp4", "--scale", "5"}, false, "", 0, 0, 0, false, "1 to 4"},
        {{"q", "--record", "a.mp4", "--lossless"}, false, "", 0, 0, 0, false, ".mkv"},
        {{"q", "--record", "a.cast", "--scale", "2"}, false, "", 0, 0, 0, false, ".cast"},
        {{"q", "--scale", "2"}, false, "", 0, 0, 0, false, "--record FILE"},
        {{"q", "--lossless", "--bench"}, false, "", 0, 0, 0, false, "--lossless goes with --record"},
        {{"q", "--fast"}, false, "", 0, 0, 0, false, "--fast goes with --record"},
        {{"q", "--record", "a.mkv", "--fast", "--lossless"}, false, "", 0, 0, 0, false, "exclude each other"},
        {{"q", "--record", "a.cast", "--fast"}, false, "", 0, 0, 0, false, ".cast"},
        {{"q", "--upload", "--record", "u.mp4"}, true, "u.mp4", 0.0, -1.0, 1, false, ""},
        {{"q", "--upload"}, false, "", 0, 0, 0, false, "--upload goes with --record"},
        {{"q", "--record", "u.mkv", "--upload"}, false, "", 0, 0, 0, false, ".mp4"},
        {{"q", "--record", "u.mp4", "--upload", "--scale", "2"}, false, "", 0, 0, 0, false, "--scale"},
        {{"q", "--record", "u.mp4", "--upload", "--fast"}, false, "", 0, 0, 0, false, "--fast"},
        {{"q", "--fixed-fps", "30", "--record", "u.mp4", "--upload"}, false, "", 0, 0, 0, false, "60 frames"},
    };
    for (const RecordLine& line : cases) {
        SCOPED_TRACE(joined(line.words));
        Options options;
        std::string problem;
        ASSERT_EQ(parseOptions(line.words, options, problem), line.accepted) << problem;
        if (line.accepted) {
            EXPECT_EQ(options.recordFile, line.file);
            EXPECT_EQ(options.recordFrom, line.from);
            EXPECT_EQ(options.recordTo, line.to);
            EXPECT_EQ(options.recordScale, line.scale);
            EXPECT_EQ(options.lossless, line.lossless);
            // The expected flag is worked out from the row's own words. The string_view makes
            // count compare text, not pointers. A row may hold the word once at most: twice would
            // count 2 and expect false.
            EXPECT_EQ(options.fastRecording, std::ranges::count(line.words, std::string_view("--fast")) == 1);
            EXPECT_EQ(options.upload, std::ranges::count(line.words, std::string_view("--upload")) == 1);
            // No accepted row gives --fixed-fps, so this is the rate a recording gets by default.
            EXPECT_EQ(options.fixedFps, 60);
        } else {
            EXPECT_NE(problem.find(line.problemNames), std::string::npos) << problem;
            EXPECT_EQ(problem.find('\n'), std::string::npos);
        }
    }
}

// Each way of running the show (the headless runs, a window, this terminal)
// excludes the others, and ascii excludes colour: refused in one line,
// naming both, rather than one silently dropped.
TEST(HeadlessOptions, ModesExcludeEachOther)
{
    // The message has a fixed order, not the typed one: --screenshot before --bench still reads
    // "--bench and --screenshot". Repeating a mode is no conflict.
    const struct {
        std::vector<const char*> words;
        const char* problem;  // "" when accepted
    } cases[] = {
        {{"q", "--screenshot", "3", "a.png", "--bench"}, "--bench and --screenshot exclude each other"},
        {{"q", "--record", "a.mp4", "--screenshot", "3", "a.png"}, "--screenshot and --record exclude each other"},
        {{"q", "--window", "--bench"}, "--bench and --window exclude each other"},
        {{"q", "--terminal", "--record", "a.cast"}, "--record and --terminal exclude each other"},
        {{"q", "--record=a.webm", "--window"}, "--record and --window exclude each other"},
        {{"q", "ascii", "--fps", "30", "colour"}, "ascii and colour exclude each other"},
        {{"q", "--bench", "--bench"}, ""},
        {{"q", "colour", "--window"}, ""},
        {{"q", "ascii", "--record", "a.cast"}, ""},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(joined(line.words));
        Options options;
        std::string problem;
        // EXPECT, so that the message is compared and later rows run even after a wrong verdict.
        // An accepted line must leave problem empty.
        EXPECT_EQ(parseOptions(line.words, options, problem), *line.problem == '\0');
        EXPECT_EQ(problem, line.problem);
    }
}

TEST(HeadlessOptions, HelpListsThem)
{
    // The names of the values are searched for too, so renaming SECONDS or A:B in the help needs a
    // change here.
    const std::string usage = usageText();
    EXPECT_NE(usage.find("--bench"), std::string::npos);
    EXPECT_NE(usage.find("--screenshot SECONDS FILE.png"), std::string::npos);
    EXPECT_NE(usage.find("--record FILE"), std::string::npos);
    EXPECT_NE(usage.find("--record-seconds A:B"), std::string::npos);
}

}  // namespace
