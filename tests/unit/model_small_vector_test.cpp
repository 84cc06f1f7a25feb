// The inline literal storage of ground bodies against std::vector, and the bodies built on it.
#include "model/rule.h"
#include "model/small_vector.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kex {
namespace {

using SMALL = SMALL_VECTOR<uint32_t, 2>;

void expectSame(const SMALL &s, const std::vector<uint32_t> &v) {
    ASSERT_EQ(s.size(), v.size());
    EXPECT_TRUE(std::equal(s.begin(), s.end(), v.begin()));
}

// Random inserts, erases, copies and moves across the inline/heap boundary, mirrored on a
// std::vector; every step must leave both equal.
TEST(SmallVector, RandomOperationsMatchVector) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        SMALL s;
        std::vector<uint32_t> v;
        for (int step = 0; step < 60; ++step) {
            uint32_t x = rng() % 1000;
            switch (rng() % 7) {
            case 0:
            case 1:
                s.push_back(x);
                v.push_back(x);
                break;
            case 2: {
                size_t at = rng() % (v.size() + 1);
                s.insert(s.begin() + at, x);
                v.insert(v.begin() + static_cast<ptrdiff_t>(at), x);
                break;
            }
            case 3:
                if (!v.empty()) {
                    size_t at = rng() % v.size();
                    s.erase(s.begin() + at);
                    v.erase(v.begin() + static_cast<ptrdiff_t>(at));
                }
                break;
            case 4: {
                SMALL copy(s);
                s = copy; // self-sized copy back
                expectSame(copy, v);
                break;
            }
            case 5: {
                SMALL moved(std::move(s));
                expectSame(moved, v);
                EXPECT_TRUE(s.empty());
                s = std::move(moved);
                break;
            }
            case 6:
                if (!v.empty()) {
                    // An element of the vector itself, pushed while it grows.
                    s.push_back(s[0]);
                    v.push_back(v[0]);
                }
                break;
            }
            expectSame(s, v);
        }
    }
}

TEST(SmallVector, EraseRangeAndClearKeepOrder) {
    SMALL s;
    for (uint32_t i = 0; i < 10; ++i)
        s.push_back(i);
    s.erase(s.begin() + 2, s.begin() + 5);
    expectSame(s, {0, 1, 5, 6, 7, 8, 9});
    s.clear();
    EXPECT_TRUE(s.empty());
    s.push_back(4);
    expectSame(s, {4});
}

// A ground body of up to two literals needs no heap block; the order of its parts and its
// equality do not depend on where the literals are kept.
TEST(SmallVector, GroundBodiesKeepTheirParts) {
    GCONJUNCTION body;
    body.add(GLITERAL(GATOM(3), true));
    body.add(GLITERAL(GATOM(1), false));
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body.positiveSize(), 1u);
    EXPECT_EQ(body[0].atom.index, 1u);
    EXPECT_TRUE(body[1].negative);
    body.add(GLITERAL(GATOM(2), false)); // the third literal moves the body to the heap
    EXPECT_EQ(body.positiveSize(), 2u);
    EXPECT_EQ(body[1].atom.index, 2u);
    EXPECT_EQ(body[2].atom.index, 3u);
    GCONJUNCTION copy(body);
    EXPECT_TRUE(copy == body);
    copy.erase(0);
    EXPECT_EQ(copy.positiveSize(), 1u);
    EXPECT_FALSE(copy == body);
    GCONSTRAINT c(std::move(copy));
    EXPECT_EQ(c.getBody().size(), 2u);
}

} // namespace
} // namespace kex
