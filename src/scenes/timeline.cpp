#include "scenes/timeline.h"

#include <limits>

#include "core/song_position.h"
#include "scenes/scene_catalogue.h"

namespace {

struct TimelineRow {
    int firstOrder;
    int lastOrder;
    SceneFn scene;
};

constexpr int anyBelow = std::numeric_limits<int>::min();
constexpr int anyAbove = std::numeric_limits<int>::max();

// The song's order list is the show's only script. Every row whose range
// holds the order runs, top to bottom, each over the frame the one before
// left: at orders 9 and 10 the logo over the tunnel, at 16 the finale
// fading in over the bar. Orders below 0 run the opening.
constexpr std::array<TimelineRow, 8> timeline{{
    {anyBelow, 4, openingScene},
    {5, 10, tunnelScene},
    {9, 10, logoOverlay},
    {11, 11, meshScene},
    {12, 16, barScene},
    {16, 17, finaleScene},
    {18, 21, tunnelScene2},
    {22, anyAbove, finaleScene},
}};

constexpr int rowsHolding(int order)
{
    int count = 0;
    for (const TimelineRow& row : timeline)
        count += order >= row.firstOrder && order <= row.lastOrder;
    return count;
}

// The most rows that overlap are found at the first order of one of them.
constexpr bool fitsSceneList()
{
    for (const TimelineRow& row : timeline)
        if (rowsHolding(row.firstOrder) > maxScenesPerFrame)
            return false;
    return true;
}
static_assert(fitsSceneList());

}  // namespace

SceneList scenesAt(int order)
{
    SceneList list;
    for (const TimelineRow& row : timeline)
        if (order >= row.firstOrder && order <= row.lastOrder)
            list.scenes[list.count++] = row.scene;
    return list;
}

bool drawMoment(float ticks, StageTimer* timer)
{
    for (SceneFn scene : scenesAt(songOrder)) {
        const StageLap lap(timer, catalogueEntry(scene)->stage);
        scene(frameBuffer, depthBuffer, ticks);
    }
    // The song is back at its start after the opening armed the end: the
    // show is over, and the surface keeps the frame shown last.
    // A song that never comes back to order 0 ends the show where the
    // player says the song has come round.
    return (songOrder == 0 && endArmed == 1) || songCameRound;
}
