// Which display the window opens on: one file per platform, chosen by the
// build. window_display_posix.cpp picks the X11 or Wayland display the
// environment names; window_display_windows.cpp has the desktop.
#pragma once

#include <string>

// Tells SDL which video driver to use; before its video starts.
void chooseWindowDisplay();

// The display's name, for messages.
std::string windowDisplayName();
