// A real X server for the window tests: Xvfb with a window manager on it,
// and what a test needs to look at and poke windows there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowGeometry {
    int x = 0;  // on the screen
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

class XDisplay {
public:
    // Starts Xvfb with one screen of `width` x `height` at 24 bits, and
    // openbox on it unless `withManager` is false. Check ready() (and why
    // not: problem()); installed() tells a machine without the tools, where
    // the window tests cannot run, from one where they failed to start.
    XDisplay(int width, int height, bool withManager = true);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ready() const { return connection != nullptr; }
    bool installed() const { return toolsInstalled; }
    const std::string& problem() const { return failure; }
    const std::string& name() const { return displayName; }  // for DISPLAY

    // The client window titled `title`, or 0 when none is mapped after
    // `waitMs` (0: looks once).
    unsigned long waitForWindow(const std::string& title, int waitMs);
    WindowGeometry geometry(unsigned long window);
    // _NET_WM_STATE holds both maximised states.
    bool maximised(unsigned long window);
    // The window's pixels as 0xRRGGBB, row-major.
    std::vector<std::uint32_t> capture(unsigned long window, int& width, int& height);
    // What a window manager's close button does: WM_DELETE_WINDOW.
    void askToClose(unsigned long window);
    // Another client destroys the window under its owner (xdotool windowclose).
    void destroy(unsigned long window);
    // The server stops answering (SIGSTOP), and answers again (SIGCONT).
    void freeze();
    void thaw();
    // What a user's drag of the window's corner does; the window is moved to
    // the screen's top-left corner too, so that all of it can be captured.
    void resize(unsigned long window, int width, int height);

private:
    std::string failure;
    bool toolsInstalled = false;
    std::string displayName;
    int serverPid = -1;
    int managerPid = -1;
    void* connection = nullptr;  // Display*
};
