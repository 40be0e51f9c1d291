/*
 * Checks that SnapshotRing hands values over in push order and drops the oldest once full, and
 * that a SeqSlot read during writes yields whole values. The first two tests push and take on one
 * thread, so they can expect exact lists; the last runs both sides at once and checks only what
 * holds under any timing.
 */
#include "platform/sound/snapshot_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct Stamped {
    std::int64_t index;
    std::int64_t check;  // always -index: a torn copy mixes two values
};

TEST(SnapshotRing, HandsOverInOrderUpToWhatIsDue)
{
    SnapshotRing<Stamped, 8> ring;
    for (std::int64_t i = 0; i < 5; ++i)
        ring.push({i, -i});
    std::vector<std::int64_t> taken;
    const auto take = [&](const Stamped& value) { taken.push_back(value.index); };
    ring.takeWhile([](const Stamped& value) { return value.index < 3; }, take);
    EXPECT_EQ(taken, (std::vector<std::int64_t>{0, 1, 2}));
    // What was not due stays for the next call.
    ring.takeWhile([](const Stamped&) { return true; }, take);
    EXPECT_EQ(taken, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

TEST(SnapshotRing, AReaderFarBehindLosesTheOldestAndKeepsTheRest)
{
    SnapshotRing<Stamped, 8> ring;
    for (std::int64_t i = 0; i < 20; ++i)
        ring.push({i, -i});
    // Twenty pushes into 8 places leave the last eight: 20 - 8 = 12 is the oldest index still
    // there.
    std::vector<std::int64_t> taken;
    ring.takeWhile([](const Stamped&) { return true; }, [&](const Stamped& value) { taken.push_back(value.index); });
    EXPECT_EQ(taken, (std::vector<std::int64_t>{12, 13, 14, 15, 16, 17, 18, 19}));
}

// A writer that never waits and a reader on another thread: every value
// arrives whole and in order, and the last one arrives. Run under
// ThreadSanitizer too.
TEST(SnapshotRing, ThreadsHandOverWholeValuesInOrder)
{
    constexpr std::int64_t count = 200000;
    static SnapshotRing<Stamped, 4096> ring;
    static SeqSlot<Stamped> latest;
    // Both objects are static and outlive the test, so a repeated run in the same process would
    // otherwise start with the last run's values.
    ring.clear();
    latest.clear();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t i = 0; i < count; ++i) {
            ring.push({i, -i});
            latest.store({i, -i}, static_cast<std::uint64_t>(i) + 1);
        }
        done = true;
    });

    std::int64_t previous = -1;
    std::int64_t previousLatest = 0;
    bool whole = true, ordered = true, latestGoesOn = true;
    const auto all = [](const Stamped&) { return true; };
    const auto take = [&](const Stamped& value) {
        whole = whole && value.check == -value.index;
        // Gaps are allowed, since the reader may fall more than 4096 values behind; a repeated or
        // older index fails.
        ordered = ordered && value.index > previous;
        previous = value.index;
    };
    while (!done) {
        ring.takeWhile(all, take);
        // This may run before the first store, so an empty slot must also read as a matching pair
        // with an index of at least 0.
        const Stamped seen = latest.loadLatest();
        whole = whole && seen.check == -seen.index;
        latestGoesOn = latestGoesOn && seen.index >= previousLatest;
        previousLatest = seen.index;
    }
    writer.join();
    // Picks up what was pushed after the loop's last take; without it the final index could be
    // missed.
    ring.takeWhile(all, take);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(latestGoesOn);
    EXPECT_EQ(previous, count - 1);
}

}  // namespace
