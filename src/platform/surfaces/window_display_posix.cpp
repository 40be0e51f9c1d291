#include "platform/surfaces/window_display.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Set by an X error; Xlib's own handler would print it and end the process.
std::atomic<bool> lost = false;

int onXError(void*, void*)
{
    lost = true;
    return 0;
}

}  // namespace

void chooseWindowDisplay()
{
    // The display the environment names and no other: SDL would otherwise
    // try every driver it has, and some of them talk on standard error.
    if (!named("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (!named("DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
}

// The display SDL tries first.
std::string windowDisplayName()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (named(variable))
            return std::getenv(variable);
    return "no display";
}

DisplayChatterSilenced::DisplayChatterSilenced() : saved(dup(STDERR_FILENO))
{
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && nothing >= 0)
        dup2(nothing, STDERR_FILENO);
    if (nothing >= 0)
        close(nothing);
}

DisplayChatterSilenced::~DisplayChatterSilenced()
{
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
}

// Xlib, loaded by SDL's X11 driver, reports its errors to us from now on.
void catchDisplayErrors(const char* driver)
{
    lost = false;
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
        set(onXError);
    dlclose(xlib);
}

bool displayLost()
{
    return lost;
}
