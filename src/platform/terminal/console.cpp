#include "platform/terminal/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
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

#include "platform/process_signals.h"
#include "platform/surfaces/presenter.h"
#include "platform/terminal/terminal_painter.h"

namespace {

// Save the user's titles on the terminal's title stack, switch to the
// alternate screen, auto-wrap off, cursor hidden.
constexpr char takeOver[] = "\x1b[22;0t\x1b[?1049h\x1b[?7l\x1b[?25l";
// End a synchronized update a crash may have left open, default colours,
// auto-wrap on, cursor shown, main screen, the user's titles back.
constexpr char giveBack[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char showTitleText[] = "\x1b]0;Quorvalenti - Alt+Enter please\a";
static_assert(std::string_view(showTitleText).substr(4, titleOfTheShow.size()) == titleOfTheShow);

int terminalFd = -1;
std::optional<TerminalPainter> painter;
// What the show looks like on it; chosen before it is set up.
CellMode lookMode = CellMode::colour;
FitChoice lookFit = FitChoice::automatic;

// Read by the signal handlers, hence plain values written before they are armed.
volatile std::sig_atomic_t inputHeld = 0;     // the terminal's modes are ours
volatile std::sig_atomic_t screenTaken = 0;   // the alternate screen is ours
volatile std::sig_atomic_t wantInput = 0;     // from holdConsoleInput to restoreConsole
volatile std::sig_atomic_t wantScreen = 0;    // from setupConsole to restoreConsole
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;     // back from a stop: draw everything again
int heldFd = -1;
bool haveModes = false;
termios userModes;

// How long giving the terminal back waits for a terminal that reads nothing
// (flow control, a frozen emulator) before the output it has not taken is
// dropped to make room: the program ends regardless.
constexpr int giveBackWaitMs = 1000;

// Asked while the terminal takes no more output: true ends the wait (a quit
// signal, Escape). Set by setupConsole; never asked from a signal handler.
bool (*interruptWait)() = nullptr;

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

enum class Written {
    all,
    interrupted,  // `interrupted` said to stop waiting
    timedOut,
    failed,       // errno says why
};

// Writes all of `data`, waiting while the terminal takes no more, until
// `limitMs` has passed (-1: no limit). Every signal and every key that comes
// meanwhile asks `interrupted` (when there is one) whether to stop waiting.
// Async-signal-safe when `interrupted` is null.
Written writeAll(int fd, const char* data, std::size_t size, int limitMs = -1, bool (*interrupted)() = nullptr)
{
    const long long deadline = limitMs < 0 ? 0 : monotonicMs() + limitMs;
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            if (interrupted && interrupted())
                return Written::interrupted;
            continue;
        }
        if (!(written < 0 && errno == EAGAIN))
            return Written::failed;
        int waitMs = -1;
        if (limitMs >= 0) {
            waitMs = static_cast<int>(deadline - monotonicMs());
            if (waitMs <= 0)
                return Written::timedOut;
        }
        pollfd ready{fd, static_cast<short>(POLLOUT | (interrupted ? POLLIN : 0)), 0};
        const int events = poll(&ready, 1, waitMs);
        const bool signalOrKey = events < 0 ? errno == EINTR : events > 0 && (ready.revents & POLLIN);
        if (interrupted && signalOrKey && interrupted())
            return Written::interrupted;
    }
    return Written::all;
}

// The modes of the show: raw input with Ctrl-C still a signal, reads that
// return at once with whatever is waiting.
termios rawModes(termios modes)
{
    modes.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // ISIG stays: Ctrl-C is the quit request.
    modes.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    // Stopping the show from its own keyboard is not offered; Ctrl-Z is read
    // as a key and ignored.
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Only async-signal-safe calls from here to armSignals: these also run from
// the signal handlers.

// The user's modes as they are now, then the show's. TCSANOW: keys typed
// before stay waiting; an Escape among them ends the show after its first frame.
void holdInput()
{
    if (!inputHeld)
        haveModes = tcgetattr(heldFd, &userModes) == 0;
    if (haveModes) {
        const termios raw = rawModes(userModes);
        tcsetattr(heldFd, TCSANOW, &raw);
    }
    inputHeld = 1;
}

void takeScreen()
{
    // Bytes reach the terminal as the encoder wrote them: a line feed only
    // goes down a row. Not before: the loading lines need their returns.
    if (haveModes) {
        termios screen = rawModes(userModes);
        screen.c_oflag &= ~OPOST;
        tcsetattr(heldFd, TCSANOW, &screen);
    }
    writeAll(heldFd, takeOver, sizeof takeOver - 1, giveBackWaitMs);
    screenTaken = 1;
}

void giveTerminalBack()
{
    if (screenTaken) {
        screenTaken = 0;
        // A terminal that has read nothing for a while gets the give-back
        // instead of the rest of a frame, whenever it reads again.
        if (writeAll(heldFd, giveBack, sizeof giveBack - 1, giveBackWaitMs) == Written::timedOut) {
            tcflush(heldFd, TCOFLUSH);
            writeAll(heldFd, giveBack, sizeof giveBack - 1, 0);
        }
    }
    // Keys still unread belong to the show, not to the shell. No waiting for
    // the output to drain: the modes change nothing about bytes already sent.
    if (inputHeld) {
        inputHeld = 0;
        if (haveModes) {
            tcflush(heldFd, TCIFLUSH);
            tcsetattr(heldFd, TCSANOW, &userModes);
        }
    }
}

// Back from any stop: the shell had the terminal meanwhile and set its own
// modes (and a prompt may stand on our screen), so take it over again and
// draw everything.
void onContinue(int)
{
    const int savedErrno = errno;
    // The modes first: holding reads the user's modes afresh, before the
    // screen's own are set.
    if (wantInput)
        holdInput();
    if (wantScreen && !screenTaken) {
        takeScreen();
        writeAll(heldFd, showTitleText, sizeof showTitleText - 1, giveBackWaitMs);
    }
    if (wantScreen)
        continued = 1;
    errno = savedErrno;
}

// A stop asked for by a job-control shell (kill -TSTP): the terminal goes
// back to the shell while the show is stopped.
void onStopRequest(int)
{
    const int savedErrno = errno;
    giveTerminalBack();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    // Blocked while its handler runs: the stop comes with the unblocking, and
    // lasts until SIGCONT, whose handler has taken the terminal again by then.
    raise(SIGTSTP);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    // With no shell to continue it (an orphaned process group) the stop is
    // dropped: go on at once.
    onContinue(SIGCONT);
    errno = savedErrno;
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

    // A signal that ends the process gives the terminal back first.
    atEndingSignal(giveTerminalBack);

    const auto handle = [](int signal, void (*handler)(int)) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    };
    handle(SIGWINCH, onResize);
    handle(SIGTSTP, onStopRequest);
    handle(SIGCONT, onContinue);

    // Whoever calls exit() leaves a usable terminal too.
    std::atexit(restoreConsole);
}

