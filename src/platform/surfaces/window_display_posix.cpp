#include "platform/surfaces/window_display.h"

#include <SDL.h>

#include <cstdlib>

namespace {

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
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
