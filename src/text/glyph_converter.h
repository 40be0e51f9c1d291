// The monochrome converter: every cell is a light grey character whose ink,
// quadrant by quadrant, matches the brightness (green channel) of its pixels.
#pragma once

#include <cstdint>
#include <span>

#include "text/cell_converter.h"

class GlyphConverter : public CellConverter {
public:
    // One cell per four 4-bit brightness levels: top-left in index bits 12-15,
    // top-right 8-11, bottom-left 4-7, bottom-right 0-3.
    static constexpr int tableCells = 65536;

    // Only green is used, on the 0-255 scale: the cell of level green >> 4 in
    // all four quadrants. The table must have been built.
    std::uint16_t cellFor(int red, int green, int blue) const override;
    // Candidate characters: 32-126 when bit 1 is set, else 32-255 when bit 0
    // is set, else 0-255. The show passes 0xffff.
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
