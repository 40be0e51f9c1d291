// The show's screen. The controlling terminal stands in for a console screen
// buffer of our own: the show is drawn there, never on standard output, and
// keys are read from it. Until a terminal is attached nothing is drawn, which
// is what tests and headless runs want.
#pragma once

#include <string>

#include "core/frame.h"
#include "platform/terminal/terminal_painter.h"
#include "text/converters.h"

// Opens the controlling terminal; false when the process has none.
bool openConsole();
// Draws on this already open terminal instead (a pseudo-terminal in tests).
void attachConsole(int fd);
// The attached terminal, or -1.
int consoleFd();

// How the show is to look on the terminal: its cell mode, and whether the
// grid's cells or the picture fitted to the terminal are shown. Colour and
// automatic until chosen; takes effect at setupConsole.
void chooseConsoleLook(CellMode mode, FitChoice fit);

// One line when the terminal named by TERM cannot show the show at all (a
// dumb terminal), else "".
std::string consoleUnfit();

// One line when the terminal is smaller than the grid, saying what the show
// does about it (fits the picture in, or cuts it), else "".
std::string consoleSizeWarning();
// A one-line warning when the locale's character set is not UTF-8, in which
// the shade characters are sent, else "".
std::string consoleCharsetWarning();

// Takes the terminal's input over (raw, no echo, Ctrl-C still a signal)
// without touching its screen: keys typed while the show loads wait for it
// unseen. From here on every signal that ends or stops the process gives the
// terminal back first. Does nothing when no terminal is attached.
void holdConsoleInput();

// Takes the terminal over: its alternate screen, raw input with Ctrl-C still
// a signal, no auto-wrap, no cursor, and the set-up titles. Does nothing
// when no terminal is attached. From here on, while the terminal takes no
// more output, every signal and key that comes asks `interrupted` whether
// to stop waiting; then the rest of that output is dropped.
void setupConsole(bool (*interrupted)() = nullptr);

// The title the show runs under.
void setShowTitle();

// Shows a frame: its grid, or its true-colour frame fitted to the terminal
// (see terminal_painter.h); false when it could not be written. A wait
// that `interrupted` ended drops the rest of the frame, which counts as
// shown. A resize is followed at the next frame.
bool presentCells(const CellGrid& cells, const FrameBuffer& drawn);

// Gives the terminal back as it was found: main screen, cursor, colours,
// auto-wrap, input modes and title. Safe to call again, and at any time.
// A terminal that reads nothing gets a second to take it, then its unread
// output is dropped in favour of the give-back.
// Until then a stop (SIGTSTP) gives it back for as long as it lasts, and the
// next grid after SIGCONT is drawn whole.
void restoreConsole();
