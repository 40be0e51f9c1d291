/*
 * Checks the timeline's mapping from song order to scene routines in two ways: a table fixes the
 * exact list for chosen orders, and a sweep makes sure that what runs can be named.
 */
#include "scenes/timeline.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "scenes/scene_catalogue.h"

namespace {

TEST(Timeline, ScenesRunAtEachOrderInTurn)
{
    struct Case {
        int order;
        std::vector<SceneFn> scenes;
    };
    // Both sides of each change of scene are listed, such as 4 and 5 or 8 and 9, and the extreme
    // integers must still give a scene.
    const Case cases[] = {
        {INT_MIN, {openingScene}},
        {-1, {openingScene}},
        {0, {openingScene}},
        {4, {openingScene}},
        {5, {tunnelScene}},
        {8, {tunnelScene}},
        {9, {tunnelScene, logoOverlay}},
        {10, {tunnelScene, logoOverlay}},
        {11, {meshScene}},
        {12, {barScene}},
        {15, {barScene}},
        {16, {barScene, finaleScene}},
        {17, {finaleScene}},
        {18, {tunnelScene2}},
        {21, {tunnelScene2}},
        {22, {finaleScene}},
        {40, {finaleScene}},
        {INT_MAX, {finaleScene}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order);
        // The comparison covers sequence too: order 9 must give tunnelScene before logoOverlay.
        const SceneList list = scenesAt(c.order);
        EXPECT_EQ(std::vector<SceneFn>(list.begin(), list.end()), c.scenes);
    }
}

// The bench reports every routine the timeline runs under its catalogue name.
TEST(Timeline, EveryRoutineHasItsCatalogueName)
{
    for (const Scene& scene : sceneCatalogue)
        EXPECT_STREQ(sceneName(scene.draw), scene.name());
    EXPECT_EQ(sceneName(nullptr), nullptr);
    for (int order = -2; order <= 40; ++order)
        for (SceneFn scene : scenesAt(order))
            EXPECT_NE(sceneName(scene), nullptr) << "order " << order;
}

}  // namespace
