// The order on look-ahead candidates: every criterion in its counter and its item form and
// reversed, the integer and the counter-by-counter combinations, and the invalid index, on
// hand-built records; records whose costs hold only the levels where they differ from their
// fill's base against the same records holding every level.
#include "search/heuristic.h"
#include "support/random.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace kex;
using kex::test::RANDOM;

namespace {

using INT = HeuristicCounters::INT;

// A record from its twelve integers in field order: E1 E2 E3 I1 I2 I3 satisfied strict
// bodiesTrue assigned nonHCFRules nonHCFAtoms.
HeuristicCounters rec(std::initializer_list<INT> v) {
    std::vector<INT> f(v);
    f.resize(12, 0);
    HeuristicCounters h;
    h.mbtEliminated = f[0];
    h.mbt2Eliminated = f[1];
    h.mbt3Eliminated = f[2];
    h.mbtIntroduced = f[3];
    h.mbt2Introduced = f[4];
    h.mbt3Introduced = f[5];
    h.satisfiedRules = f[6];
    h.satisfiedRulesStrict = f[7];
    h.bodiesTrue = f[8];
    h.atomsAssigned = f[9];
    h.nonHCFRulesTrueBody = f[10];
    h.nonHCFAtomsTrue = f[11];
    return h;
}

// A cost over eight levels with an entry for each, highest level first; the levels not given
// hold 0.
constexpr uint32_t LEVELS = 8;

HEURISTIC_COST dense(std::initializer_list<uint64_t> highestFirst) {
    std::vector<uint64_t> v(highestFirst);
    v.resize(LEVELS, 0);
    HEURISTIC_COST c;
    for (uint32_t i = 0; i < LEVELS; ++i)
        c.push({LEVELS - 1 - i, 0, v[i]});
    return c;
}

// The value of a cost made by dense() at the i-th highest level.
uint64_t highest(const HEURISTIC_COST &c, uint32_t i) {
    return c.at(LEVELS - 1 - i, 0);
}

// A record with costs: heuristicCost and eliminatedWCCost, highest level first.
HeuristicCounters costed(std::initializer_list<uint64_t> cost,
                         std::initializer_list<uint64_t> eliminated) {
    HeuristicCounters h;
    h.setCosts(true);
    *h.heuristicCost = dense(cost);
    *h.eliminatedWCCost = dense(eliminated);
    return h;
}

HeuristicItem item(const HeuristicCounters &literal, const HeuristicCounters &complement) {
    HeuristicItem i;
    i.literal = literal;
    i.complement = complement;
    i.hasComplement = true;
    return i;
}

int sign(int v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

const std::vector<unsigned> NONE;

struct COUNTER_ROW {
    unsigned criterion;
    HeuristicCounters x, y;
    int expected; // sign of compareByIndex(criterion, x, y)
};

// Each criterion in the counter form, with rows where it decides and where its exception or
// the asymmetric weights show.
TEST(SearchHeuristic, CounterFormCriteria) {
    const COUNTER_ROW rows[] = {
        {0, rec({3, 0, 0, 1}), rec({1}), 1},           // D1 2 against 1
        {0, rec({1}), rec({2, 0, 0, 1}), 0},           // D1 1 against 1
        {1, rec({0, 0, 0, 0}), rec({1}), 0},           // exactly one without E1: equal
        {1, rec({2}), rec({1}), 1},                    // both with E1: by D1
        {1, rec({0, 0, 0, 2}), rec({0, 0, 0, 1}), -1}, // both without E1: by D1
        {2, rec({0, 2, 0, 0, 1}), rec({0, 0, 0, 0, 0}), 1},
        {3, rec({0, 2}), rec({1, 0}), 0}, // exception of 1
        {3, rec({1, 2}), rec({1, 0}), 1},
        {4, rec({0, 0, 1}), rec({0, 0, 0, 0, 0, 1}), 1},
        {5, rec({0, 0, 1}), rec({1, 0, 0}), 0},
        {5, rec({1, 0, 0}), rec({1, 0, 3}), -1},
        {6, rec({0, 0, 0, 0, 0, 0, 5}), rec({0, 0, 0, 0, 0, 0, 4}), 1},
        {9, rec({2, 0, 0, 5}), rec({1}), 1}, // E1 alone, whatever I1
        {10, rec({0, 1}), rec({0, 2}), -1},
        {11, rec({0, 0, 4}), rec({0, 0, 3}), 1},
        {12, rec({1, 0, 0}), rec({1, 0, 0}), 1}, // all equal: +1 both ways
        {12, rec({1, 1}), rec({1, 0}), 1},       // D2 decides after D1
        {12, rec({0, 0, 0, 0, 0, 0, 0, 1}), rec({0, 0, 0, 0, 0, 0, 0, 2}), -1}, // strict
        {13, rec({1}), rec({0}), 1},
        {13, rec({0}), rec({3}), -1},
        {13, rec({1}), rec({3}), 0},
        // Criterion 14 counts D1 against the candidate: D1 3 ranks below D1 1.
        {14, rec({3}), rec({1}), -1},
        {14, rec({0, 1}), rec({0, 0}), -1},
        {15, rec({0, 0, 0, 0, 0, 0, 0, 3}), rec({0, 0, 0, 0, 0, 0, 0, 2}), 1},
        {16, rec({0, 0, 0, 0, 0, 0, 0, 3, 3}), rec({0, 0, 0, 0, 0, 0, 0, 1, 0}), -1},
        {21, rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 7}), rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 9}), -1},
        // 29-34 weigh D2 and D3 against the candidate in this form.
        {29, rec({0, 1}), rec({0, 0}), -1},
        {29, rec({0, 0, 1}), rec({0, 0, 0}), -1},
        {29, rec({25, 1}), rec({0, 0}), 1}, // 25 - 24
        {30, rec({0, 1}), rec({0, 0}), -1},
        {30, rec({9, 1}), rec({0, 0}), 1}, // 9 - 8
        {31, rec({3, 1}), rec({0, 0}), 0}, // 3 - 3
        {33, rec({0, 0, 1}), rec({0, 0, 0}), -1},
        {33, rec({2, 1}), rec({0, 0}), 1}, // 8 - 5
        {34, rec({1, 1}), rec({0, 0}), 1}, // 9 - 7
        {34, rec({0, 0, 1}), rec({0, 0, 0}), -1},
        // 1000 * nonHCFRulesTrueBody / (nonHCFAtomsTrue + 1): 1000 against 500.
        {37, rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}), rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}),
         1},
        // Costs: the smaller cost and the larger eliminated weight are better, highest
        // level first; a record without costs compares equal.
        {7, costed({1, 9}, {}), costed({2, 0}, {}), 1},
        {7, costed({1, 9}, {}), costed({1, 8}, {}), -1},
        {7, costed({1}, {}), rec({}), 0},
        {8, costed({}, {0, 5}), costed({}, {0, 4}), 1},
        {8, costed({}, {1, 0}), costed({}, {2, 0}), -1},
        {8, rec({}), costed({}, {1}), 0},
        {12, costed({1}, {}), costed({2}, {}), 1},    // cost after strict
        {12, costed({0}, {3}), costed({0}, {4}), -1}, // then the eliminated weight
    };
    GreaterEqualHeuristic order(NONE, NONE);
    for (const COUNTER_ROW &row : rows) {
        SCOPED_TRACE("criterion " + std::to_string(row.criterion));
        EXPECT_EQ(sign(order.compareByIndex(row.criterion, row.x, row.y)), row.expected);
        // 1000 + i reverses i, and 2000 + i is i again; criterion 12 gives +1 for equals
        // whatever the direction of its caller.
        EXPECT_EQ(sign(order.compareByIndex(1000 + row.criterion, row.x, row.y)), -row.expected);
        EXPECT_EQ(sign(order.compareByIndex(2000 + row.criterion, row.x, row.y)), row.expected);
    }
}

