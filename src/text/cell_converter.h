// Turning a true-colour frame into character cells. All matching of colours
// or brightness against characters is done once, by buildTable, into a
// lookup table; converting a frame is then one table read per cell.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/frame.h"

// A source region: left and top inclusive, right and bottom exclusive.
struct ConvertRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

class CellConverter {
public:
    virtual std::uint16_t cellFor(int red, int green, int blue) const = 0;
    virtual void buildTable(int flags) = 0;

    // Cell (c, r) of the region goes to cells[(destRow + r) * 80 + destColumn + c];
    // nothing is clipped, the caller keeps the region inside both arrays.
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
