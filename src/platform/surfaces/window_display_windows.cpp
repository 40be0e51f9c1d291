#include "platform/surfaces/window_display.h"

// SDL has one video driver on Windows, the desktop's; what goes wrong
// there comes back through SDL's own calls.
void chooseWindowDisplay() {}

std::string windowDisplayName()
{
    return "the desktop";
}

DisplayChatterSilenced::DisplayChatterSilenced() = default;
DisplayChatterSilenced::~DisplayChatterSilenced() = default;

void catchDisplayErrors(const char*) {}

bool displayLost()
{
    return false;
}