struct ITEM_ROW {
    unsigned criterion;
    unsigned type;
    HeuristicItem x, y;
    int expected;
};

// Each criterion in the item form: values combined from the literal's and the complement's
// records before the comparison.
TEST(SearchHeuristic, ItemFormCriteria) {
    const HeuristicCounters zero = rec({});
    const ITEM_ROW rows[] = {
        {0, 0, item(rec({2}), rec({1})), item(rec({1}), rec({1})), 1},
        {1, 0, item(rec({2}), zero), item(rec({0, 0, 0, 1}), rec({0, 0, 0, 1})), 0},
        {1, 0, item(rec({2}), zero), item(rec({1}), zero), 1},
        {2, 0, item(rec({0, 1}), rec({0, 1})), item(rec({0, 1}), zero), 1},
        {3, 0, item(rec({0, 1}), zero), item(rec({1}), zero), 0},
        {4, 1, item(rec({0, 0, 2}), rec({0, 0, 2})), item(rec({0, 0, 3}), rec({0, 0, 1})), 1},
        {5, 0, item(rec({1, 0, 2}), zero), item(rec({1}), zero), 1},
        {6, 0, item(rec({0, 0, 0, 0, 0, 0, 2}), rec({0, 0, 0, 0, 0, 0, 2})),
         item(rec({0, 0, 0, 0, 0, 0, 3}), zero), 1},
        {7, 0, item(costed({1}, {}), costed({1}, {})), item(costed({3}, {}), costed({0}, {})), 1},
        {8, 0, item(costed({}, {1}), costed({}, {1})), item(costed({}, {3}), zero), -1},
        {9, 0, item(rec({1}), rec({1})), item(rec({1}), zero), 1},
        {10, 1, item(rec({0, 2}), rec({0, 2})), item(rec({0, 3}), rec({0, 1})), 1},
        {11, 0, item(rec({0, 0, 1}), zero), item(rec({0, 0, 2}), zero), -1},
        {12, 0, item(rec({1}), rec({1})), item(rec({1}), rec({1})), 1},
        {13, 0, item(rec({1}), zero), item(zero, zero), 1},
        // The item form of 14 counts every term for the candidate: D1 3 ranks above D1 1.
        {14, 0, item(rec({3}), zero), item(rec({1}), zero), 1},
        {14, 0, item(rec({0, 1}), zero), item(zero, zero), 1},
        {15, 0, item(rec({0, 0, 0, 0, 0, 0, 0, 1}), zero),
         item(rec({0, 0, 0, 0, 0, 0, 0, 2}), zero), -1},
        {16, 1, item(rec({0, 0, 0, 0, 0, 0, 0, 3, 1}), rec({0, 0, 0, 0, 0, 0, 0, 2})),
         item(rec({0, 0, 0, 0, 0, 0, 0, 3}), rec({0, 0, 0, 0, 0, 0, 0, 1})), 1}, // 4 against 3
        {21, 0, item(rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), zero),
         item(rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 2}), zero), -1},
        {29, 0, item(rec({0, 1}), zero), item(zero, zero), 1},
        {30, 0, item(rec({0, 0, 1}), zero), item(zero, zero), 1},
        {31, 0, item(rec({0, 1}), zero), item(rec({3}), zero), 0},
        {33, 0, item(rec({0, 0, 1}), zero), item(zero, zero), 1},
        {34, 0, item(rec({0, 1}), zero), item(rec({1}), zero), -1}, // 7 against 9
        {37, 0, item(rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), zero),
         item(rec({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}), zero), 1},
    };
    GreaterEqualHeuristic order(NONE, NONE);
    for (const ITEM_ROW &row : rows) {
        SCOPED_TRACE("criterion " + std::to_string(row.criterion) + " type " +
                     std::to_string(row.type));
        EXPECT_EQ(sign(order.compareByIndex(row.criterion, row.type, row.x, row.y)), row.expected);
        EXPECT_EQ(sign(order.compareByIndex(1000 + row.criterion, row.type, row.x, row.y)),
                  -row.expected);
    }
}

