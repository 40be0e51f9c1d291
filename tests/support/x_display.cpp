/*
 * Runs a private Xvfb, with openbox on it if wanted, and examines and drives its windows through
 * one Xlib connection. The constructor checks for the programs, starts the server, learns its
 * display number, connects and then waits for the manager; `connection` is set as the last step,
 * so ready() means that all of it worked. The window methods go straight to that connection and
 * need ready() to be true first. The destructor undoes the steps in reverse, also after a start
 * that failed halfway.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

Display* asDisplay(void* connection)
{
    return static_cast<Display*>(connection);
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs `program` with DISPLAY set to `display` (when not empty), its
// output thrown away; `keepFd` stays open in the child. -1 when it cannot start.
int spawn(std::vector<std::string> words, const std::string& display, int keepFd = -1)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0)
        return child;
    // In a session of its own the child gets no Ctrl-C meant for the test's terminal.
    setsid();
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    // Drops what was inherited, such as the pipe's read end; keepFd must survive the exec, as Xvfb
    // writes its display number there.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit() skips the exit handlers and buffered output copied
    // from the test program.
    _exit(127);
}

void stop(int pid)
{
    // -1 marks a process that was never started, and kill(-1) would signal every process the user
    // may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

bool onPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// The first window below `parent` named `title`.
Window findNamed(Display* display, Window parent, const std::string& title)
{
    char* name = nullptr;
    if (XFetchName(display, parent, &name) != 0 && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return parent;
    }
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
        return 0;
    Window found = 0;
    // A manager puts client windows inside frames of its own, so the search has to go deeper than
    // the root's children.
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = findNamed(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Windows come and go while the tests look at them; a request about one
// that has just gone is no reason to end the test program.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

XDisplay::XDisplay(int width, int height, bool withManager)
{
    if (!onPath("Xvfb") || !onPath("openbox")) {
        failure = "Xvfb and openbox are not installed (scripts/install-deps installs them)";
        return;
    }
    toolsInstalled = true;
    // Xvfb picks a free display number itself and writes it down the pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        failure = "no pipe for Xvfb";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    serverPid = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                      "", pipeFds[1]);
    // Leaves the child holding the only write end: if Xvfb dies early, read() then returns 0 and
    // the loop ends instead of blocking for ever.
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty()) {
        failure = "Xvfb did not start";
        return;
    }
    displayName = ":" + number;
    XSetErrorHandler(ignoreErrors);
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        failure = "cannot connect to Xvfb on " + displayName;
        return;
    }

    if (!withManager) {
        connection = display;
        return;
    }
    managerPid = spawn({"openbox"}, displayName);
    // The manager is up once it names itself on the root window.
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    for (int waited = 0; waited < 10000; waited += 20) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The call succeeds for a missing property as well, with no items, so the count is what
        // tells.
        const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &items, &after, &data) == Success &&
                           items == 1;
        if (data != nullptr)
            XFree(data);
        if (found) {
            connection = display;
            return;
        }
        sleepMs(20);
    }
    // The destructor closes only `connection`, which is still null here.
    XCloseDisplay(display);
    failure = "openbox did not start";
}

XDisplay::~XDisplay()
{
    // Closed while the server still runs: Xlib ends the whole program when its connection breaks.
    if (connection != nullptr)
        XCloseDisplay(asDisplay(connection));
    stop(managerPid);
    stop(serverPid);
}

unsigned long XDisplay::waitForWindow(const std::string& title, int waitMs)
{
    Display* display = asDisplay(connection);
    for (int waited = 0;; waited += 20) {
        const Window window = findNamed(display, DefaultRootWindow(display), title);
        XWindowAttributes attributes{};
        if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable)
            return window;
        // Tested after the look, so there is at least one; with waitMs 50 the looks come at 0, 20,
        // 40 and 60 ms.
        if (waited >= waitMs)
            return 0;
        sleepMs(20);
    }
}

WindowGeometry XDisplay::geometry(unsigned long window)
{
    Display* display = asDisplay(connection);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    WindowGeometry where{0, 0, attributes.width, attributes.height};
    Window child = 0;
    // attributes.x and y count from the parent, which may be the manager's frame; this gives the
    // place of the window's own corner on the screen.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &where.x, &where.y, &child);
    return where;
}

bool XDisplay::maximised(unsigned long window)
{
    Display* display = asDisplay(connection);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool vertical = false, horizontal = false;
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands out 32-bit property items as longs, the size of an Atom, also where a long
        // has 64 bits.
        const auto* states = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            vertical = vertical || states[i] == atom(display, "_NET_WM_STATE_MAXIMIZED_VERT");
            horizontal = horizontal || states[i] == atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ");
        }
    }
    if (data != nullptr)
        XFree(data);
    return vertical && horizontal;
}

std::vector<std::uint32_t> XDisplay::capture(unsigned long window, int& width, int& height)
{
    Display* display = asDisplay(connection);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Null when part of the window lies off the screen or it isn't viewable; the result is then
    // empty though width and height are set.
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    // The server was started at 24 bits: pixels are 0xRRGGBB as they stand.
    if (image->red_mask != 0xff0000 || image->green_mask != 0xff00 || image->blue_mask != 0xff) {
        XDestroyImage(image);
        return {};
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels[y * width + x] = static_cast<std::uint32_t>(pixel & 0xffffff);
        }
    XDestroyImage(image);
    return pixels;
}

void XDisplay::askToClose(unsigned long window)
{
    Display* display = asDisplay(connection);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends it to the client that created the window, which itself decides
    // whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    // No reply is asked for, so without a flush the request could sit in Xlib's buffer.
    XFlush(display);
}

void XDisplay::destroy(unsigned long window)
{
    Display* display = asDisplay(connection);
    XDestroyWindow(display, window);
    XFlush(display);
}

void XDisplay::freeze()
{
    // Until thaw(), calls that need an answer from the server block, the destructor's among them.
    kill(serverPid, SIGSTOP);
}

void XDisplay::thaw()
{
    kill(serverPid, SIGCONT);
}

void XDisplay::resize(unsigned long window, int width, int height)
{
    Display* display = asDisplay(connection);
    // Nothing here waits for the change: geometry() straight afterwards may still give the old
    // size.
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display);
}
