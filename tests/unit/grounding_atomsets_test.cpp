// The flat atom sets the grounder walks: order, membership, erasure, and the id hash set.
#include "model/atomset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

using namespace kex;

namespace {

ATOM atom(const char *pred, std::vector<TERM> args) {
    return ATOM(pred, &args, PREDICATE_NAMES::TYPE_UNKNOWN);
}

std::vector<std::string> walk(const ATOMSET &s) {
    std::vector<std::string> out;
    for (auto it = s.begin(); it != s.end(); ++it) {
        std::ostringstream o;
        o << *it;
        out.push_back(o.str());
    }
    return out;
}

} // namespace

// Against a node-based reference: random adds and erases, interleaved with ordered walks,
// must give the same members in the same term order (integers by value, constants by
// interning index, kinds first).
TEST(GroundingAtomSets, MatchesAnOrderedReferenceUnderRandomChanges) {
    std::vector<TERM> terms;
    for (int v : {5, -3, 0, 12, 7})
        terms.push_back(TERM::integer(v));
    for (const char *c : {"as_zeta", "as_alpha", "as_mid"})
        terms.push_back(TERM(c));
    terms.push_back(FUNCTION_TERM::make("as_f", std::vector<TERM>{TERM::integer(1)}));
    std::vector<ATOM> pool;
    for (const TERM &a : terms)
        for (const TERM &b : terms)
            pool.push_back(atom("as_rand", {a, b}));

    std::mt19937 rng(7);
    ATOMSET set;
    std::set<ATOM, ATOM_LESS> reference;
    for (int step = 0; step < 3000; ++step) {
        const ATOM &a = pool[rng() % pool.size()];
        switch (rng() % 4) {
        case 0:
        case 1:
            EXPECT_EQ(set.add(a).second, reference.insert(a).second);
            break;
        case 2:
            EXPECT_EQ(set.erase(a), reference.erase(a) != 0);
            break;
        default: {
            std::vector<uint32_t> expected;
            for (const ATOM &r : reference)
                expected.push_back(r.getTuple());
            std::span<const uint32_t> got = set.tuples();
            ASSERT_EQ(std::vector<uint32_t>(got.begin(), got.end()), expected);
        }
        }
        ASSERT_EQ(set.size(), reference.size());
        ASSERT_EQ(set.contains(a), reference.count(a) == 1);
    }
    std::vector<uint32_t> unordered;
    set.forEachTuple([&](uint32_t t) { unordered.push_back(t); });
    std::sort(unordered.begin(), unordered.end());
    std::vector<uint32_t> expected;
    for (const ATOM &r : reference)
        expected.push_back(r.getTuple());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unordered, expected);
}

TEST(GroundingAtomSets, WalksInTermOrderAndFindsPositions) {
    ATOMSET set;
    set.add(atom("as_ord", {TERM::integer(10)}));
    set.add(atom("as_ord", {TERM::integer(2)}));
    set.add(atom("as_ord", {TERM("as_ord_c")}));
    EXPECT_EQ(walk(set), (std::vector<std::string>{"as_ord(as_ord_c)", "as_ord(2)", "as_ord(10)"}));
    // An erased atom added again appears once.
    set.erase(atom("as_ord", {TERM::integer(2)}));
    set.add(atom("as_ord", {TERM::integer(2)}));
    EXPECT_EQ(walk(set).size(), 3u);
    auto it = set.find(atom("as_ord", {TERM::integer(10)}));
    ASSERT_NE(it, set.end());
    EXPECT_EQ(std::next(it), set.end());
    EXPECT_EQ(set.find(atom("as_ord", {TERM::integer(3)})), set.end());
    // The iterator of add designates the atom, new or present.
    EXPECT_EQ((*set.add(atom("as_ord", {TERM::integer(10)})).first).getTuple(),
              atom("as_ord", {TERM::integer(10)}).getTuple());
}

TEST(GroundingAtomSets, IdSetEraseKeepsProbeRunsIntact) {
    // Many ids in a small table force long runs; erasing from the middle of a run must keep
    // every later member reachable.
    ID_SET ids;
    std::set<uint32_t> reference;
    std::mt19937 rng(3);
    for (int step = 0; step < 20000; ++step) {
        uint32_t id = rng() % 300;
        if (rng() % 3)
            EXPECT_EQ(ids.insert(id), reference.insert(id).second);
        else
            EXPECT_EQ(ids.erase(id), reference.erase(id) != 0);
    }
    EXPECT_EQ(ids.size(), reference.size());
    for (uint32_t id = 0; id < 300; ++id)
        EXPECT_EQ(ids.contains(id), reference.count(id) == 1) << id;
}

// A set holding a good share of all tuples keeps its members as a bitmap; it must answer,
// erase and walk exactly as before, and turn back into a hash set when it grows sparse.
TEST(GroundingAtomSets, DenseSetsBehaveLikeSparseOnes) {
    size_t n = TERM_TUPLES::table().size() / 4 + 2000;
    ATOMSET set;
    std::vector<ATOM> atoms;
    for (size_t k = 0; k < n; ++k)
        atoms.push_back(atom("as_dense", {TERM::integer(static_cast<int>(k))}));
    for (const ATOM &a : atoms)
        EXPECT_TRUE(set.add(a).second);
    for (size_t k = 0; k < n; k += 3)
        EXPECT_TRUE(set.erase(atoms[k]));
    EXPECT_FALSE(set.erase(atoms[0]));
    EXPECT_TRUE(set.add(atoms[0]).second);
    EXPECT_EQ(set.size(), n - (n + 2) / 3 + 1);
    std::span<const uint32_t> walked = set.tuples();
    ASSERT_EQ(walked.size(), set.size());
    for (size_t k = 1; k < walked.size(); ++k)
        EXPECT_LT(
            compare(TERM_TUPLES::table().get(walked[k - 1]), TERM_TUPLES::table().get(walked[k])),
            0);
    for (size_t k = 0; k < n; ++k)
        EXPECT_EQ(set.contains(atoms[k]), k == 0 || k % 3 != 0) << k;
    // Nearly everything erased, then a member whose tuple id lies far beyond the bitmap.
    for (size_t k = 4; k < n; ++k)
        set.erase(atoms[k]);
    for (int k = 0; k < 20000; ++k)
        atom("as_dense_other", {TERM::integer(k), TERM::integer(k)});
    ATOM late = atom("as_dense", {TERM("as_dense_late")});
    EXPECT_TRUE(set.add(late).second);
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains(late));
    EXPECT_TRUE(set.contains(atoms[1]));
    EXPECT_FALSE(set.contains(atoms[3]));
    EXPECT_FALSE(set.contains(atoms[5]));
}