// Every combination type decides the same pair of candidates its own way: x has D1 3 and -1,
// y has 1 and 1.
TEST(SearchHeuristic, CombinationTypesOnCriterionZero) {
    HeuristicItem x = item(rec({3}), rec({0, 0, 0, 1}));
    HeuristicItem y = item(rec({1}), rec({1}));
    // type: x's value, y's value
    const struct {
        unsigned type;
        int expected;
    } rows[] = {
        {0, 0},  // 2, 2
        {1, -1}, // -3, 1
        {2, 1},  // 2 + 3072, 2 + 1024
        {3, -1}, // 0, 4
        {4, 1},  // 5, 3
        {5, -1}, // -1, 1
        {6, 1},  // 3, 1
        {7, -1}, // 3, 5
        {8, -1}, // 5, 7
    };
    GreaterEqualHeuristic order(NONE, NONE);
    for (const auto &row : rows)
        EXPECT_EQ(sign(order.compareByIndex(0, row.type, x, y)), row.expected)
            << "type " << row.type;
}

TEST(SearchHeuristic, IntegerCombination) {
    const struct {
        unsigned type;
        INT a, b, expected;
    } rows[] = {
        {0, 2, 3, 5},
        {1, 2, 3, 6},
        {2, 2, 3, 2 + 3 + 1024 * 6},
        {2, 3, -1, 2 + 3072}, // a + b >= 0 with a negative term: the product is taken off
        {2, -3, 1, -2},       // a + b < 0: the sum alone
        {3, 2, 3, 12},
        {4, 2, 3, 7},
        {5, 2, 3, 2},
        {6, 2, 3, 3},
        {7, 2, 3, 12},
        {8, 2, 3, 17},
        {9, 2, 3, 0},
        {100, 2, 3, 0},
        // Saturation instead of wrapping: a huge product still ranks highest.
        {1, INT64_MAX / 2, 4, INT64_MAX},
    };
    for (const auto &row : rows)
        EXPECT_EQ(GreaterEqualHeuristic::CombineHeuristics(row.type, row.a, row.b), row.expected)
            << "type " << row.type << " on " << row.a << ", " << row.b;
}

