// The undo log of the search: levels that log nothing, a return to a level that logged and
// new entries at it, and a full undo, checked against a plain copy of the values at each level.
#include "search/undo_log.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace kex;

namespace {

using VALUES = std::array<uint32_t, 4>;

TEST(UndoLog, RestoresEachLevelIncludingLevelsReopenedAfterAnUndo) {
    VALUES v{10, 20, 30, 40};
    STACK<uint32_t> log;
    std::vector<VALUES> at(8); // the values when each level was entered
    auto set = [&](int level, size_t i, uint32_t value) {
        log.push(level, &v[i]);
        v[i] = value;
    };
    at[0] = v;
    set(0, 0, 11);
    at[1] = v;
    at[2] = v; // level 1 logs nothing
    set(2, 1, 21);
    set(2, 1, 22); // the same counter twice in one level
    at[3] = v;
    at[4] = v;
    at[5] = v; // levels 3 and 4 log nothing
    set(5, 2, 31);
    log.undoTo(4);
    EXPECT_EQ(v, at[5]);
    // Level 4 logged nothing before the undo; what it logs now is undone with it.
    set(4, 3, 42);
    log.undoTo(3);
    EXPECT_EQ(v, at[4]);
    log.undoTo(2);
    EXPECT_EQ(v, at[3]) << "nothing logged above level 2 is left";
    // Back at level 2 after the undo: its new entries belong to level 2, not to level 0.
    set(2, 3, 41);
    at[3] = v;
    set(3, 0, 12);
    log.undoTo(2);
    EXPECT_EQ(v, at[3]);
    log.undoTo(1);
    EXPECT_EQ(v, at[2]);
    EXPECT_EQ(v, (VALUES{11, 20, 30, 40}));
    log.undoTo(0);
    EXPECT_EQ(v, at[1]) << "level 0 keeps its own entries";
    set(1, 2, 32);
    log.undoAll();
    EXPECT_EQ(v, at[0]);
    EXPECT_TRUE(log.empty());
    // A full undo forgets the levels: a later entry at a low level is still undone by level.
    set(1, 1, 23);
    log.undoTo(0);
    EXPECT_EQ(v, at[0]);
}

TEST(UndoLog, UndoBelowEveryMarkEmptiesTheLog) {
    uint32_t x = 1;
    STACK<uint32_t> log;
    for (int level = 3; level < 1000; ++level) {
        log.push(level, &x);
        x = static_cast<uint32_t>(level);
    }
    log.undoTo(2);
    EXPECT_EQ(x, 1u);
    EXPECT_TRUE(log.empty());
    log.undoTo(-1); // nothing left: a no-op
    EXPECT_EQ(x, 1u);
}

} // namespace
