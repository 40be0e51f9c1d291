// The colour converter: every pixel becomes a light, medium or dark shade or a
// full block in a pair of console colours whose mix approximates the pixel.
#pragma once

#include <cstdint>
#include <span>

#include "text/cell_converter.h"

class ShadeConverter : public CellConverter {
public:
    // One cell per 6-bit-per-channel colour: red in index bits 12-17,
    // green in bits 6-11, blue in bits 0-5.
    static constexpr int tableCells = 64 * 64 * 64;

    // red, green and blue on the 0-63 scale.
    std::uint16_t cellFor(int red, int green, int blue) const override;
    // flags are ignored. Every cell is cellFor's for its colour, through the
    // virtual slot: a converter derived from this one with a cellFor of its
    // own gets a table of its own cells.
    void buildTable(int flags) override;

    void convert1x1(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                    int destColumn, int destRow, std::uint16_t* cells) const override;
    void convert2x2(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                    int destColumn, int destRow, std::uint16_t* cells) const override;
    void convert4x4(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                    int destColumn, int destRow, std::uint16_t* cells) const override;

    // The built table, empty before buildTable.
    std::span<const std::uint16_t> lookupTable() const;
};