// The counter-by-counter combination: the integers follow the record arithmetic; costs add
// or multiply level by level between records and stay as they are under "+ n" and "* n".
TEST(SearchHeuristic, RecordCombination) {
    HeuristicCounters L = rec({2, 1, 0, 1, 0, 0, 4});
    HeuristicCounters R = rec({1, 0, 0, 2, 0, 0, 3});
    L.setCosts(true);
    R.setCosts(true);
    *L.heuristicCost = dense({5});
    *R.heuristicCost = dense({7});
    *L.eliminatedWCCost = dense({0, 2});
    *R.eliminatedWCCost = dense({0, 3});
    HeuristicItem i = item(L, R);
    // The order used by 5 and 6: by D1 alone (L has 1, R has -1).
    std::vector<unsigned> byD1{0};
    GreaterEqualHeuristic order(byD1, NONE);
    const struct {
        unsigned type;
        INT e1, sat;   // mbtEliminated and satisfiedRules of the result
        uint64_t cost; // heuristicCost, highest slot
        uint64_t elim; // eliminatedWCCost, second slot
    } rows[] = {
        {0, 3, 7, 12, 5},
        {1, 2, 12, 35, 6},
        {2, 1024 * 2 + 3, 1024 * 12 + 7, 35 + 5 + 7, 6 + 2 + 3},
        {3, 3 * 2, 5 * 4, 35, 6},
        {4, 5, 11, 12, 5},
        {5, 1, 3, 7, 3}, // the worse: R
        {6, 2, 4, 5, 2}, // the better: L
        {7, 4 + 2 + 1, 8 + 6 + 3, 5 + 7 + 7, 2 + 3 + 3},
        {8, 6 + 3 + 1, 12 + 9 + 3, 5 + 7 + 7, 2 + 3 + 3},
    };
    for (const auto &row : rows) {
        HeuristicCounters p = order.CombineHeuristics(row.type, i);
        SCOPED_TRACE("type " + std::to_string(row.type));
        EXPECT_EQ(p.mbtEliminated, row.e1);
        EXPECT_EQ(p.satisfiedRules, row.sat);
        EXPECT_EQ(highest(*p.heuristicCost, 0), row.cost);
        EXPECT_EQ(highest(*p.eliminatedWCCost, 1), row.elim);
    }
    HeuristicCounters offset = L + 10, scaled = L * 10;
    EXPECT_EQ(offset.mbtEliminated, 12);
    EXPECT_EQ(offset.nonHCFAtomsTrue, 10);
    EXPECT_EQ(scaled.satisfiedRules, 40);
    EXPECT_EQ(*offset.heuristicCost, *L.heuristicCost);
    EXPECT_EQ(*scaled.eliminatedWCCost, *L.eliminatedWCCost);
}

