// The selectivity dictionary: incremental counts must equal a fresh count at every point.
#include "driver/globals.h"
#include "grounding/dictionary.h"

#include <gtest/gtest.h>

#include <random>

using namespace kex;

namespace {

// An atom of pred with the given arguments and predicate type t.
ATOM atom(const char *pred, std::vector<TERM> args, PREDICATE_NAMES::TYPE t) {
    return ATOM(pred, &args, t);
}

struct DictionaryTest : ::testing::Test {
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        EDB.clear();
        I.positive.clear();
        I.undefined.clear();
    }
};

} // namespace

TEST_F(DictionaryTest, CountsDistinctValuesByKindAtEveryPosition) {
    const auto E = PREDICATE_NAMES::TYPE_EDB;
    // The constant with index k and the integer k are different values.
    TERM c("dict_k");
    // At position 0 the values are c and the integer equal to c's index, which count as two
    // values; at position 1 the values are 1, 1 and 2.
    EDB.add(atom("dict_e", {c, TERM::integer(1)}, E));
    EDB.add(atom("dict_e", {TERM::integer(static_cast<int>(c.value)), TERM::integer(1)}, E));
    EDB.add(atom("dict_e", {c, TERM::integer(2)}, E));
    DBDICTIONARY d;
    ATOM probe = atom("dict_e", {TERM::variable(0), TERM::integer(1)}, E);
    // Position 0 holds two distinct values, c and the integer, even though their numbers are
    // equal.
    EXPECT_EQ(d.getSelectivity(probe, false, 0), 2.0);
    // A position where the asking literal has a constant still counts.
    EXPECT_EQ(d.getSelectivity(probe, false, 1), 2.0);
}

TEST_F(DictionaryTest, IncrementalCountsEqualAFreshCount) {
    const auto D = PREDICATE_NAMES::TYPE_IDB;
    // A fixed seed makes every round repeat the same way.
    std::mt19937 rng(5);
    auto randomAtom = [&] {
        // Arguments run over only 6 and 4 values, so atoms repeat often and the counts see
        // duplicates.
        return atom("dict_p",
                    {TERM::integer(static_cast<int>(rng() % 6)),
                     TERM::integer(static_cast<int>(rng() % 4))},
                    D);
    };
    INTERPRET delta;
    DBDICTIONARY d;
    d.setDelta(&delta);
    ATOM probe = atom("dict_p", {TERM::variable(0), TERM::variable(1)}, D);
    // Counts for dict_p are taken once here; after this they are kept current only through the
    // deltaChanging, deltaChanged and enterI calls in the loop.
    d.computeSelectivity(probe);
    for (int round = 0; round < 40; ++round) {
        // Delta is replaced, as between two iterations.
        d.deltaChanging();
        delta.positive.clear();
        delta.undefined.clear();
        for (int k = 0; k < 3; ++k) {
            ATOM a = randomAtom();
            (rng() % 2 ? delta.positive : delta.undefined).add(a);
        }
        d.deltaChanged();
        // Some atoms join I.
        for (int k = 0; k < 2; ++k) {
            ATOM a = randomAtom();
            if (I.positive.contains(a) || I.undefined.contains(a)) continue;
            (rng() % 2 ? I.positive : I.undefined).add(a);
            d.enterI(a);
        }
        // Counts from scratch over the same Delta and I; it must agree at both positions, with and
        // without the recursive flag.
        DBDICTIONARY fresh;
        fresh.setDelta(&delta);
        for (unsigned pos = 0; pos < 2; ++pos)
            for (bool recursive : {false, true})
                ASSERT_EQ(d.getSelectivity(probe, recursive, pos),
                          fresh.getSelectivity(probe, recursive, pos))
                    << "round " << round << " position " << pos << " recursive " << recursive;
    }
}

// Once frozen, rows keep only their counts; they must answer as an unfrozen row does, the
// distinct values of Delta included.
TEST_F(DictionaryTest, AFrozenRowAnswersAsBeforeTheFreeze) {
    const auto D = PREDICATE_NAMES::TYPE_IDB;
    INTERPRET delta;
    for (int k = 0; k < 50; ++k) {
        I.undefined.add(atom("dict_f", {TERM::integer(k % 7), TERM::integer(k)}, D));
        delta.positive.add(atom("dict_f", {TERM::integer(k % 11), TERM::integer(1)}, D));
    }
    DBDICTIONARY live, frozen;
    live.setDelta(&delta);
    frozen.setDelta(&delta);
    // Frozen before any query, so every answer comes from the kept counts.
    frozen.freeze();
    ATOM probe = atom("dict_f", {TERM::variable(0), TERM::variable(1)}, D);
    for (unsigned pos = 0; pos < 2; ++pos)
        for (bool recursive : {false, true})
            EXPECT_EQ(frozen.getSelectivity(probe, recursive, pos),
                      live.getSelectivity(probe, recursive, pos))
                << "position " << pos << " recursive " << recursive;
    // Recursive at position 0 gives 11, the distinct values of Delta; non-recursive at position 1
    // gives 50, the distinct values in I.
    EXPECT_EQ(frozen.getSelectivity(probe, true, 0), 11.0);
    EXPECT_EQ(frozen.getSelectivity(probe, false, 1), 50.0);
}
