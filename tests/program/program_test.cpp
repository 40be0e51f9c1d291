// The whole program on a pseudo-terminal of its own, as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/song_player.h"
#include "program/show_session.h"
#include "pseudo_terminal.h"
#include "scene_fixtures.h"
#include "text/fitted_picture.h"
#include "scaled_picture.h"
#include "sound_servers.h"
#include "x_display.h"
#include "vterm_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view loadingText = "\nQuorvalenti by Hexmoira\n\nloading\n.......";
constexpr std::string_view frameStart = "\x1b[?2026h";
constexpr int startMs = 60000;  // loading is slow in sanitizer builds
constexpr int endMs = 10000;

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A working directory with the song and the mesh, as the program finds them
// beside it in the build tree. Standard output and error can go to files there.
class ShowDirectory {
public:
    ShowDirectory()
    {
        char name[] = "/tmp/quorvalenti-show-XXXXXX";
        path = mkdtemp(name);
        const fs::path programDirectory = fs::path(QUORVALENTI_PROGRAM).parent_path();
        for (const char* file : {"VORNIK.IT", "vor_lek.3DS.ork"})
            fs::copy_file(programDirectory / file, path / file);
    }
    ~ShowDirectory() { fs::remove_all(path); }

    fs::path path;
    fs::path stdoutFile() const { return path / "stdout.txt"; }
    fs::path stderrFile() const { return path / "stderr.txt"; }
};

struct Streams {
    bool stdoutToFile = false;
    bool stderrToFile = true;  // kept apart so that anything printed there shows
    bool hangupBlocked = false;  // SIGHUP stays pending, as when it never comes
};