// A look-ahead's record in both forms over one fill's base: sparse, with entries at the levels
// the look-ahead raised alone (now and then more than a record holds inline), and dense, with an
// entry at every level. The integers are small, so that the costs often decide.
void recordPair(RANDOM &random, const std::vector<uint64_t> &base, unsigned raised,
                HeuristicCounters &sparse, HeuristicCounters &dense) {
    sparse = rec({random.below(2), 0, 0, random.below(2), 0, 0, 0, random.below(2)});
    sparse.setCosts(true);
    dense = sparse;
    for (uint32_t s = static_cast<uint32_t>(base.size()); s-- > 0;) {
        uint64_t value = base[s];
        if (random.chance(raised))
            value = random.chance(5) ? HEURISTIC_COST::MAX
                                     : HEURISTIC_COST::sum(value, 1 + random.below(3));
        uint64_t eliminated = random.chance(raised) ? 1 + random.below(3) : 0;
        dense.heuristicCost->push({s, base[s], value});
        dense.eliminatedWCCost->push({s, 0, eliminated});
        // A raise by 0 keeps an entry equal to the base.
        if (value != base[s] || random.chance(5)) sparse.heuristicCost->push({s, base[s], value});
        if (eliminated != 0) sparse.eliminatedWCCost->push({s, 0, eliminated});
    }
}

TEST(SearchHeuristic, SparseCostsRankAsDense) {
    const unsigned criteria[] = {7, 8, 12, 1007, 1008, 1012, 0, 15, 6};
    RANDOM random(3124);
    for (unsigned round = 0; round < 400; ++round) {
        std::vector<uint64_t> base(1 + random.below(20));
        for (uint64_t &b : base)
            b = random.chance(40)  ? 0
                : random.chance(5) ? HEURISTIC_COST::MAX - random.below(2)
                                   : random.below(4);
        unsigned raised = random.chance(15) ? 70 : 15;
        std::vector<unsigned> sequence, types;
        for (unsigned k = 1 + random.below(4); k > 0; --k) {
            sequence.push_back(criteria[random.below(9)]);
            types.push_back(random.below(9));
        }
        GreaterEqualHeuristic order(sequence, types);
        std::vector<HeuristicItem> sparse(5), dense(5);
        for (size_t i = 0; i < sparse.size(); ++i) {
            recordPair(random, base, raised, sparse[i].literal, dense[i].literal);
            recordPair(random, base, raised, sparse[i].complement, dense[i].complement);
            sparse[i].hasComplement = dense[i].hasComplement = true;
        }
        std::string shown = "round " + std::to_string(round) + " " +
                            testing::PrintToString(sequence) + " " + testing::PrintToString(types);
        for (size_t x = 0; x < sparse.size(); ++x) {
            for (size_t y = 0; y < sparse.size(); ++y) {
                ASSERT_EQ(order(sparse[x], sparse[y]), order(dense[x], dense[y]))
                    << shown << ", items " << x << ", " << y;
                ASSERT_EQ(order(sparse[x].literal, sparse[y].complement),
                          order(dense[x].literal, dense[y].complement))
                    << shown << ", records " << x << ", " << y;
            }
            for (unsigned t = 0; t <= GreaterEqualHeuristic::MAX_COMBINATION; ++t) {
                HeuristicCounters ps = order.CombineHeuristics(t, sparse[x]);
                HeuristicCounters pd = order.CombineHeuristics(t, dense[x]);
                for (uint32_t s = 0; s < base.size(); ++s) {
                    ASSERT_EQ(ps.heuristicCost->at(s, base[s]), pd.heuristicCost->at(s, base[s]))
                        << shown << ", type " << t << ", slot " << s;
                    ASSERT_EQ(ps.eliminatedWCCost->at(s, 0), pd.eliminatedWCCost->at(s, 0))
                        << shown << ", type " << t << ", slot " << s;
                }
            }
        }
    }
}

