#include <gtest/gtest.h>

#include <vector>

#include "program/options.h"

namespace {

struct CommandLine {
    std::vector<const char*> words;
    bool accepted;
    bool bench;
    double screenshotSeconds;
    const char* screenshotFile;
    int fixedFps;
    const char* problemNames;  // a part of the one-line problem
};

// The headless runs step the song 60 times a second unless told otherwise.
TEST(HeadlessOptions, BenchAndScreenshot)
{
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
        std::string trace;
        for (const char* word : line.words)
            trace += std::string(word) + " ";
        SCOPED_TRACE(trace);
        Options options;
        std::string problem;
        ASSERT_EQ(parseOptions(line.words, options, problem), line.accepted) << problem;
        if (line.accepted) {
            EXPECT_EQ(options.bench, line.bench);
            EXPECT_EQ(options.screenshotSeconds, line.screenshotSeconds);
            EXPECT_EQ(options.screenshotFile, line.screenshotFile);
            EXPECT_EQ(options.fixedFps, line.fixedFps);
        } else {
            EXPECT_NE(problem.find(line.problemNames), std::string::npos) << problem;
        }
    }
}

TEST(HeadlessOptions, HelpListsThem)
{
    const std::string usage = usageText();
    EXPECT_NE(usage.find("--bench"), std::string::npos);
    EXPECT_NE(usage.find("--screenshot SECONDS FILE.png"), std::string::npos);
}

}  // namespace
