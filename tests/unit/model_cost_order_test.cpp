// The kept order of a changing cost against a reference cost agrees with comparing the two
// costs whole: after every change, every new best and every fresh take, its order, the order
// with any weight added at any tracked level, and the highest difference are those of the plain
// level-by-level comparison, whatever the level counts, sparse levels, "no bound" entries and
// saturated sums.
#include "model/cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kex;

namespace {

// The printed cost, or its level count alone where printing every level would take long.
std::string text(const COST &c) {
    std::ostringstream s;
    if (c.getLevels() <= 64)
        s << c;
    else
        s << c.getLevels() << " levels";
    return s.str();
}

// The highest level where the two differ, by walking every level (small level counts only).
uint64_t plainHighestDifference(const COST &a, const COST &b) {
    for (uint64_t level = std::max(a.getLevels(), b.getLevels()); level >= 1; --level)
        if (a.read(level) != b.read(level)) return level;
    return 0;
}

// Checks the order against the plain comparisons of the two costs.
void expectAgreement(const COST_ORDER &order, const COST &cost, const COST &ref,
                     const std::string &step) {
    SCOPED_TRACE(step + ": " + text(cost) + " against " + text(ref));
    ASSERT_TRUE(order.agrees(cost, ref));
    EXPECT_EQ(order.compare(), cost.compare(ref));
    if (std::max(cost.getLevels(), ref.getLevels()) <= 64) {
        EXPECT_EQ(order.highestDifference(), plainHighestDifference(cost, ref));
    }
    const COST::VALUE weights[] = {0, 1, 999, 4294967296u, COST::MAX_SUM};
    for (unsigned s = 0; s < order.slots(); ++s)
        for (COST::VALUE w : weights) {
            COST added = cost;
            added.add(order.levelOf(s), w);
            EXPECT_EQ(order.compareAdding(s, w), added.compare(ref))
                << "weight " << w << " at level " << order.levelOf(s);
        }
}

TEST(CostOrder, AgreesWithWholeComparisonsThroughChanges) {
    std::mt19937 random(11);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const COST::VALUE values[] = {0, 1, 2, 1000, 4294967296u, COST::MAX_SUM, COST::NO_BOUND};
    auto value = [&] { return values[pick(3) == 0 ? pick(7) : pick(3)]; };
    for (int round = 0; round < 600; ++round) {
        // Small level counts most of the time, now and then levels far apart.
        bool sparse = pick(5) == 0;
        unsigned levels = sparse ? 3000000000u : 1 + pick(7);
        std::set<unsigned> trackedSet;
        for (unsigned k = pick(5); k > 0; --k)
            trackedSet.insert(sparse ? 1 + pick(levels) : 1 + pick(levels));
        if (sparse && pick(2)) trackedSet.insert(levels); // the highest level itself
        std::vector<unsigned> tracked(trackedSet.begin(), trackedSet.end());
        auto anyLevel = [&] {
            if (!tracked.empty() && pick(2))
                return tracked[pick(static_cast<unsigned>(tracked.size()))];
            return 1 + pick(levels);
        };

        COST cost(levels, 0);
        for (unsigned k = pick(4); k > 0; --k)
            cost.set(anyLevel(), value());
        // The reference has the same levels, fewer (down to none) or more.
        unsigned refLevels = pick(4) == 0 ? (sparse ? pick(levels) : pick(9)) : levels;
        COST ref(refLevels, pick(2) ? COST::NO_BOUND : 0);
        for (unsigned k = refLevels ? pick(4) : 0; k > 0; --k)
            ref.set(1 + pick(refLevels), value());

        COST_ORDER order;
        order.track(tracked);
        order.take(cost, ref);
        expectAgreement(order, cost, ref, "taken");
        for (int step = 0; step < 12 && !tracked.empty(); ++step) {
            unsigned s = pick(order.slots());
            unsigned level = order.levelOf(s);
            switch (pick(4)) {
            case 0:
                cost.set(level, value());
                order.set(s, cost.at(level));
                break;
            case 1:
                cost.add(level, value());
                order.set(s, cost.at(level));
                break;
            case 2:
                // A new best: the reference becomes the cost, which only equal level counts do.
                ref = cost;
                if (ref.getLevels() == cost.getLevels())
                    order.referenceIsCost();
                else
                    order.take(cost, ref);
                break;
            default:
                order.take(cost, ref);
                break;
            }
            expectAgreement(order, cost, ref, "step " + std::to_string(step));
            if (HasFatalFailure()) return;
        }
    }
}

// Enough tracked levels for three layers of summary bits: the highest difference is found
// across words and layers as it moves up and down.
TEST(CostOrder, HighestDifferenceAmongManyLevels) {
    const unsigned levels = 300000;
    std::vector<unsigned> tracked;
    for (unsigned l = 2; l <= levels; l += 2)
        tracked.push_back(l);
    COST cost(levels, 0), ref(levels, 0);
    COST_ORDER order;
    order.track(tracked);
    order.take(cost, ref);
    EXPECT_EQ(order.compare(), 0);
    EXPECT_EQ(order.highestDifference(), 0u);
    std::mt19937 random(3);
    std::set<unsigned> differing;
    for (int step = 0; step < 3000; ++step) {
        unsigned s = static_cast<unsigned>(random() % tracked.size());
        COST::VALUE v = random() % 3 == 0 ? 0 : 1 + random() % 2;
        cost.set(tracked[s], v);
        order.set(s, v);
        if (v != 0)
            differing.insert(tracked[s]);
        else
            differing.erase(tracked[s]);
        uint64_t expected = differing.empty() ? 0 : *differing.rbegin();
        ASSERT_EQ(order.highestDifference(), expected) << "step " << step;
        ASSERT_EQ(order.compare(), differing.empty() ? 0 : 1);
    }
    // Below the highest difference the next one decides when a weight closes the gap there.
    unsigned top = *differing.rbegin();
    unsigned topSlot = order.slotOf(top);
    ref.set(top, cost.at(top) + 5);
    order.take(cost, ref);
    EXPECT_EQ(order.compare(), -1);
    EXPECT_EQ(order.compareAdding(topSlot, 5), differing.size() > 1 ? 1 : 0);
    EXPECT_EQ(order.compareAdding(topSlot, 4), -1);
    order.referenceIsCost();
    EXPECT_EQ(order.highestDifference(), 0u);
    EXPECT_EQ(order.slotOf(3), COST_ORDER::NO_SLOT);
    EXPECT_EQ(order.firstSlotFrom(3), 1u);
}

// Untracked levels keep the difference they had when taken, and a level above a cost's own
// count reads as 0 there.
TEST(CostOrder, UntrackedLevelsAndLevelCounts) {
    COST cost(5, 0);
    cost.set(4, 7);
    COST bound(5, COST::NO_BOUND);
    COST_ORDER order;
    order.track({1, 2});
    order.take(cost, bound);
    EXPECT_EQ(order.highestDifference(), 5u); // every level is below "no bound"
    EXPECT_EQ(order.compare(), -1);
    EXPECT_EQ(order.compareAdding(0, COST::MAX_SUM), -1);

    COST none; // a reference without levels reads as 0 everywhere
    order.take(cost, none);
    EXPECT_EQ(order.highestDifference(), 4u);
    EXPECT_EQ(order.compare(), 1);
    cost.set(4, 0);
    order.take(cost, none);
    EXPECT_EQ(order.compare(), 0);
    EXPECT_EQ(order.compareAdding(1, 1), 1);
    EXPECT_EQ(order.compareAdding(1, 0), 0);
}

} // namespace
