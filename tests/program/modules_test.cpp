// The program's modules as a user might leave them beside it: files that are
// no module and must not hold start-up, and a module of another version.
// Each is refused in one line with status 1, and nothing is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/modules/module_boundary.h"

namespace {

namespace fs = std::filesystem;

// Far longer than loading takes even in a sanitizer build: only a program
// that hangs comes near it.
constexpr auto patience = std::chrono::minutes(2);

struct Outcome {
    bool ended = false;
    int status = -1;
    std::string err;
};

// A copy of the program alone in a directory of its own, with the song and
// the mesh in the working directory beside it, so that the only module it
// finds is the one a test puts there.
class ProgramCopy {
public:
    ProgramCopy()
    {
        char name[] = "/tmp/quorvalenti-modules-XXXXXX";
        path = mkdtemp(name);
        const fs::path built = fs::path(QUORVALENTI_PROGRAM).parent_path();
        for (const char* file : {"VORNIK.IT", "vor_lek.3DS.ork"})
            fs::copy_file(built / file, path / file);
        fs::copy_file(QUORVALENTI_PROGRAM, path / "quorvalenti");
    }
    ~ProgramCopy() { fs::remove_all(path); }

    // Runs the program with only DISPLAY in its environment, without a
    // terminal; kills it when it has not ended by `patience`.
    Outcome run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "quorvalenti");
        std::vector<char*> argv;
        for (std::string& word : arguments)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // No window is ever opened: the module is refused before that.
        std::string display = "DISPLAY=:97";
        char* environment[] = {display.data(), nullptr};
        const std::string program = (path / "quorvalenti").string();
        const std::string err = (path / "stderr.txt").string();
        const std::string where = path.string();

        const pid_t child = fork();
        if (child == 0) {
            setsid();
            const int nothing = open("/dev/null", O_RDWR);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(nothing, STDIN_FILENO);
            dup2(nothing, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            if (chdir(where.c_str()) == 0)
                execve(program.c_str(), argv.data(), environment);
            _exit(127);
        }
        Outcome outcome;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!outcome.ended && std::chrono::steady_clock::now() < deadline) {
            outcome.ended = waitpid(child, &status, WNOHANG) == child;
            if (!outcome.ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!outcome.ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream file(err);
        std::ostringstream text;
        text << file.rdbuf();
        outcome.err = text.str();
        fs::remove(err);
        return outcome;
    }

    // The files beside the program besides its own, the song and the mesh.
    std::vector<std::string> made() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if (name != "quorvalenti" && name != "VORNIK.IT" && name != "vor_lek.3DS.ork")
                names.push_back(name);
        }
        return names;
    }

    fs::path path;
};

// Both modules, and how the program is run to open each.
struct ModuleUse {
    const char* file;
    std::vector<std::string> arguments;
    const char* cannot;
    const char* entry;
};

const std::vector<ModuleUse> moduleUses = {
    {"quorvalenti-video.so", {"--record", "show.mp4", "--record-seconds", "0:0.1"}, "cannot record videos: ",
     "quorvalentiVideo"},
    {"quorvalenti-window.so", {"--window"}, "cannot open a window: ", "quorvalentiWindow"},
};

void expectRefused(const ProgramCopy& copy, const ModuleUse& use, const std::string& says)
{
    const Outcome run = copy.run(use.arguments);
    ASSERT_TRUE(run.ended) << "still running after "
                           << std::chrono::duration_cast<std::chrono::seconds>(patience).count() << " s";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "quorvalenti: " + std::string(use.cannot) + (copy.path / use.file).string() + says + "\n");
}

// A FIFO named like a module would hold start-up until someone wrote to it;
// a directory is no module either. The file is refused for what
// it is, as the song and the mesh are, and never opened.
TEST(Modules, AFileThatIsNotRegularIsNoModule)
{
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    };
    const Kind kinds[] = {
        {"FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
         ": it is a FIFO, not a regular file"},
        {"directory", [](const fs::path& at) { fs::create_directory(at); }, ": it is a directory, not a file"},
    };
    const ProgramCopy copy;
    for (const ModuleUse& use : moduleUses)
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(use.file) + " as a " + kind.name);
            kind.make(copy.path / use.file);
            expectRefused(copy, use, kind.says);
            fs::remove(copy.path / use.file);
            EXPECT_EQ(copy.made(), std::vector<std::string>{});
        }
}

