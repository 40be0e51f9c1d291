#include "platform/surfaces/sharp_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/surfaces/cell_painter.h"

namespace {

// a and b mixed with `weight` 256ths of b, per channel.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight)
{
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t redBlue = ((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8;
    const std::uint32_t green = ((a & 0xff00) * (256 - w) + (b & 0xff00) * w) >> 8;
    return (redBlue & 0xff00ff) | (green & 0xff00);
}

}  // namespace

// Screen pixel i samples the enlarged picture at its centre, (i + 0.5) *
// enlargement * pictureSize / size - 0.5 in the enlarged pixels' centres,
// between the enlarged pixels e and e + 1, which differ only where e + 1
// begins another picture pixel.
std::vector<SharpScaler::Step> SharpScaler::stepsFor(int size, int pictureSize, int enlargement)
{
    std::vector<Step> steps(static_cast<std::size_t>(size));
    const std::int64_t enlarged = std::int64_t{enlargement} * pictureSize;
    const std::int64_t denominator = 2 * std::int64_t{size};
    for (int i = 0; i < size; ++i) {
        const std::int64_t numerator = (2 * std::int64_t{i} + 1) * enlarged - size;
        const std::int64_t e = numerator / denominator;
        const int from = static_cast<int>(e / enlargement);
        const bool edge = e + 1 < enlarged && (e + 1) % enlargement == 0;
        const int weight = edge ? static_cast<int>((numerator % denominator) * 256 / denominator) : 0;
        steps[static_cast<std::size_t>(i)] = {from, weight};
    }
    return steps;
}

void SharpScaler::resize(const PicturePlace& place)
{
    columns = stepsFor(place.width, cellPictureWidth, place.enlargement);
    rows = stepsFor(place.height, cellPictureHeight, place.enlargement);
    for (auto& row : scaled)
        row.assign(columns.size(), 0);
    scaledFrom[0] = scaledFrom[1] = -1;
}

const std::uint32_t* SharpScaler::scaledRow(const std::uint32_t* picture, int row)
{
    for (int i = 0; i < 2; ++i)
        if (scaledFrom[i] == row)
            return scaled[i].data();
    // The older of the two goes: rows are asked for top to bottom.
    const int slot = scaledFrom[0] < scaledFrom[1] ? 0 : 1;
    const std::uint32_t* from = picture + row * cellPictureWidth;
    std::uint32_t* to = scaled[slot].data();
    for (const Step& step : columns)
        *to++ = step.weight == 0 ? from[step.from] : mix(from[step.from], from[step.from + 1], step.weight);
    scaledFrom[slot] = row;
    return scaled[slot].data();
}

std::pair<int, int> SharpScaler::screenRows(int firstRow, int endRow) const
{
    const auto reaches = [&](const Step& step) {
        return step.from < endRow && step.from + (step.weight != 0 ? 1 : 0) >= firstRow;
    };
    const auto first = std::find_if(rows.begin(), rows.end(), reaches);
    const auto end = std::find_if_not(first, rows.end(), reaches);
    return {static_cast<int>(first - rows.begin()), static_cast<int>(end - rows.begin())};
}

void SharpScaler::scaleRows(const std::uint32_t* picture, std::pair<int, int> screenRows, std::uint32_t* screen,
                            int pitch)
{
    // The picture may have changed under the rows kept.
    scaledFrom[0] = scaledFrom[1] = -1;
    const std::size_t bytes = columns.size() * sizeof(std::uint32_t);
    for (int y = screenRows.first; y < screenRows.second; ++y, screen += pitch) {
        const Step& step = rows[static_cast<std::size_t>(y)];
        const std::uint32_t* above = scaledRow(picture, step.from);
        if (step.weight == 0) {
            std::memcpy(screen, above, bytes);
            continue;
        }
        const std::uint32_t* below = scaledRow(picture, step.from + 1);
        for (std::size_t x = 0; x < columns.size(); ++x)
            screen[x] = mix(above[x], below[x], step.weight);
    }
}
