// What the window needs of the display it opens on: one file per platform,
// chosen by the build. window_display_posix.cpp picks the X11 or Wayland
// display the environment names and catches what they report;
// window_display_windows.cpp has the desktop, which needs neither.
#pragma once

#include <string>

// Tells SDL which video driver to use; before its video starts.
void chooseWindowDisplay();

// The display's name, for messages.
std::string windowDisplayName();

// While one lives, SDL's video drivers and the libraries under them
// (libwayland) say nothing on standard error about a display they cannot
// open: the program's own line says it once.
class DisplayChatterSilenced {
public:
    DisplayChatterSilenced();
    ~DisplayChatterSilenced();
    DisplayChatterSilenced(const DisplayChatterSilenced&) = delete;
    DisplayChatterSilenced& operator=(const DisplayChatterSilenced&) = delete;

private:
    int saved = -1;
};

// From now on the display's errors, which here mean the window has been
// destroyed under the show, are caught rather than ending the process;
// `driver` is the video driver SDL started.
void catchDisplayErrors(const char* driver);

// True once such an error came.
bool displayLost();
