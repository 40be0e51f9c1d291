// A surface the show is presented on: the terminal, a picture file, and
// whatever else shows cell grids. The frame path hands every converted grid
// to one presenter; nothing below the program knows which.
#pragma once

#include <string>
#include <string_view>

#include "core/frame.h"
#include "platform/surfaces/frame_pacer.h"

// The titles of a surface that has one: while it is set up, and for the show.
constexpr std::string_view titleDuringSetUp = "Zarnapoffle";
constexpr std::string_view titleOfTheShow = "Quorvalenti - Alt+Enter please";

enum class PresenterInput {
    none,    // nothing, or only keys the show ignores
    escape,  // the user ends the show
    quit,    // a quit request: a signal, or the surface closed
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Takes the surface over and shows the titles; false when it cannot,
    // with problem() saying why. What the user should know before the
    // surface is taken (a terminal too small) goes to `say`, a line at a time.
    virtual bool setUp(void (*say)(const std::string& line)) = 0;
    // Shows a frame: its grid of cells, and the true-colour frame the grid
    // was made from, as the scenes drew it, for a surface that draws the
    // picture in its own way (a terminal too small for the grid). False
    // when the surface is gone, with problem() saying why.
    virtual bool present(const CellGrid& cells, const FrameBuffer& drawn) = 0;
    // What the user asked for since the last poll; never waits for input.
    virtual PresenterInput poll() = 0;
    // Returns at `until`, or earlier when the user may have asked for
    // something: a key, a signal. A surface without input only sleeps.
    virtual void waitForInput(PaceClock::time_point until) { sleepUntil(until); }
    // Gives the surface back. Safe to call again.
    virtual void shutDown() = 0;
    // True when showing a grid waits for the display's refresh, so the
    // show needs no pacing of its own.
    virtual bool pacedByDisplay() const { return false; }

    const std::string& problem() const { return failure; }

protected:
    std::string failure;
};