// Starts the program in `directory` with `pty` as its controlling terminal,
// or with no terminal at all when `pty` is null.
pid_t launch(PseudoTerminal* pty, const ShowDirectory& directory, std::vector<std::string> arguments,
             Streams streams = {})
{
    arguments.insert(arguments.begin(), "quorvalenti");
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = directory.stdoutFile(), err = directory.stderrFile();
    const std::string where = directory.path;

    const pid_t child = fork();
    if (child != 0)
        return child;
    // Only async-signal-safe calls from here to exec.
    setsid();
    int terminal = pty ? pty->terminal : open("/dev/null", O_RDWR);
    if (pty)
        ioctl(terminal, TIOCSCTTY, 0);
    const int outFd = streams.stdoutToFile || !pty ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : terminal;
    const int errFd = streams.stderrToFile || !pty ? open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : terminal;
    dup2(terminal, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (streams.hangupBlocked) {
        sigset_t hangup;
        sigemptyset(&hangup);
        sigaddset(&hangup, SIGHUP);
        sigprocmask(SIG_BLOCK, &hangup, nullptr);
    }
    if (chdir(where.c_str()) == 0)
        execv(QUORVALENTI_PROGRAM, argv.data());
    _exit(127);
}

// The program as a job-control shell runs it: in a process group of its own,
// in the foreground of a session led by a stand-in for the shell. A stop
// reaches a process group only where some shell could continue it.
struct ShellJob {
    pid_t shell;  // ends as the show does: its exit status, or 128 + the signal
    pid_t show;
};

ShellJob launchAsJob(PseudoTerminal& pty, const ShowDirectory& directory, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "quorvalenti");
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string where = directory.path;
    const std::string err = directory.stderrFile();
    int channel[2];
    if (pipe(channel) != 0)
        return {-1, -1};

    const pid_t shell = fork();
    if (shell != 0) {
        close(channel[1]);
        pid_t show = -1;
        if (read(channel[0], &show, sizeof show) != sizeof show)
            show = -1;
        close(channel[0]);
        return {shell, show};
    }
    // Only async-signal-safe calls from here to exec.
    setsid();
    ioctl(pty.terminal, TIOCSCTTY, 0);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t show = fork();
    if (show == 0) {
        setpgid(0, 0);
        sigset_t ttou, previous;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &previous);
        tcsetpgrp(pty.terminal, getpid());
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        dup2(pty.terminal, STDIN_FILENO);
        dup2(pty.terminal, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        if (chdir(where.c_str()) == 0)
            execv(QUORVALENTI_PROGRAM, argv.data());
        _exit(127);
    }
    setpgid(show, show);
    if (write(channel[1], &show, sizeof show) != sizeof show)
        _exit(126);
    int status = 0;
    while (waitpid(show, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// True once `pid` is stopped; false after `waitMs`.
bool stopsWithin(pid_t pid, int waitMs)
{
    const std::string statFile = "/proc/" + std::to_string(pid) + "/stat";
    for (int waited = 0; waited < waitMs; waited += 5) {
        const std::string stat = readFile(statFile);
        const std::size_t state = stat.rfind(')');
        if (state != std::string::npos && stat.compare(state, 3, ") T") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool stillRunning(pid_t child)
{
    int status = 0;
    return waitpid(child, &status, WNOHANG) == 0;
}

// The exit status, 128 + the signal that ended it, or -1 when it did not end in time.
int exitStatus(pid_t child, int waitMs = endMs)
{
    int status = 0;
    for (int waited = 0; waited < waitMs; waited += 5) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Whether `output` sets a colour besides the grey on black (37, 40) that
// ascii is drawn in, and the reset.
bool showsColours(std::string_view output)
{
    for (std::size_t at = output.find("\x1b["); at != std::string_view::npos; at = output.find("\x1b[", at + 2)) {
        const std::size_t end = output.find_first_not_of("0123456789;", at + 2);
        if (end == std::string_view::npos || output[end] != 'm')
            continue;
        std::istringstream parameters(std::string(output.substr(at + 2, end - at - 2)));
        for (std::string parameter; std::getline(parameters, parameter, ';');)
            if (parameter != "0" && parameter != "37" && parameter != "40")
                return true;
    }
    return false;
}

bool sameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The user's terminal is as it was before the show: same modes, main
// screen, cursor shown, auto-wrap on, the saved title taken back.
void expectTerminalGivenBack(const PseudoTerminal& pty, const termios& before, std::string_view output,
                             int columns, int rows)
{
    termios after{};
    tcgetattr(pty.terminal, &after);
    EXPECT_TRUE(sameModes(before, after));

    VtermScreen screen(columns, rows);
    screen.feed(output);
    EXPECT_FALSE(screen.alternateScreen);
    EXPECT_TRUE(screen.cursorVisible);
    screen.feed("\x1b[1;1H" + std::string(columns + 1, 'w'));
    EXPECT_EQ(screen.character(0, 1), U'w') << "auto-wrap is still off";

    const std::size_t saved = output.find("\x1b[22;0t");
    const std::size_t restored = output.rfind("\x1b[23;0t");
    ASSERT_NE(saved, std::string_view::npos);
    ASSERT_NE(restored, std::string_view::npos);
    EXPECT_GT(restored, output.rfind("\x1b]0;"));
}

// Sets or clears environment variables for the programs launched while it
// lives, and puts them back afterwards.
class Environment {
public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> changes)
    {
        for (const auto& [name, value] : changes) {
            const char* before = std::getenv(name);
            saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

class Program : public testing::Test {
protected:
    // The terminal and the locale the tests expect, whatever the machine has.
    Environment terminal{{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}};
    ShowDirectory directory;

    // Starts the show in a fresh 80x50 terminal and, once it shows a frame,
    // sends it `signal` (or types `key` when signal is 0); expects the
    // terminal given back and returns the show's exit status.
    int endTheShow(int signal, const char* key = "")
    {
        PseudoTerminal pty(80, 50);
        termios before{};
        tcgetattr(pty.terminal, &before);
        const pid_t show = launch(&pty, directory, {"--silent"});
        if (!pty.waitFor(frameStart, startMs)) {
            ADD_FAILURE() << "no frame shown";
            kill(show, SIGKILL);
            exitStatus(show);
            return -1;
        }
        if (signal)
            kill(show, signal);
        else
            pty.type(key);
        const int status = exitStatus(show);
        expectTerminalGivenBack(pty, before, pty.output(), 80, 50);
        return status;
    }
};

TEST_F(Program, EscapeEndsTheShowOtherKeysDoNot)
{
    PseudoTerminal pty(80, 50);
    termios before{};
    tcgetattr(pty.terminal, &before);
    const pid_t show = launch(&pty, directory, {"--silent", "--fps", "30"});
    ASSERT_TRUE(pty.waitFor(frameStart, startMs));

    pty.type("\x1b[A\x1bOPq \r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(stillRunning(show));
    pty.type("\x1b");
    EXPECT_EQ(exitStatus(show), 0);

    // The loading text went to the terminal (with its newlines made CR LF),
    // nothing after it but the show.
    const std::string output = pty.output();
    EXPECT_TRUE(output.starts_with("\r\nQuorvalenti by Hexmoira\r\n\r\nloading\r\n.......\x1b[")) << output.substr(0, 80);
    EXPECT_EQ(readFile(directory.stderrFile()), "");
    expectTerminalGivenBack(pty, before, output, 80, 50);
}

TEST_F(Program, QuitSignalsEndTheShowWithStatusOne)
{
    const struct {
        const char* what;
        int signal;    // sent to the program, or 0 to type Ctrl-C
    } cases[] = {
        {"Ctrl-C", 0},
        {"SIGTERM", SIGTERM},
        {"SIGHUP", SIGHUP},
    };
    for (const auto& quit : cases) {
        SCOPED_TRACE(quit.what);
        EXPECT_EQ(endTheShow(quit.signal, "\x03"), 1);
    }
}

// A quit while loading leaves the screen as it was, only the line of dots
// ended, and the terminal's modes (echo, canonical input) as they were.
TEST_F(Program, QuitWhileLoadingLeavesTheScreenAndTheModesAlone)
{
    const struct {
        const char* what;
        int signal;  // sent to the program, or 0 to type Ctrl-C
        int status;
    } cases[] = {
        {"Ctrl-C", 0, 1},
        {"SIGTERM", SIGTERM, 1},
        {"SIGPIPE", SIGPIPE, 128 + SIGPIPE},
        {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.what);
        PseudoTerminal pty(80, 50);
        termios before{};
        tcgetattr(pty.terminal, &before);
        const pid_t show = launch(&pty, directory, {"--silent"});
        ASSERT_TRUE(pty.waitFor("loading", startMs));
        if (ending.signal)
            kill(show, ending.signal);
        else
            pty.type("\x03");
        EXPECT_EQ(exitStatus(show), ending.status);
        const std::string output = pty.output();
        // The line of dots is ended for the shell's prompt.
        EXPECT_TRUE(output.starts_with("\r\nQuorvalenti by Hexmoira\r\n\r\nloading\r\n")) << output;
        EXPECT_TRUE(output.ends_with("\r\n")) << output;
        EXPECT_EQ(output.find("\x1b"), std::string::npos) << output;
        termios after{};
        tcgetattr(pty.terminal, &after);
        EXPECT_TRUE(sameModes(before, after));
    }
}

// Every signal whose default action ends the process gives the terminal back
// first, then ends it by that same signal.
TEST_F(Program, EndingSignalsGiveTheTerminalBackAndEndByTheSameSignal)
{
    const struct {
        const char* what;
        int signal;
    } cases[] = {
        {"SIGPIPE", SIGPIPE},     {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
        {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGTRAP", SIGTRAP},     {"SIGXCPU", SIGXCPU},
        {"SIGXFSZ", SIGXFSZ},     {"SIGSYS", SIGSYS},       {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},
        {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},   {"SIGRTMAX", SIGRTMAX},   {"SIGBUS", SIGBUS},
    };
    for (const auto& death : cases) {
        SCOPED_TRACE(death.what);
        EXPECT_EQ(endTheShow(death.signal), 128 + death.signal);
    }
}

// A shell's Ctrl-Z stops the show only through kill -TSTP (the show reads
// the key itself). Stopped, the terminal is the shell's; continued, the show
// takes it over again, draws it whole and answers its keys.
TEST_F(Program, StopGivesTheTerminalBackAndContinueTakesItAgain)
{
    PseudoTerminal pty(80, 50);
    termios before{};
    tcgetattr(pty.terminal, &before);
    const ShellJob job = launchAsJob(pty, directory, {"--silent"});
    ASSERT_GT(job.show, 0);
    ASSERT_TRUE(pty.waitFor(frameStart, startMs));

    kill(job.show, SIGTSTP);
    if (!stopsWithin(job.show, endMs)) {
        kill(job.show, SIGKILL);
        FAIL() << "not stopped";
    }
    const std::string stopped = pty.output();
    termios whileStopped{};
    tcgetattr(pty.terminal, &whileStopped);
    EXPECT_TRUE(sameModes(before, whileStopped));
    VtermScreen screen(80, 50);
    screen.feed(stopped);
    EXPECT_FALSE(screen.alternateScreen);
    EXPECT_TRUE(screen.cursorVisible);

    // fg
    kill(job.show, SIGCONT);
    ASSERT_TRUE(pty.waitFor("\x1b[2J", endMs)) << "no whole redraw";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    termios running{};
    tcgetattr(pty.terminal, &running);
    EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
    pty.type("\x1b");
    const int status = exitStatus(job.shell);
    EXPECT_EQ(status, 0);
    if (status == -1)
        kill(job.show, SIGKILL);
    const std::string output = pty.output();
    screen.feed(output);
    EXPECT_FALSE(screen.alternateScreen);
    expectTerminalGivenBack(pty, before, stopped + output, 80, 50);
}

// The terminal goes away and no SIGHUP comes (it stays blocked here): the
// first failed write ends the show, with status 1 and one line.
TEST_F(Program, TerminalGoneEndsTheShow)
{
    PseudoTerminal pty(80, 50);
    const pid_t show = launch(&pty, directory, {"--silent"}, {.hangupBlocked = true});
    ASSERT_TRUE(pty.waitFor(frameStart, startMs));
    pty.hangUp();
    EXPECT_EQ(exitStatus(show), 1);
    const std::string message = readFile(directory.stderrFile());
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

// A terminal that reads nothing (flow control, a frozen emulator) keeps the
// show waiting to write; signals and Escape still end it, and the terminal
// is given back whenever it reads again.
TEST_F(Program, AFrozenTerminalStillHearsSignalsAndKeys)
{
    const struct {
        const char* what;
        int signal;  // or 0 to type Escape
        int status;
    } cases[] = {
        {"SIGTERM", SIGTERM, 1},
        {"SIGINT", SIGINT, 1},
        {"SIGHUP", SIGHUP, 1},
        {"Escape", 0, 0},
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.what);
        PseudoTerminal pty(80, 50);
        termios before{};
        tcgetattr(pty.terminal, &before);
        const pid_t show = launch(&pty, directory, {"--silent"});
        ASSERT_TRUE(pty.waitFor(frameStart, startMs));
        pty.freeze();
        // Long enough for the kernel's buffer to fill and the show to wait.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (ending.signal)
            kill(show, ending.signal);
        else
            pty.type("\x1b");
        EXPECT_EQ(exitStatus(show), ending.status);
        pty.thaw();
        expectTerminalGivenBack(pty, before, pty.output(), 80, 50);
    }
}

// Keys typed while loading are not echoed (an Escape would show as ^[ on
// the loading line) and still reach the show; after it, the shell's prompt
// begins a line of its own.
TEST_F(Program, KeysTypedWhileLoadingAreUnseenAndThePromptGetsAFreshLine)
{
    PseudoTerminal pty(80, 50);
    const pid_t show = launch(&pty, directory, {"--silent"});
    ASSERT_TRUE(pty.waitFor("loading", startMs));
    pty.type("x\x1b");
    EXPECT_EQ(exitStatus(show, startMs), 0);
    const std::string output = pty.output();
    EXPECT_NE(output.find(frameStart), std::string::npos);
    EXPECT_EQ(output.find("^["), std::string::npos) << output.substr(0, 120);
    const std::size_t dots = output.find("loading\r\n") + 9;
    EXPECT_EQ(output.substr(dots, output.find("\x1b") - dots).find('x'), std::string::npos) << output.substr(0, 120);
    EXPECT_TRUE(output.ends_with("\x1b[23;0t\r\n")) << output.substr(output.size() - std::min<std::size_t>(output.size(), 40));
}

// Odd song and mesh files end start-up with one line naming the file, and
// status 1, before the terminal is taken: never a hang, a crash or a blank
// scene.
TEST_F(Program, OddDataFilesEndStartUpWithOneLine)
{
    const struct {
        const char* what;
        const char* file;
        void (*make)(const fs::path& path);
        const char* reason;
    } cases[] = {
        {"song as a directory", "VORNIK.IT", [](const fs::path& p) { fs::create_directory(p); }, "directory"},
        {"song as a FIFO nobody writes", "VORNIK.IT", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, "FIFO"},
        {"song as /dev/zero", "VORNIK.IT", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device"},
        {"song cut short", "VORNIK.IT", [](const fs::path& p) { fs::resize_file(p, 1000); }, "cut short"},
        // Its header tables whole, most of its samples' data lost.
        {"song with its samples cut short", "VORNIK.IT", [](const fs::path& p) { fs::resize_file(p, 300000); },
         "cut short"},
        {"mesh as a directory", "vor_lek.3DS.ork", [](const fs::path& p) { fs::create_directory(p); }, "directory"},
        {"mesh of nothing", "vor_lek.3DS.ork", [](const fs::path& p) { std::ofstream(p) << "-5\n-3\n"; },
         "no triangle"},
        {"mesh of no objects", "vor_lek.3DS.ork", [](const fs::path& p) { std::ofstream(p) << "0\n0\n"; },
         "vor_lek.3DS.ork: no triangle to draw (none whose corners are off one line)\n"},
        {"mesh of a material only", "vor_lek.3DS.ork",
         [](const fs::path& p) { std::ofstream(p) << "0\n1\n1 a\n1\n2\n3\na.pcx\n"; },
         "vor_lek.3DS.ork: no triangle to draw (none whose corners are off one line)\n"},
        {"mesh of one triangle on a line", "vor_lek.3DS.ork",
         [](const fs::path& p) { std::ofstream(p) << "1\n0\n3\n0\n0\n0\n1\n2\n3\n2\n4\n6\n1\n0\n1\n2\n"; },
         "vor_lek.3DS.ork: no triangle to draw (none whose corners are off one line)\n"},
    };
    for (const auto& odd : cases) {
        SCOPED_TRACE(odd.what);
        const ShowDirectory oddDirectory;
        const fs::path file = oddDirectory.path / odd.file;
        if (!std::string_view(odd.what).ends_with("short"))
            fs::remove(file);
        odd.make(file);
        PseudoTerminal pty(80, 50);
        const pid_t show = launch(&pty, oddDirectory, {"--silent"});
        EXPECT_EQ(exitStatus(show, startMs), 1);
        const std::string message = readFile(oddDirectory.stderrFile());
        EXPECT_NE(message.find(odd.file), std::string::npos) << message;
        EXPECT_NE(message.find(odd.reason), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(pty.output().find("\x1b[?1049h"), std::string::npos);
    }
}

// Started from a folder without the data files: one line names each one
// missing and every place looked in, before anything is loaded.
TEST_F(Program, StartedFromTheWrongFolderNamesWhatIsMissingAndWhere)
{
    const struct {
        std::vector<std::string> removed;
        const char* missing;
    } cases[] = {
        {{"VORNIK.IT", "vor_lek.3DS.ork"}, "VORNIK.IT and vor_lek.3DS.ork"},
        {{"vor_lek.3DS.ork"}, "vor_lek.3DS.ork"},
    };
    for (const auto& folder : cases) {
        SCOPED_TRACE(folder.missing);
        const ShowDirectory elsewhere;
        for (const std::string& name : folder.removed)
            fs::remove(elsewhere.path / name);
        PseudoTerminal pty(80, 50);
        const pid_t show = launch(&pty, elsewhere, {"--silent"});
        EXPECT_EQ(exitStatus(show, startMs), 1);
        EXPECT_EQ(readFile(elsewhere.stderrFile()), "quorvalenti: cannot find " + std::string(folder.missing) +
                                                        ": looked in the working directory (" +
                                                        fs::canonical(elsewhere.path).string() +
                                                        ") and " QUORVALENTI_DATA_DIR "\n");
        EXPECT_EQ(pty.output().find("loading"), std::string::npos);
    }
}

TEST_F(Program, DeadlySignalsStillGiveTheTerminalBack)
{
    const struct {
        const char* what;
        int signal;  // sent to the program, or 0 to type Ctrl-\\ (quit with a core dump)
    } cases[] = {
        {"a crash", SIGSEGV},
        {"an abort", SIGABRT},
        {"Ctrl-\\", 0},
    };
    for (const auto& death : cases) {
        SCOPED_TRACE(death.what);
        const int status = endTheShow(death.signal, "\x1c");
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1) << "still running";
    }
}

TEST_F(Program, RedirectedStandardOutputHoldsOnlyTheLoadingText)
{
    PseudoTerminal pty(80, 50);
    const pid_t show = launch(&pty, directory, {"--silent"}, {.stdoutToFile = true});
    ASSERT_TRUE(pty.waitFor(frameStart, startMs));
    pty.type("\x1b");
    EXPECT_EQ(exitStatus(show), 0);
    EXPECT_EQ(readFile(directory.stdoutFile()), loadingText);
    EXPECT_EQ(pty.output().find("Quorvalenti by"), std::string::npos);
}

// A dumb terminal is refused before loading; a locale that is not UTF-8 is
// named in one line, and the show goes on (in "ascii" nothing is said).
TEST_F(Program, TerminalTypeAndLocaleAreHeeded)
{
    const struct {
        const char* what;
        const char* term;
        const char* locale;
        int status;
        const char* says;  // or "" for nothing
        const char* noColour = nullptr;  // NO_COLOR, unset when null
        const char* mode = "";            // "ascii", "colour" or none
        bool colours = true;              // the show comes in colours
    } cases[] = {
        {"dumb", "dumb", "C.UTF-8", 1, "TERM=dumb"},
        {"TERM unset", nullptr, "C.UTF-8", 0, ""},
        {"C locale", "xterm", "C", 0, "not UTF-8"},
        {"C locale, ascii", "xterm", "C", 0, "", nullptr, "ascii", false},
        // Colourless, unless colour is asked for.
        {"NO_COLOR", "xterm-256color", "C.UTF-8", 0, "NO_COLOR is set: the show plays in ascii", "1", "", false},
        {"NO_COLOR empty", "xterm-256color", "C.UTF-8", 0, "", "", ""},
        {"NO_COLOR, ascii", "xterm-256color", "C.UTF-8", 0, "", "1", "ascii", false},
        {"NO_COLOR, colour", "xterm-256color", "C.UTF-8", 0, "", "1", "colour"},
        {"monochrome", "xterm-mono", "C.UTF-8", 0, "(TERM=xterm-mono) shows no colours", nullptr, "", false},
        {"vt100", "vt100", "C.UTF-8", 0, "(TERM=vt100) shows no colours", nullptr, "", false},
        {"vt100, colour", "vt100", "C.UTF-8", 0, "", nullptr, "colour"},
        {"NO_COLOR, dumb", "dumb", "C.UTF-8", 1, "TERM=dumb", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Environment environment{{"TERM", c.term}, {"LC_ALL", c.locale}, {"NO_COLOR", c.noColour}};
        PseudoTerminal pty(80, 50);
        termios before{};
        tcgetattr(pty.terminal, &before);
        // Held at a moment full of colours, reached at once.
        std::vector<std::string> arguments = {"--fixed-fps", "60", "--fps", "0", "--hold-after-frames", "151"};
        if (*c.mode)
            arguments.push_back(c.mode);
        const pid_t show = launch(&pty, directory, arguments);
        if (c.status == 0) {
            ASSERT_TRUE(pty.waitFor(frameStart, startMs));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            pty.type("\x1b");
        }
        EXPECT_EQ(exitStatus(show), c.status);
        const std::string output = pty.output();
        std::string message = readFile(directory.stderrFile());
        if (message.starts_with('\n'))
            message.erase(0, 1);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), *c.says ? 1 : 0) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        if (c.status == 0) {
            expectTerminalGivenBack(pty, before, output, 80, 50);
            EXPECT_EQ(showsColours(output), c.colours);
        } else {
            EXPECT_EQ(output.find("loading"), std::string::npos) << "refused after loading";
        }
    }
}

TEST_F(Program, SmallTerminalIsReportedOnceThenFitted)
{
    // Colour in half blocks; ascii in ASCII alone, escape sequences included.
    for (const bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "colour");
        PseudoTerminal pty(80, 24);
        termios before{};
        tcgetattr(pty.terminal, &before);
        std::vector<std::string> arguments = {"--silent"};
        if (ascii)
            arguments.push_back("ascii");
        const pid_t show = launch(&pty, directory, arguments);
        ASSERT_TRUE(pty.waitFor(frameStart, startMs));
        ASSERT_TRUE(pty.waitFor("\x1b[?2026l", startMs));
        const std::string shown = pty.output();
        const std::string frames = shown.substr(shown.find(frameStart));
        if (ascii)
            EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](char c) { return (c & 0x80) == 0; }));
        else
            EXPECT_NE(frames.find("\u2580"), std::string::npos);
        pty.type("\x1b");
        EXPECT_EQ(exitStatus(show), 0);
        std::string message = readFile(directory.stderrFile());
        // A newline first ends the line of dots on the terminal.
        if (message.starts_with('\n'))
            message.erase(0, 1);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("80x24"), std::string::npos) << message;
        EXPECT_NE(message.find("80x50"), std::string::npos) << message;
        expectTerminalGivenBack(pty, before, shown + pty.output(), 80, 24);
    }
}

// The frame the show draws after `frames` steps of 1/60 s, worked out in
// this process from the song and mesh in `directory`.
FrameBuffer drawnAfter(long frames, const fs::path& directory)
{
    loadShowOnce();
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const SoundStart sound = startSound({.fixedFps = 60});
    fs::current_path(previous);
    EXPECT_TRUE(sound) << sound.problem;
    startPlayback();
    for (long frame = 0; frame < frames; ++frame)
        stepShow(CellMode::colour, nullptr);
    shutdownSound();
    return drawnFrame();
}

TEST_F(Program, FittedPictureIsTheFrameAveragedIntoHalfBlocks)
{
    constexpr long heldFrames = 151;
    const FrameBuffer frame = drawnAfter(heldFrames, directory.path);
    const PictureSize size = fittedPictureSize(80, 25, 1, 2);
    FrameResampler resampler;
    resampler.setSize(size.columns, 2 * size.rows);
    std::vector<std::uint32_t> samples(static_cast<std::size_t>(size.columns * 2 * size.rows));
    resampler.resampleColour(frame, samples);

    const Environment colours{{"COLORTERM", "truecolor"}};
    PseudoTerminal pty(80, 25);
    const pid_t show =
        launch(&pty, directory, {"--silent", "--fixed-fps", "60", "--fps", "0", "--hold-after-frames", "151"});
    ASSERT_TRUE(pty.waitFor(frameStart, startMs));
    // Held: the frames stop changing, and the still picture is drawn exact.
    VtermScreen screen(80, 25);
    std::string all;
    for (int quiet = 0; quiet < 3;) {
        const std::string more = pty.output();
        all += more;
        quiet = more.find(frameStart) == std::string::npos ? quiet + 1 : 0;
    }
    screen.feed(all);
    const int left = (80 - size.columns) / 2, top = (25 - size.rows) / 2;
    int wrong = 0;
    for (int y = 0; y < size.rows; ++y)
        for (int x = 0; x < size.columns; ++x) {
            const VtermScreen::Halves want = {
                static_cast<long>(samples[static_cast<std::size_t>(2 * y * size.columns + x)]),
                static_cast<long>(samples[static_cast<std::size_t>((2 * y + 1) * size.columns + x)])};
            if (!(screen.halves(left + x, top + y) == want) && wrong++ < 5)
                ADD_FAILURE() << "cell " << x << "," << y << " shows " << std::hex << screen.halves(left + x, top + y).upper
                              << "/" << screen.halves(left + x, top + y).lower << " for " << want.upper << "/"
                              << want.lower;
        }
    EXPECT_EQ(wrong, 0);
    pty.type("\x1b");
    EXPECT_EQ(exitStatus(show), 0);
}

TEST_F(Program, WithoutASurfaceNothingRuns)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* display;  // DISPLAY, or nullptr for none
        const char* stderrHas;
        bool loads;           // the surface is found missing only after loading
    } cases[] = {
        {"no terminal, no display", {"--silent"}, nullptr, "needs a terminal", false},
        {"--terminal without one", {"--silent", "--terminal"}, ":0", "needs a terminal", false},
        {"--window without a display", {"--silent", "--window"}, nullptr, "DISPLAY", false},
        {"--window on a display that is not there", {"--silent", "--window"}, ":4093", "cannot open a window", true},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line.what);
        const Environment environment{{"DISPLAY", line.display}, {"WAYLAND_DISPLAY", nullptr}};
        const pid_t show = launch(nullptr, directory, line.arguments);
        EXPECT_EQ(exitStatus(show, startMs), 1);
        EXPECT_EQ(readFile(directory.stdoutFile()), line.loads ? loadingText : "");
        std::string message = readFile(directory.stderrFile());
        EXPECT_NE(message.find(line.stderrHas), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(Program, OptionsAreCheckedBeforeAnythingElse)
{
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* stdoutStarts;
        const char* stderrHas;
    } cases[] = {
        {{"--help"}, 0, "usage: quorvalenti", ""},
        {{"ascii", "--help"}, 0, "usage: quorvalenti", ""},
        {{"--version"}, 0, "quorvalenti " QUORVALENTI_VERSION "\n", ""},
        {{"--frames"}, 1, "", "--frames"},
        {{"--fps", "fast"}, 1, "", "fast"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line.arguments.front());
        // No terminal: a run that went past the options would end with the
        // terminal message instead.
        const pid_t run = launch(nullptr, directory, line.arguments);
        EXPECT_EQ(exitStatus(run), line.status);
        const std::string printed = readFile(directory.stdoutFile());
        if (*line.stdoutStarts)
            EXPECT_TRUE(printed.starts_with(line.stdoutStarts)) << printed;
        else
            EXPECT_EQ(printed, "");
        const std::string message = readFile(directory.stderrFile());
        EXPECT_NE(message.find(line.stderrHas), std::string::npos) << message;
        EXPECT_EQ(message.find("terminal"), std::string::npos) << message;
    }
}

// A way the user ends the show, and the exit status it gives.
struct Ending {
    const char* what;
    int signal;       // sent to the show, or 0 to type `key`
    const char* key;
    int status;
};
constexpr Ending sigterm{"SIGTERM", SIGTERM, "", 1};
constexpr Ending ctrlC{"Ctrl-C", 0, "\x03", 1};
constexpr Ending escape{"Escape", 0, "\x1b", 0};

void endBy(const Ending& ending, pid_t show, PseudoTerminal& pty)
{
    if (ending.signal)
        kill(show, ending.signal);
    else
        pty.type(ending.key);
}

// A sound server that freezes mid-show holds neither the show nor its end:
// keys and signals end it as ever.
TEST_F(Program, AFrozenSoundServerNeverHoldsTheEnd)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.ready()) << server.problem();
    const Environment environment{{"PULSE_SERVER", server.address().c_str()}, {"SDL_AUDIODRIVER", nullptr}};
    for (const Ending& ending : {sigterm, ctrlC, escape}) {
        SCOPED_TRACE(ending.what);
        PseudoTerminal pty(80, 50);
        const pid_t show = launch(&pty, directory, {});
        ASSERT_TRUE(pty.waitFor(frameStart, startMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        server.freeze();
        // Past the moment the show stops waiting for the server.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        endBy(ending, show, pty);
        EXPECT_EQ(exitStatus(show), ending.status);
        EXPECT_EQ(readFile(directory.stderrFile()), "");
        server.thaw();
    }
}

// A sound server that never answers is given up after a short while, in one
// line naming it; a quit while the show waits for it ends the show at once.
TEST_F(Program, ASoundServerThatNeverAnswersIsNamedAndAQuitEndsTheWait)
{
    const MuteSocket server;
    ASSERT_TRUE(server.ready());
    const Environment environment{{"PULSE_SERVER", server.address().c_str()}, {"SDL_AUDIODRIVER", nullptr}};
    {
        PseudoTerminal pty(80, 50);
        const pid_t show = launch(&pty, directory, {});
        ASSERT_TRUE(pty.waitFor(frameStart, startMs));
        pty.type("\x1b");
        EXPECT_EQ(exitStatus(show), 0);
        EXPECT_EQ(readFile(directory.stderrFile()), "quorvalenti: no sound card (the sound server " + server.address() +
                                                        " did not answer within 2 s); the song plays silently\n");
    }
    for (const Ending& ending : {sigterm, escape}) {
        SCOPED_TRACE(ending.what);
        PseudoTerminal pty(80, 50);
        const auto started = std::chrono::steady_clock::now();
        const pid_t show = launch(&pty, directory, {});
        ASSERT_TRUE(pty.waitFor(".......", startMs));  // the scenes are loaded
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(1500)) {
            // Loading took longer than the wait (a sanitizer build): there
            // is no wait left to cut short.
            kill(show, SIGKILL);
            exitStatus(show);
            continue;
        }
        endBy(ending, show, pty);
        // Before the server is given up: no line about it, no frame.
        EXPECT_EQ(exitStatus(show, 1500), ending.status);
        EXPECT_EQ(readFile(directory.stderrFile()), "");
        EXPECT_EQ(pty.output().find(frameStart), std::string::npos);
    }
}

// The show in a window on a real X server. By whole factors, the screen is
// small enough that the picture is shown at its own size, so the window can
// be compared with the screenshot of the same moment pixel for pixel; filled,
// on screens of the common sizes, every pixel is checked against it.
class Window : public Program {
protected:
    static constexpr int screenWidth = 800;
    static constexpr int screenHeight = 700;
    // Song seconds at 60 frames a second: frame 150 from 0 is the 151st shown.
    static constexpr const char* momentSeconds = "2.5";
    static constexpr const char* heldFrames = "151";

    static void SetUpTestSuite() { display = new XDisplay(screenWidth, screenHeight); }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }
    void SetUp() override
    {
        if (!display->installed())
            GTEST_SKIP() << display->problem();
        ASSERT_TRUE(display->ready()) << display->problem();
    }

    // The console at the moment, as --screenshot writes it: 0xRRGGBB, row-major.
    std::vector<std::uint32_t> screenshot(bool ascii)
    {
        std::vector<std::string> arguments = {"--fixed-fps", "60", "--screenshot", momentSeconds, "moment.png"};
        if (ascii)
            arguments.push_back("ascii");
        const pid_t run = launch(nullptr, directory, arguments);
        EXPECT_EQ(exitStatus(run, startMs), 0);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string file = directory.path / "moment.png";
        std::vector<std::uint32_t> pixels;
        if (png_image_begin_read_from_file(&image, file.c_str()) == 0)
            return pixels;
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0 || image.width != 640 ||
            image.height != 600)
            return pixels;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
        return pixels;
    }

    // The show in a window on `screen`, held at the moment, its picture
    // scaled by whole factors unless `scaleMode` says otherwise (nullptr:
    // as the program chooses); the window, or 0.
    unsigned long openHeld(bool ascii, XDisplay& screen = *display, const char* scaleMode = "whole")
    {
        const Environment environment{{"DISPLAY", screen.name().c_str()}, {"WAYLAND_DISPLAY", nullptr}};
        std::vector<std::string> arguments = {"--window", "--fixed-fps", "60", "--fps", "0",
                                              "--hold-after-frames", heldFrames};
        if (ascii)
            arguments.push_back("ascii");
        if (scaleMode != nullptr)
            arguments.insert(arguments.end(), {"--scale-mode", scaleMode});
        show = launch(nullptr, directory, arguments);
        return screen.waitForWindow("Quorvalenti - Alt+Enter please", startMs);
    }

    // True once the window shows `picture` centred at its own size on black;
    // false when it has not after `waitMs`.
    bool showsPicture(unsigned long window, const std::vector<std::uint32_t>& picture, int waitMs)
    {
        for (int waited = 0; waited < waitMs; waited += 50) {
            int width = 0, height = 0;
            const std::vector<std::uint32_t> pixels = display->capture(window, width, height);
            const int left = (width - 640) / 2, top = (height - 600) / 2;
            bool same = !pixels.empty() && left >= 0 && top >= 0;
            for (int y = 0; same && y < height; ++y)
                for (int x = 0; same && x < width; ++x) {
                    const bool inside = x >= left && x < left + 640 && y >= top && y < top + 600;
                    same = pixels[y * width + x] == (inside ? picture[(y - top) * 640 + (x - left)] : 0u);
                }
            if (same)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void typeKeys(const char* keys, XDisplay& screen = *display)
    {
        const std::string command = "DISPLAY=" + screen.name() + " xdotool key " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static XDisplay* display;
    pid_t show = -1;
};

XDisplay* Window::display = nullptr;

TEST_F(Window, OpensMaximisedAndShowsWhatTheScreenshotShows)
{
    for (const bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "colour");
        const std::vector<std::uint32_t> picture = screenshot(ascii);
        ASSERT_EQ(picture.size(), 640u * 600u);
        const unsigned long window = openHeld(ascii);
        ASSERT_NE(window, 0u) << "no window";
        EXPECT_TRUE(display->maximised(window));
        const WindowGeometry where = display->geometry(window);
        EXPECT_EQ(where.width, screenWidth);
        EXPECT_TRUE(showsPicture(window, picture, endMs));
        typeKeys("Escape");
        EXPECT_EQ(exitStatus(show), 0);
        EXPECT_EQ(readFile(directory.stderrFile()), "");
    }
}

TEST_F(Window, AltEnterCoversTheScreenAndGivesItBack)
{
    const std::vector<std::uint32_t> picture = screenshot(false);
    const unsigned long window = openHeld(false);
    ASSERT_NE(window, 0u) << "no window";
    ASSERT_TRUE(showsPicture(window, picture, endMs));
    const WindowGeometry maximised = display->geometry(window);
    const WindowGeometry fullScreen{0, 0, screenWidth, screenHeight};
    ASSERT_NE(maximised, fullScreen) << "the window manager leaves no room for a title";

    for (const WindowGeometry& expected : {fullScreen, maximised, fullScreen, maximised}) {
        typeKeys("alt+Return");
        WindowGeometry now;
        for (int waited = 0; waited < endMs && (now = display->geometry(window)) != expected; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(now, expected) << "at " << now.x << "," << now.y << " " << now.width << "x" << now.height;
        // Centred on black at its own size, whatever the window's size.
        EXPECT_TRUE(showsPicture(window, picture, endMs));
    }
    EXPECT_TRUE(stillRunning(show));
    typeKeys("Escape");
    EXPECT_EQ(exitStatus(show), 0);
}

// Full screen on the common screens, as the program chooses by default:
// whole factors would fill 56 %, 59 % and 83 % of the height.
TEST_F(Window, FullScreenFillsTheHeightWithSharpEdges)
{
    const std::vector<std::uint32_t> picture = screenshot(false);
    ASSERT_EQ(picture.size(), 640u * 600u);
    const struct {
        int width;
        int height;
        int pictureWidth;
    } screens[] = {{1920, 1080, 1152}, {1280, 1024, 1092}, {3840, 2160, 2304}};
    for (const auto& size : screens) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        XDisplay screen(size.width, size.height);
        ASSERT_TRUE(screen.ready()) << screen.problem();
        const unsigned long window = openHeld(false, screen, nullptr);
        ASSERT_NE(window, 0u) << "no window";
        typeKeys("alt+Return", screen);
        const WindowGeometry fullScreen{0, 0, size.width, size.height};
        std::string fault = "the window never covered the screen";
        for (int waited = 0; waited < endMs && !fault.empty(); waited += 50) {
            if (screen.geometry(window) == fullScreen) {
                int width = 0, height = 0;
                const std::vector<std::uint32_t> pixels = screen.capture(window, width, height);
                fault = scaledPictureFault(pixels, width, height, picture, (size.width - size.pictureWidth) / 2, 0,
                                           size.pictureWidth, size.height);
            }
            if (!fault.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(fault, "");
        typeKeys("Escape", screen);
        EXPECT_EQ(exitStatus(show), 0);
    }
}

TEST_F(Window, ClosingTheWindowQuitsWithStatusOne)
{
    const unsigned long window = openHeld(false);
    ASSERT_NE(window, 0u) << "no window";
    typeKeys("a space Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(stillRunning(show)) << "a key other than Escape ended the show";
    display->askToClose(window);
    EXPECT_EQ(exitStatus(show), 1);
    EXPECT_EQ(readFile(directory.stderrFile()), "");
}

// A window destroyed under the show by another client ends it with one
// line of its own, not Xlib's report.
TEST_F(Window, DestroyedWindowEndsTheShowWithOneLine)
{
    const unsigned long window = openHeld(false);
    ASSERT_NE(window, 0u) << "no window";
    display->destroy(window);
    EXPECT_EQ(exitStatus(show), 1);
    const std::string errors = readFile(directory.stderrFile());
    EXPECT_EQ(errors, "quorvalenti: the window was destroyed\n");
}

// A display that stops answering holds every call to it; a quit signal
// still ends the show, a second later.
TEST_F(Window, AFrozenDisplayStillHearsQuitSignals)
{
    ASSERT_NE(openHeld(false), 0u) << "no window";
    display->freeze();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(show, SIGTERM);
    const int status = exitStatus(show);
    display->thaw();
    EXPECT_EQ(status, 1);
    const std::string errors = readFile(directory.stderrFile());
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(Window, QuitSignalsEndTheShowWithStatusOne)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_NE(openHeld(false), 0u) << "no window";
        kill(show, signal);
        EXPECT_EQ(exitStatus(show), 1);
        EXPECT_EQ(display->waitForWindow("Quorvalenti - Alt+Enter please", 0), 0u);
    }
}

}  // namespace
