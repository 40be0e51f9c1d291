// The command line. The show's own word is "ascii" (grey glyphs instead of
// coloured shades), and "colour" asks for the shades where the terminal
// seems to have no colours; any other plain word is ignored. Options of this
// port begin with "--" and never change the show's frames.
#pragma once

#include <span>
#include <string>

#include "text/fitted_picture.h"
#include "platform/surfaces/picture_place.h"

// Where the show is presented.
enum class Surface {
    automatic,  // the controlling terminal, else a window when there is a display
    terminal,
    window,
};

struct Options {
    bool help = false;
    bool version = false;
    bool ascii = false;    // the word "ascii" anywhere, the program's name included
    bool colour = false;   // the word "colour" anywhere: coloured shades, whatever the terminal seems to be
    int fps = 60;          // frames presented per second at most; 0 runs them back to back
    bool fpsGiven = false; // --fps was on the command line: it paces even a display that has a refresh
    Surface surface = Surface::automatic;
    FitChoice fit = FitChoice::automatic;  // the grid's cells, or the picture fitted to a terminal
    ScaleMode scaleMode = ScaleMode::automatic;  // how the picture fills the window
    long holdAfterFrames = 0;  // above 0: after that many frames, keep showing the last until a key or quit
    bool silent = false;   // no audio device: the song plays into a silent output
    int audioDelayMs = 0;  // the sound is heard this much later than the sound system reports
    int fixedFps = 0;      // when above 0, the song clock steps exactly 1/fixedFps s per frame
    // Headless runs, without terminal or sound, on the fixed-step clock (60 steps
    // per second unless fixedFps says otherwise).
    bool bench = false;            // time every scene over the whole show
    double screenshotSeconds = -1; // at or above 0: picture the console at this song time
    std::string screenshotFile;    // ... into this PNG file
    std::string recordFile;        // not empty: record the show into this video or .cast file
    double recordFrom = 0.0;       // ... from this song time
    double recordTo = -1.0;        // ... to this one; below 0: to the end of the show
    int recordScale = 1;           // ... each console pixel as a square this wide
    bool lossless = false;         // ... a .mkv with lossless picture and sound
    bool fastRecording = false;    // ... made quickly into a bigger file
    bool upload = false;           // ... an .mp4 made for video sites to code again
};

// Reads `words` (the program's name first): the "--" options and the word
// "ascii". On an unknown option or a bad value, returns false with a
// one-line `problem`.
bool parseOptions(std::span<const char* const> words, Options& options, std::string& problem);

// What --help prints.
std::string usageText();

// What --version prints: the program's name and the version it was built as.
std::string versionText();
