// Private to the converters: the region walk shared by every convert1x1,
// convert2x2 and convert4x4. Each cell is one table read at the index that
// indexOf forms from the block's top-left pixel and the source stride.
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "text/cell_converter.h"

template <int blockSize, typename IndexOf>
void convertBlocks(const std::uint32_t* frame, const ConvertRect& rect, int stride,
                   int destColumn, int destRow, std::uint16_t* cells,
                   const std::uint16_t* table, IndexOf indexOf)
{
    // Division truncates toward zero, so a partial block never counts and an
    // empty or inverted region gives no cell.
    const int columns = (rect.right - rect.left) / blockSize;
    const int rows = (rect.bottom - rect.top) / blockSize;
    if (columns <= 0 || rows <= 0)
        return;

    for (int r = 0; r < rows; ++r) {
        const std::uint32_t* source = frame + (rect.top + r * blockSize) * stride + rect.left;
        std::uint16_t* dest = cells + (destRow + r) * frameColumns + destColumn;
        for (int c = 0; c < columns; ++c)
            dest[c] = table[indexOf(source + c * blockSize, stride)];
    }
}
