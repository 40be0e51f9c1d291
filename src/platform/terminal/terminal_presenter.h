// The show on the controlling terminal: the console for the picture, the
// keyboard and the quit signals for input.
#pragma once

#include "platform/surfaces/presenter.h"
#include "text/converters.h"
#include "text/fitted_picture.h"

class TerminalPresenter final : public Presenter {
public:
    // `mode`: what the grids hold (shade characters need UTF-8); `fit`:
    // whether a terminal smaller than the grid gets the picture fitted.
    TerminalPresenter(CellMode cellMode, FitChoice fitChoice) : mode(cellMode), fit(fitChoice) {}

    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells, const FrameBuffer& drawn) override;
    PresenterInput poll() override;
    void waitForInput(PaceClock::time_point until) override;
    void shutDown() override;

private:
    CellMode mode;
    FitChoice fit;
};
