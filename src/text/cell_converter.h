// Turning a true-colour frame into character cells. All matching of colours
// or brightness against characters is done once, by buildTable, into a
// lookup table; converting a frame is then one table read per cell.
#pragma once

#include <cstdint>
#include <memory>

#include "core/frame.h"

// A source region: left and top inclusive, right and bottom exclusive.
struct ConvertRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

class CellConverter {
public:
    // The cell for one colour sample; the scale of the samples is the converter's.
    virtual std::uint16_t cellFor(int red, int green, int blue) const = 0;

    // Releases any earlier table and builds a complete new one.
    virtual void buildTable(int flags) = 0;

    // One pixel, one 2x2 block or one 4x4 block per cell. Cell (c, r) of the
    // region goes to cells[(destRow + r) * 80 + destColumn + c]; trailing
    // columns and rows that do not fill a block are ignored. Nothing is
    // clipped: the caller keeps the region inside both arrays. The table must
    // have been built.
    virtual void convert1x1(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                            int destColumn, int destRow, std::uint16_t* cells) const = 0;
    virtual void convert2x2(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                            int destColumn, int destRow, std::uint16_t* cells) const = 0;
    virtual void convert4x4(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                            int destColumn, int destRow, std::uint16_t* cells) const = 0;

    virtual ~CellConverter() = default;

protected:
    std::unique_ptr<std::uint16_t[]> table;  // null until buildTable
};