// A module built for another version of the boundary is refused by the
// version at the head of its table; nothing else of it is called (the test
// module aborts if it is).
TEST(Modules, AModuleOfAnotherVersionIsRefused)
{
    const std::string says = " is of module version " + std::to_string(moduleVersion + 1) + ", this program of " +
                             std::to_string(moduleVersion);
    const ProgramCopy copy;
    for (const ModuleUse& use : moduleUses) {
        SCOPED_TRACE(use.file);
        fs::copy_file(QUORVALENTI_OTHER_VERSION_MODULE, copy.path / use.file);
        expectRefused(copy, use, says);
        fs::remove(copy.path / use.file);
        EXPECT_EQ(copy.made(), std::vector<std::string>{});
    }
}

// Whole files the loader turns away, each named with the loader's reason: a
// file that is no shared library, the program itself renamed, and a module
// needing a name nothing defines; and a module without its entry.
TEST(Modules, FilesTheLoaderRefusesAndAModuleWithoutItsEntryAreRefused)
{
    struct Fault {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::function<std::string(const ModuleUse&)> says;
    };
    const Fault faults[] = {
        {"a text file",
         [](const fs::path& at) {
             std::ofstream text(at);
             for (int line = 0; line < 200; ++line)
                 text << "this is no module\n";
         },
         [](const ModuleUse&) { return std::string(": invalid ELF header"); }},
        {"the program", [](const fs::path& at) { fs::copy_file(QUORVALENTI_PROGRAM, at); },
         [](const ModuleUse&) { return std::string(": cannot dynamically load position-independent executable"); }},
        {"a module needing an undefined name", [](const fs::path& at) { fs::copy_file(QUORVALENTI_UNBOUND_MODULE, at); },
         [](const ModuleUse&) { return std::string(": undefined symbol: quorvalentiNothingDefinesThis"); }},
        {"a module without its entry", [](const fs::path& at) { fs::copy_file(QUORVALENTI_ENTRYLESS_MODULE, at); },
         [](const ModuleUse& use) { return std::string(" has no ") + use.entry; }},
    };
    const ProgramCopy copy;
    for (const ModuleUse& use : moduleUses)
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(use.file) + " as " + fault.what);
            fault.make(copy.path / use.file);
            expectRefused(copy, use, fault.says(use));
            fs::remove(copy.path / use.file);
            EXPECT_EQ(copy.made(), std::vector<std::string>{});
        }
}

// A module cut short (a copy or a download that stopped) would be mapped all
// the same and kill the program with SIGBUS where its code or tables are
// missing: it is refused for what it is, wherever it was cut.
TEST(Modules, AModuleCutShortIsRefused)
{
    const ProgramCopy copy;
    const fs::path built = fs::path(QUORVALENTI_PROGRAM).parent_path();
    for (const ModuleUse& use : moduleUses) {
        const auto whole = fs::file_size(built / use.file);
        for (const std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{40}, std::uintmax_t{64},
                                          std::uintmax_t{1000}, std::uintmax_t{3000}, std::uintmax_t{4096},
                                          std::uintmax_t{7777}, std::uintmax_t{12288}, std::uintmax_t{20000},
                                          whole / 2, whole - 100, whole - 1}) {
            SCOPED_TRACE(std::string(use.file) + " cut to " + std::to_string(size) + " bytes");
            fs::copy_file(built / use.file, copy.path / use.file);
            fs::resize_file(copy.path / use.file, size);
            const Outcome run = copy.run(use.arguments);
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.status, 1) << run.err;
            const std::string says = "quorvalenti: " + std::string(use.cannot) + (copy.path / use.file).string() +
                                     ": it is cut short: " + std::to_string(size) + " bytes, where its headers describe ";
            EXPECT_EQ(run.err.rfind(says, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            fs::remove(copy.path / use.file);
            EXPECT_EQ(copy.made(), std::vector<std::string>{});
        }
    }
}

}  // namespace
