#include "platform/surfaces/window_display.h"

// SDL has one video driver on Windows, the desktop's.
void chooseWindowDisplay() {}

std::string windowDisplayName()
{
    return "the desktop";
}
