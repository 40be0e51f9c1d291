// The show on a web page: every cell painted with the console font and
// colours into a 640x600 picture held in the program's memory, which the
// page's canvas shows; the page scales it by whole factors. Escape on the
// page ends the show. The browser's own frames pace it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/surfaces/cell_painter.h"
#include "platform/surfaces/presenter.h"

class WebPresenter final : public Presenter {
public:
    // Binds the canvas to the picture and starts listening for Escape.
    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells, const FrameBuffer& drawn) override;
    PresenterInput poll() override;
    // Stops listening; the canvas keeps the last picture.
    void shutDown() override;
    bool pacedByDisplay() const override { return true; }

private:
    // Four bytes a pixel, as the canvas takes them; only cells that differ
    // from `shown` are painted again.
    std::array<std::uint8_t, cellPictureWidth * cellPictureHeight * 4> picture{};
    CellGrid shown{};
    bool painted = false;  // false until the whole picture has been painted once
    bool listening = false;
};
