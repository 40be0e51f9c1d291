#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal_encoder.h"

namespace {

constexpr std::string_view setupTitle = "Zarnapoffle";
constexpr std::string_view showTitle = "Quorvalenti - Alt+Enter please";

// Save the user's titles on the terminal's title stack, switch to the
// alternate screen, auto-wrap off, cursor hidden.
constexpr std::string_view takeOver = "\x1b[22;0t\x1b[?1049h\x1b[?7l\x1b[?25l";
// End a synchronized update a crash may have left open, default colours,
// auto-wrap on, cursor shown, main screen, the user's titles back.
constexpr char giveBack[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";

// Signals after which the process dies: the terminal is given back first.
constexpr std::array fatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

int terminalFd = -1;
std::optional<TerminalEncoder> encoder;

// Read by the signal handlers, hence plain values written before they are armed.
volatile std::sig_atomic_t takenOver = 0;
volatile std::sig_atomic_t resized = 0;
int takenOverFd = -1;
bool haveModes = false;
termios userModes;
std::array<struct sigaction, fatalSignals.size()> previousActions;

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (!(written < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

// Only async-signal-safe calls: this also runs from the fatal signal handler.
void giveTerminalBack()
{
    if (!takenOver)
        return;
    takenOver = 0;
    writeAll(takenOverFd, giveBack, sizeof giveBack - 1);
    // Keys still unread belong to the show, not to the shell. No waiting for
    // the output to drain: the modes change nothing about bytes already sent.
    if (haveModes) {
        tcflush(takenOverFd, TCIFLUSH);
        tcsetattr(takenOverFd, TCSANOW, &userModes);
    }
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    giveTerminalBack();
    for (std::size_t i = 0; i < fatalSignals.size(); ++i)
        if (fatalSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    // A fault happens again when the handler returns, now reaching the
    // previous handler; a signal that was sent, by a process, abort() or the
    // terminal's quit key, must be sent again.
    const bool fault = signal != SIGQUIT && signal != SIGABRT && info->si_code > 0;
    if (!fault)
        raise(signal);
}

void onResize(int)
{
    resized = 1;
}

void armSignals()
{
    static bool armed = false;
    if (armed)
        return;
    armed = true;

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    for (std::size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);

    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);

    // Whoever calls exit() leaves a usable terminal too.
    std::atexit(restoreConsole);
}

// A terminal that cannot tell its size is taken to fit the grid exactly.
void terminalSize(int& columns, int& rows)
{
    winsize size{};
    if (ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        columns = frameColumns;
        rows = frameRows;
    }
}

void setTitle(std::string_view title)
{
    std::string text = "\x1b]0;";
    text += title;
    text += '\a';
    writeAll(terminalFd, text.data(), text.size());
}

// Letters a window of another program is unlikely to carry in its title.
std::string randomTitle()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::srand(static_cast<unsigned>(now.tv_sec * 1000 + now.tv_nsec / 1000000));
    std::string title(80, ' ');
    for (char& letter : title)
        letter = static_cast<char>((std::rand() & 0x31) + 65);
    return title;
}

}  // namespace

bool openConsole()
{
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    attachConsole(fd);
    return true;
}

void attachConsole(int fd)
{
    terminalFd = fd;
    if (!encoder)
        encoder.emplace();
}

int consoleFd()
{
    return terminalFd;
}

std::string consoleSizeWarning()
{
    if (terminalFd < 0)
        return {};
    int columns = 0, rows = 0;
    terminalSize(columns, rows);
    if (columns >= frameColumns && rows >= frameRows)
        return {};
    return "this terminal has " + std::to_string(columns) + "x" + std::to_string(rows) + " cells; the show needs " +
           std::to_string(frameColumns) + "x" + std::to_string(frameRows) + " and will be cut";
}

void setupConsole()
{
    if (terminalFd < 0)
        return;

    int columns = 0, rows = 0;
    terminalSize(columns, rows);

    haveModes = tcgetattr(terminalFd, &userModes) == 0;
    takenOverFd = terminalFd;
    armSignals();
    takenOver = 1;
    if (haveModes) {
        termios raw = userModes;
        raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
        // ISIG stays: Ctrl-C is the quit request.
        raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
        // Stopping the show would leave the terminal taken over; Ctrl-Z is
        // read as a key and ignored instead.
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
        // Reads return at once with whatever is waiting.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        // TCSANOW: keys typed during loading stay waiting; an Escape among
        // them ends the show after its first frame.
        tcsetattr(terminalFd, TCSANOW, &raw);
    }

    writeAll(terminalFd, takeOver.data(), takeOver.size());
    setTitle(randomTitle());
    setTitle(setupTitle);
    encoder->setTerminalSize(columns, rows);
}

void setShowTitle()
{
    if (terminalFd >= 0)
        setTitle(showTitle);
}

bool presentCells(const CellGrid& cells)
{
    if (terminalFd < 0)
        return false;
    if (resized) {
        resized = 0;
        int columns = 0, rows = 0;
        terminalSize(columns, rows);
        encoder->setTerminalSize(columns, rows);
    }
    const std::string_view bytes = encoder->encode(cells);
    return writeAll(terminalFd, bytes.data(), bytes.size());
}

void restoreConsole()
{
    giveTerminalBack();
    if (encoder)
        encoder->redrawAll();
}
