// The show on the controlling terminal: the console for the picture, the
// keyboard and the quit signals for input.
#pragma once

#include "platform/surfaces/presenter.h"

class TerminalPresenter final : public Presenter {
public:
    // `shades`: the grids hold shade characters, which need UTF-8.
    explicit TerminalPresenter(bool showsShades) : shades(showsShades) {}

    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells) override;
    PresenterInput poll() override;
    void waitForInput(PaceClock::time_point until) override;
    void shutDown() override;

private:
    bool shades;
};
