// What the program tells its user as text. Standard output has the banner
// and the loading line, whose dots come one by one and leave it open, and
// then the reports of the runs without a terminal; standard error has the
// messages, one line each. Whatever follows the loading line begins on a
// line of its own.
#pragma once

#include <string>

// The banner, then the loading line's word.
void beginLoading();

// One more dot on the loading line.
void loadingDot();

// One line for the user on standard error: "quorvalenti: " and `line`.
// An error, which stops what the user asked for.
void say(const std::string& line);
// The same for a line the user should read though the show goes on (no
// sound card, a terminal too small), or a report of what a quit did.
void notice(const std::string& line);
// True once an error has been said.
bool errorSaid();

// `format` filled in with the values after it, as printf does: a line to say.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A run's report on standard output begins here: after the loading line,
// ended, and a blank line.
void beginReport();

// Ends the loading line on a terminal, so that what it shows next, a
// shell's prompt included, begins on a line of its own.
void endLoadingLine();