// A terminal that cannot tell its size is taken to fit the grid exactly.
// Its size in pixels is 0 where it does not tell.
void terminalSize(int& columns, int& rows, int* pixelWidth = nullptr, int* pixelHeight = nullptr)
{
    winsize size{};
    if (ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        size = {};
        columns = frameColumns;
        rows = frameRows;
    }
    if (pixelWidth && pixelHeight) {
        *pixelWidth = size.ws_xpixel;
        *pixelHeight = size.ws_ypixel;
    }
}

// Takes the terminal's size afresh.
void measureTerminal()
{
    int columns = 0, rows = 0, pixelWidth = 0, pixelHeight = 0;
    terminalSize(columns, rows, &pixelWidth, &pixelHeight);
    painter->setTerminalSize(columns, rows, pixelWidth, pixelHeight);
}

// The painter of the look chosen, for the colours the terminal says it has.
void makePainter()
{
    painter.emplace(lookMode, lookFit, terminalColoursFrom(std::getenv("COLORTERM"), std::getenv("TERM")));
    measureTerminal();
}

void setTitle(std::string_view title)
{
    std::string text = "\x1b]0;";
    text += title;
    text += '\a';
    writeAll(terminalFd, text.data(), text.size(), -1, interruptWait);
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
    // Non-blocking: whatever modes someone leaves the terminal in, a read
    // of the keyboard never waits.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    attachConsole(fd);
    return true;
}

void attachConsole(int fd)
{
    terminalFd = fd;
    if (fd >= 0 && !painter)
        makePainter();
}

void chooseConsoleLook(CellMode mode, FitChoice fit)
{
    lookMode = mode;
    lookFit = fit;
}

int consoleFd()
{
    return terminalFd;
}

std::string consoleUnfit()
{
    // An unset TERM says nothing about the terminal; every emulator in use
    // understands what the show sends.
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "dumb")
        return "this terminal (TERM=dumb) cannot move the cursor or show colours, and the show needs both";
    return {};
}

std::string consoleCharsetWarning()
{
    // The user's own locale, asked without making it the program's.
    const locale_t users = newlocale(LC_CTYPE_MASK, "", nullptr);
    const std::string charset = users ? nl_langinfo_l(CODESET, users) : "ANSI_X3.4-1968";
    if (users)
        freelocale(users);
    if (charset == "UTF-8")
        return {};
    return "the locale's character set is " + charset +
           ", not UTF-8: the shade characters need a UTF-8 terminal (\"ascii\" needs none)";
}

std::string consoleSizeWarning()
{
    if (terminalFd < 0)
        return {};
    int columns = 0, rows = 0;
    terminalSize(columns, rows);
    return terminalSizeNotice(columns, rows, lookFit);
}

void holdConsoleInput()
{
    if (terminalFd < 0 || wantInput)
        return;
    heldFd = terminalFd;
    armSignals();
    wantInput = 1;
    holdInput();
}

void setupConsole(bool (*interrupted)())
{
    if (terminalFd < 0)
        return;
    interruptWait = interrupted;
    makePainter();

    holdConsoleInput();
    wantScreen = 1;
    takeScreen();
    setTitle(randomTitle());
    setTitle(titleDuringSetUp);
}

void setShowTitle()
{
    if (terminalFd >= 0)
        writeAll(terminalFd, showTitleText, sizeof showTitleText - 1, -1, interruptWait);
}

bool presentCells(const CellGrid& cells, const FrameBuffer& drawn)
{
    if (terminalFd < 0 || !painter)
        return false;
    if (continued) {
        continued = 0;
        resized = 1;
        painter->redrawAll();
    }
    if (resized) {
        resized = 0;
        measureTerminal();
    }
    const std::string_view bytes = painter->paint(cells, drawn);
    switch (writeAll(terminalFd, bytes.data(), bytes.size(), -1, interruptWait)) {
    case Written::all:
        return true;
    case Written::interrupted:
    case Written::timedOut:
        // The rest of the frame is dropped; what the terminal shows is
        // no longer known.
        painter->redrawAll();
        return true;
    case Written::failed:
        break;
    }
    return false;
}

void restoreConsole()
{
    wantScreen = 0;
    wantInput = 0;
    giveTerminalBack();
    if (painter)
        painter->redrawAll();
}
