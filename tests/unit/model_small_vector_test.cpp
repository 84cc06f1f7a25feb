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
// std::vector; every step must leave both equal, and the owner's value (the tag, kept in the
// same word as the inline count) unchanged.
TEST(SmallVector, RandomOperationsMatchVector) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        SMALL s;
        std::vector<uint32_t> v;
        uint32_t tag = 0;
        for (int step = 0; step < 60; ++step) {
            uint32_t x = rng() % 1000;
            if (rng() % 3 == 0) {
                tag = static_cast<uint32_t>(rng() % (v.size() + 1));
                s.setTag(tag);
            }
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
                EXPECT_EQ(copy.tag(), tag);
                s = copy; // self-sized copy back
                expectSame(copy, v);
                break;
            }
            case 5: {
                SMALL moved(std::move(s));
                expectSame(moved, v);
                EXPECT_EQ(moved.tag(), tag);
                EXPECT_TRUE(s.empty());
                EXPECT_EQ(s.tag(), 0u);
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
            EXPECT_EQ(s.tag(), tag);
        }
    }
}

TEST(SmallVector, EraseRangeAndClearKeepOrder) {
    SMALL s;
    for (uint32_t i = 0; i < 10; ++i)
        s.push_back(i);
    s.setTag(9);
    s.erase(s.begin() + 2, s.begin() + 5);
    expectSame(s, {0, 1, 5, 6, 7, 8, 9});
    EXPECT_EQ(s.tag(), 9u);
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.tag(), 0u);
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

// A ground constraint's counters share the body's last word: writing either side, across the
// move of the literals to the heap and back into another body, leaves the other intact.
TEST(SmallVector, ConstraintCountersAndBodyDoNotOverlap) {
    GCONJUNCTION body;
    body.add(GLITERAL(GATOM(5), true));
    body.add(GLITERAL(GATOM(6), false));
    GCONSTRAINT c(std::move(body));
    c.undefPosBody = 0xfffffffeu;
    c.undefNegBody = 0xfffffffdu;
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c.positiveSize(), 1u);
    EXPECT_EQ(c[0].atom.index, 6u);
    EXPECT_TRUE(c[1].negative);
    c.getBody().add(GLITERAL(GATOM(7), false)); // to the heap
    c.getBody() = GCONJUNCTION(c.getBody());    // assigned over the base
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c.positiveSize(), 2u);
    EXPECT_EQ(c.negativeSize(), 1u);
    EXPECT_EQ(c.undefPosBody, 0xfffffffeu);
    EXPECT_EQ(c.undefNegBody, 0xfffffffdu);
    GCONSTRAINTS all;
    all.push_back(c);
    all.emplace_back(GCONJUNCTION());
    EXPECT_EQ(all[0].getBody(), c.getBody());
    EXPECT_EQ(all[0].positiveSize(), 2u);
    EXPECT_TRUE(all[1].empty());
}

} // namespace
} // namespace kex
