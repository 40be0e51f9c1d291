// The whole show, headless, on the generated song and mesh: the program's
// --bench, and a --screenshot past the show's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "scenes/scene_catalogue.h"

namespace {

namespace fs = std::filesystem;

// The program, with the song and the mesh generated beside it.
const fs::path program = QUORVALENTI_PROGRAM;

struct Output {
    int status = -1;
    std::string text;
};

// A path quoted for the shell (our build paths hold no quote).
std::string quoted(const fs::path& path)
{
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

// Runs `executable` in `directory`; standard output is captured.
Output runIn(const fs::path& directory, const fs::path& executable, const std::string& arguments)
{
    std::string line = "cd ";
    line += quoted(directory);
    line += " && ";
    line += quoted(executable);
    line += ' ';
    line += arguments;
    Output output;
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.text.append(buffer, got);
    const int wait = ::pclose(pipe);
    output.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return output;
}

Output runInProgramDirectory(const std::string& arguments, const fs::path& executable = program)
{
    return runIn(program.parent_path(), executable, arguments);
}

// The word after `label` on the line that begins with it, or "".
std::string fieldAfter(const std::string& text, const std::string& label)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(label, 0) == 0) {
            std::istringstream rest(line.substr(label.size()));
            std::string word;
            rest >> word;
            return word;
        }
    return "";
}

const char* const digestLabel = "digest of the converted grids:";

// One test, as each run of the show takes a while: the bench runs every
// scene and ends at the wrap; a second bench run converts the very same
// grids.
TEST(Show, RunsEverySceneEndsAtTheWrapAndRepeatsExactly)
{
    const Output bench = runInProgramDirectory("--bench");
    ASSERT_EQ(bench.status, 0) << bench.text;
    EXPECT_EQ(bench.text.rfind("\nQuorvalenti by Hexmoira\n\nloading\n.......", 0), 0u) << bench.text;
    for (const Scene& scene : sceneCatalogue)
        EXPECT_GT(std::atol(fieldAfter(bench.text, scene.name()).c_str()), 0) << scene.name() << "\n" << bench.text;
    EXPECT_GT(std::atol(fieldAfter(bench.text, "greyRemap").c_str()), 1000);
    EXPECT_EQ(fieldAfter(bench.text, "greyRemap"), fieldAfter(bench.text, "convert1x1"));
    EXPECT_NE(bench.text.find("end: the song wrapped to order 0 after the end was armed\n"), std::string::npos)
        << bench.text;
    const std::string digest = fieldAfter(bench.text, digestLabel);
    ASSERT_EQ(digest.size(), 16u) << bench.text;

    const Output again = runInProgramDirectory("--bench");
    ASSERT_EQ(again.status, 0) << again.text;
    EXPECT_EQ(fieldAfter(again.text, digestLabel), digest);
    for (const Scene& scene : sceneCatalogue)
        EXPECT_EQ(fieldAfter(again.text, scene.name()), fieldAfter(bench.text, scene.name())) << scene.name();
}

// The show's song with its first order made a separator: the song never
// comes back to order 0, and the show ends where the player says the song
// has come round, after one pass.
TEST(Show, ASongThatNeverComesBackToOrderZeroEndsAtItsEnd)
{
    std::string pattern = (fs::temp_directory_path() / "show_test.XXXXXX").string();
    const fs::path directory = ::mkdtemp(pattern.data());
    for (const char* file : {"VORNIK.IT", "vor_lek.3DS.ork"})
        fs::copy_file(program.parent_path() / file, directory / file);
    {
        std::fstream song(directory / "VORNIK.IT", std::ios::in | std::ios::out | std::ios::binary);
        song.seekp(0xC0);
        song.put(static_cast<char>(0xFE));
    }
    const Output run = runIn(directory, program, "--bench 2>/dev/null");
    fs::remove_all(directory);
    EXPECT_EQ(run.status, 0) << run.text;
    EXPECT_NE(run.text.find("end: the song came round to its beginning, though not to order 0\n"), std::string::npos)
        << run.text;
    const std::size_t at = run.text.find(" frames, ");
    ASSERT_NE(at, std::string::npos) << run.text;
    const double seconds = std::atof(run.text.c_str() + at + 9);
    EXPECT_GT(seconds, 150.0);
    EXPECT_LT(seconds, 200.0);
}

// Without its data files a headless run stops before loading, with one line
// naming them; the sound is never started.
TEST(Show, MissingMeshEndsStartUp)
{
    std::string pattern = (fs::temp_directory_path() / "show_test.XXXXXX").string();
    const fs::path directory = ::mkdtemp(pattern.data());
    const Output run = runIn(directory, program, "--bench 2>errors");
    std::ifstream errorsFile(directory / "errors");
    const std::string errors{std::istreambuf_iterator<char>(errorsFile), {}};
    fs::remove_all(directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.text, "");
    EXPECT_NE(errors.find("vor_lek.3DS.ork"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// A screenshot asked for after the show's end: no picture, and one line
// saying where the show's last frame is, after the loading line, ended.
TEST(Show, ScreenshotAfterTheEndSaysWhereTheShowEnds)
{
    std::string pattern = (fs::temp_directory_path() / "show_test.XXXXXX").string();
    const fs::path directory = ::mkdtemp(pattern.data());
    const fs::path picture = directory / "late.png";
    const Output run = runInProgramDirectory("--screenshot 3600 " + quoted(picture) + " 2>" +
                                             quoted(directory / "errors"));
    std::ifstream errorsFile(directory / "errors");
    const std::string errors{std::istreambuf_iterator<char>(errorsFile), {}};
    EXPECT_FALSE(fs::exists(picture));
    fs::remove_all(directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.text, "\nQuorvalenti by Hexmoira\n\nloading\n.......\n\n");
    // "quorvalenti: the show's last frame is at 1NN.NNN s of song; there is none at 3600 s"
    double lastFrame = 0.0;
    char rest[64] = "";
    EXPECT_EQ(std::sscanf(errors.c_str(), "quorvalenti: the show's last frame is at %lf s of song; %63[^\n]", &lastFrame,
                          rest),
              2)
        << errors;
    EXPECT_GT(lastFrame, 100.0) << errors;
    EXPECT_LT(lastFrame, 200.0) << errors;
    EXPECT_STREQ(rest, "there is none at 3600 s") << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

}  // namespace
