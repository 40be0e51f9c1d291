// The picture scaled as placePicture says, on the CPU, for renderers that
// draw with it anyway: the same result as enlarging by the whole factor with
// nearest neighbour and bringing that down with linear filtering, but made
// in one pass over the screen pixels, each axis read from a table.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/surfaces/picture_place.h"

class SharpScaler {
public:
    // Builds the tables for `place`'s size and enlargement.
    void resize(const PicturePlace& place);
    // The first and one past the last screen row that picture rows
    // `firstRow` to `endRow` - 1 reach.
    std::pair<int, int> screenRows(int firstRow, int endRow) const;
    // Writes screen rows `rows` of the picture (0x00RRGGBB pixels,
    // cellPictureWidth a row) to `screen`, the first of them, with rows
    // `pitch` pixels apart.
    void scaleRows(const std::uint32_t* picture, std::pair<int, int> rows, std::uint32_t* screen, int pitch);

private:
    // One screen pixel along an axis: the picture pixel it starts from and
    // how much of the next it takes, in 256ths (0: none).
    struct Step {
        int from;
        int weight;
    };
    static std::vector<Step> stepsFor(int size, int pictureSize, int enlargement);
    const std::uint32_t* scaledRow(const std::uint32_t* picture, int row);

    std::vector<Step> columns;
    std::vector<Step> rows;
    // Picture rows scaled across, the last two asked for.
    std::vector<std::uint32_t> scaled[2];
    int scaledFrom[2] = {-1, -1};
};