// The whole sequence: the first criterion that is not 0 decides, equals are at least as good
// both ways, and a reversed criterion prefers the smaller value.
TEST(SearchHeuristic, SequenceOrder) {
    std::vector<unsigned> defaults{0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    GreaterEqualHeuristic order(defaults, NONE);
    const struct {
        HeuristicCounters x, y;
        bool xAtLeastY, yAtLeastX;
    } rows[] = {
        {rec({1, 1}), rec({1, 0}), true, false},       // equal D1: by D2
        {rec({1, 0, 1}), rec({1, 0, 0}), true, false}, // then D3
        {rec({1, 0, 0, 0, 0, 0, 0, 2}), rec({1, 0, 0, 0, 0, 0, 0, 1}), true, false}, // strict
        {rec({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), rec({1}), true, false},             // then 37
        {rec({1, 0, 0, 0, 0, 0, 0, 0, 0, 5}), rec({1}), true, true},          // 21 is not in it
        {rec({5, 0, 0, 0, 0, 0, 9}), rec({5, 0, 0, 0, 0, 0, 1}), true, true}, // 6 not in it
    };
    for (const auto &row : rows) {
        EXPECT_EQ(order(row.x, row.y), row.xAtLeastY);
        EXPECT_EQ(order(row.y, row.x), row.yAtLeastX);
    }
    std::vector<unsigned> reversed{1000};
    GreaterEqualHeuristic smaller(reversed, NONE);
    EXPECT_TRUE(smaller(rec({1}), rec({3})));
    EXPECT_FALSE(smaller(rec({3}), rec({1})));

    // The item form takes each criterion's combination type from the same position.
    std::vector<unsigned> criteria{0, 2}, types{1, 0};
    GreaterEqualHeuristic items(criteria, types);
    HeuristicItem x = item(rec({2, 1}), rec({2})), y = item(rec({4}), rec({1, 3}));
    EXPECT_FALSE(items(x, y)); // D1 product 4 against 4, then D2 sum 1 against 3
    EXPECT_TRUE(items(y, x));
}

TEST(SearchHeuristicDeathTest, InvalidIndexEndsTheRun) {
    GreaterEqualHeuristic order(NONE, NONE);
    HeuristicCounters x = rec({1}), y = rec({2});
    for (unsigned index : {17u, 20u, 22u, 28u, 32u, 35u, 36u, 38u, 999u})
        EXPECT_EXIT(order.compareByIndex(index, x, y), testing::ExitedWithCode(1),
                    std::to_string(index) + ": Invalid heuristic comparison index.")
            << index;
    // A reversed invalid index is reported reduced, in either form.
    EXPECT_EXIT(order.compareByIndex(1017, x, y), testing::ExitedWithCode(1),
                "^17: Invalid heuristic comparison index.");
    EXPECT_EXIT(order.compareByIndex(2032, 0, item(x, y), item(y, x)), testing::ExitedWithCode(1),
                "^32: Invalid heuristic comparison index.");
}

} // namespace
