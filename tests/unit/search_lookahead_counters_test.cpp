// The twelve counters one look-ahead records, on small ground programs built here, against
// values worked out by hand from the propagation rules; the order of the candidate cache after
// a root fill and which value of its front literal the search tries first.
//
// Every look-ahead runs with the state check on: the interpretation, the counters in the
// program and the support counts must be as before once it is undone.
#include "search/generate.h"
#include "support/builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kex {

// The seam into the generator: the initial propagation of a run, then single look-aheads and
// cache fills at the root level.
struct LookaheadTestAccess {
    explicit LookaheadTestAccess(MODEL_GENERATOR &generator)
        : g(generator), I(generator.costLevels, TV_UNDEFINED) {
        I.cost = *g.lowerBound;
        g.seedCostLevels(I.cost);
        g.level = 0;
        g.chosenAtoms = std::make_unique<GATOMSET>();
        g.initialiseLinearDataStructures(I);
        g.initNonHCFRules();
        consistent = g.ComputeWellFounded(I);
        g.level = 1;
        I.trailing = true;
    }
    ~LookaheadTestAccess() {
        g.counterStack.undoAll();
        g.supportStack.undoAll();
        g.done();
    }

    // One look-ahead: the atom false, true, or (neither) must-be-true. False when it failed.
    bool look(uint32_t a, bool asFalse, bool asTrue) {
        bool failed = g.Lookahead(a, asFalse, asTrue, I);
        g.lookaheadQueue.clear();
        return !failed;
    }
    const HeuristicCounters &counters() const { return g.heuristicCounters; }

    // The root fill of the candidate cache; false when it found the level inconsistent.
    bool fill() {
        g.heuristicPT.open(0, I);
        return g.heuristicPT.init();
    }
    const HeuristicPT &cache() { return g.heuristicPT; }
    // The k-th literal the root keeps, and the item of the fill it was ranked as.
    const CACHED_LITERAL &literal(size_t k) { return g.heuristicPT.kept.at(first() + k); }
    const HeuristicItem &item(size_t k) {
        const RANKED_ITEMS &ranked = g.heuristicPT.ranked;
        EXPECT_LT(first() + k, ranked.size());
        const HeuristicItem &i = ranked[first() + k];
        EXPECT_EQ(i.atom, literal(k).atom);
        return i;
    }
    bool firstValue(size_t k) const {
        GLITERAL l;
        bool first = true;
        g.heuristicLiteral(g.heuristicPT.kept.at(this->first() + k), l, first);
        return first;
    }
    size_t first() const { return g.heuristicPT.levels[0].next; }
    TruthValue value(uint32_t a) const { return I.values[a]; }
    // The fill's level as a deeper level of the search would have it.
    void setLevel(int level) { g.level = level; }
    // The marks and counts of the last fill, of the plain passes or of the kept state.
    bool lookedAhead(uint32_t a) const {
        return g.reuse.active() ? g.reuse.marked(a) : g.lookedAheadPositive[a] != 0;
    }
    uint32_t twoLiteralCount(uint32_t a) const {
        if (g.reuse.active()) return g.reuse.twoLiteralCount(a);
        return g.twoLiteralClausesPositive[a] + g.twoLiteralClausesNegative[a];
    }

    MODEL_GENERATOR &g;
    GINTERPRET I;
    bool consistent = false;
};

} // namespace kex

using namespace kex;
using namespace kex::test;

namespace {

// The twelve integers in field order, written as E1 E2 E3 I1 I2 I3 satisfied strict
// bodiesTrue assigned nonHCFRules nonHCFAtoms.
struct TWELVE {
    HeuristicCounters::INT v[12];
};

std::string show(const TWELVE &t) {
    static const char *names[12] = {"E1",         "E2",       "E3",          "I1",
                                    "I2",         "I3",       "sat",         "strict",
                                    "bodiesTrue", "assigned", "nonHCFRules", "nonHCFAtoms"};
    std::string s;
    for (int k = 0; k < 12; ++k) {
        s += names[k];
        s += '=';
        s += std::to_string(t.v[k]);
        s += ' ';
    }
    return s;
}

TWELVE twelve(const HeuristicCounters &h) {
    return {{h.mbtEliminated, h.mbt2Eliminated, h.mbt3Eliminated, h.mbtIntroduced, h.mbt2Introduced,
             h.mbt3Introduced, h.satisfiedRules, h.satisfiedRulesStrict, h.bodiesTrue,
             h.atomsAssigned, h.nonHCFRulesTrueBody, h.nonHCFAtomsTrue}};
}

class LookaheadCountersTest : public ::testing::Test {
protected:
    void SetUp() override {
        GATOM::frozen = false;
        LookaheadStateChecks = true;
    }
    void TearDown() override { LookaheadStateChecks = false; }

    GATOM a(std::string_view name) { return gatom(atom(prefix + std::string(name))); }
    uint32_t index(std::string_view name) { return a(name).index; }

    // Reads "h1 v h2 :- b, not c." and ":- b, not c." statements into the ground program.
    void program(std::string_view text) {
        auto atomOf = [&](std::string_view name) { return a(name); };
        for (std::string_view st : splitTrimmed(text, "."))
            if (!st.empty()) groundStatement(st, atomOf, rules, constraints);
    }

    // The ground N-queens program of the benchmark's encoding, with the facts n(i) gone:
    // "q v nq" per square, "row(i) :- q(i,j)", ":- not row(i)", and the two-queen constraints
    // of rows, columns and diagonals. Atoms are made row by row.
    void queens(int n) {
        auto sq = [](const char *p, int i, int j) {
            std::string s(p);
            s += '_';
            s += std::to_string(i);
            s += '_';
            s += std::to_string(j);
            return s;
        };
        std::string text;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                text += sq("q", i, j) + " v " + sq("nq", i, j) + ". ";
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                text += sq("row", i, 0) + " :- " + sq("q", i, j) + ". ";
        for (int i = 1; i <= n; ++i)
            text += ":- not " + sq("row", i, 0) + ". ";
        for (int x = 1; x <= n; ++x)
            for (int y = 1; y <= n; ++y)
                for (int z = 1; z <= n; ++z)
                    for (int w = 1; w <= n; ++w) {
                        bool attack = (x == z && y < w) || (y == w && x < z) ||
                                      (x < z && (z - x == w - y || z - x == y - w));
                        if (attack) text += ":- " + sq("q", x, y) + ", " + sq("q", z, w) + ". ";
                    }
        program(text);
    }

    std::unique_ptr<MODEL_GENERATOR> generator(SEARCH_OPTIONS options = {}) {
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
        bound = std::make_unique<COST>(0, COST::NO_BOUND);
        violated = std::make_unique<COST>(0, 0);
        std::vector<unsigned> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
        std::vector<unsigned> types(criteria.size(), 0);
        auto g = std::make_unique<MODEL_GENERATOR>(
            rules, constraints, weak, nullptr, nullptr, nullptr, models, bound.get(),
            MODEL_GENERATOR::FLAG_MODEL_CHECKS, nullptr, nullptr, false, violated.get(), false,
            false, false, false, 0, 0, criteria, types, options);
        g->checkCounters = g->failOnMismatch = true;
        return g;
    }

    std::string prefix =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_";
    GRULES rules;
    GCONSTRAINTS constraints;
    GWEAKCONSTRAINTS weak;
    unsigned models = 0;
    std::unique_ptr<COST> bound, violated;
};

struct LOOK {
    const char *program;
    const char *atom;
    bool asFalse, asTrue;
    TWELVE expected;
    const char *why;
};

TEST_F(LookaheadCountersTest, CountersOfOneLookaheadMatchTheHandTable) {
    const LOOK cases[] = {
        // a true: "a v b" satisfied by its head (no body: strict); b loses its only support
        // and is made false. Assigned a, b.
        {"a v b.", "a", false, true, {{0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0}}, "disjunction, a"},
        // a false: one open head atom left, b true; b then satisfies the rule by its head
        // with no body left open: strict. undefHead stays 1, no bodiesTrue.
        {"a v b.", "a", true, false, {{0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0}}, "disjunction, not a"},
        // p is must-be-true (":- not p") with k supports "p :- ai", each ai from "ai v ci".
        // c1 true: "a1 v c1" satisfied (strict), a1 false, "p :- a1" satisfied by its body
        // with p still open and a1 counted open: not strict. p loses a support:
        // 4 -> 3 counts I3; 3 -> 2 counts I2 and E3.
        {"p :- a1. p :- a2. p :- a3. p :- a4. a1 v c1. a2 v c2. a3 v c3. a4 v c4. :- not p.",
         "c1",
         false,
         true,
         {{0, 0, 0, 0, 0, 1, 2, 1, 0, 2, 0, 0}},
         "support 4 -> 3"},
        {"p :- a1. p :- a2. p :- a3. a1 v c1. a2 v c2. a3 v c3. :- not p.",
         "c1",
         false,
         true,
         {{0, 0, 1, 0, 1, 0, 2, 1, 0, 2, 0, 0}},
         "support 3 -> 2"},
        // 2 -> 1: the last rule "p :- a2" is forced: a2 must-be-true (I1; a2 has one
        // support), c2 false; "a2 v c2" with a true body makes a2 true from must-be-true (E1,
        // one support); "p :- a2" has its body true apart from a2: bodiesTrue; a2 true makes
        // p true (E1, one support). Satisfied: "a1 v c1" strict, "p :- a1" not, "a2 v c2"
        // strict (no body), "p :- a2" strict (body true). Assigned c1, a1, a2, c2.
        {"p :- a1. p :- a2. a1 v c1. a2 v c2. :- not p.",
         "c1",
         false,
         true,
         {{2, 0, 0, 1, 0, 0, 4, 3, 1, 4, 0, 0}},
         "support 2 -> 1"},
        // t true: "t v u" satisfied (strict), u false; ":- not p, t" has one open literal
        // left, so p becomes must-be-true with its support count at that moment: 2 counts
        // I2, 3 counts I3, 4 neither. p then satisfies the constraint (strict). Assigned t, u,
        // p.
        {"p :- a. p :- b. a v x. b v y. t v u. :- not p, t.",
         "t",
         false,
         true,
         {{0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 0, 0}},
         "mbt with 2 supports"},
        {"p :- a. p :- b. p :- c. a v x. b v y. c v z. t v u. :- not p, t.",
         "t",
         false,
         true,
         {{0, 0, 0, 1, 0, 1, 2, 2, 0, 3, 0, 0}},
         "mbt with 3 supports"},
        {"p :- a. p :- b. p :- c. p :- d. a v x. b v y. c v z. d v e. t v u. :- not p, t.",
         "t",
         false,
         true,
         {{0, 0, 0, 1, 0, 0, 2, 2, 0, 3, 0, 0}},
         "mbt with 4 supports"},
        // t true falsifies h, then b (constraint order). h false: "h v nh" leaves nh, which
        // becomes true; "h :- b, e" has undefHead 0 (bodiesTrue). b false then satisfies
        // "h :- b, e" by its body while its head is all false: strict. Satisfied, all strict:
        // "t v nt", ":- t, h", "h :- b, e", ":- t, b", "h v nh", "b v nb". Assigned t, nt, h,
        // b, nh, nb.
        {"t v nt. h v nh. b v nb. e v ne. h :- b, e. :- t, h. :- t, b.",
         "t",
         false,
         true,
         {{0, 0, 0, 0, 0, 0, 6, 6, 1, 6, 0, 0}},
         "strict by a false head"},
        // a true: na false satisfies "q :- na" and "r :- na, b" by their bodies with their
        // heads and bodies still open: not strict; q and r lose their only support.
        {"a v na. q :- na. r :- na, b. b v nb.",
         "a",
         false,
         true,
         {{0, 0, 0, 0, 0, 0, 3, 1, 0, 4, 0, 0}},
         "not strict"},
    };
    for (const LOOK &c : cases) {
        SCOPED_TRACE(c.why);
        rules.clear();
        constraints.clear();
        program(c.program);
        uint32_t atom = index(c.atom);
        std::unique_ptr<MODEL_GENERATOR> g = generator();
        LookaheadTestAccess access(*g);
        ASSERT_TRUE(access.consistent);
        ASSERT_TRUE(access.look(atom, c.asFalse, c.asTrue));
        EXPECT_EQ(show(twelve(access.counters())), show(c.expected));
        EXPECT_EQ(g->counterMismatches, 0u);
    }
}

// a false satisfies its constraints ":- a, c_i" whose c_i is still open (odd i) and not those
// the root already satisfied (even i: c_i has no rule). The flags of an atom's constraints are
// set a word of 32 at a time where they share words, one at a time where they do not: fillers
// ":- b, e_j" (satisfied at the root) space them apart.
TEST_F(LookaheadCountersTest, AnAtomMadeFalseCountsOnlyTheConstraintsItNewlySatisfies) {
    struct CASE {
        int k, spacing;
    };
    const CASE cases[] = {{8, 0}, {12, 5}, {9, 40}, {70, 0}, {40, 17}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " spaced by " + std::to_string(c.spacing));
        rules.clear();
        constraints.clear();
        prefix = "s" + std::to_string(c.k) + "_" + std::to_string(c.spacing) + "_";
        std::string text = "a v na. b v nb. ";
        int fillers = 0, open = 0;
        for (int i = 1; i <= c.k; ++i) {
            std::string ci = "c" + std::to_string(i);
            if (i % 2 == 1) {
                text += ci + " v d" + std::to_string(i) + ". ";
                ++open;
            }
            text += ":- a, " + ci + ". ";
            for (int j = 0; j < c.spacing; ++j)
                text += ":- b, e" + std::to_string(fillers++) + ". ";
        }
        program(text);
        std::unique_ptr<MODEL_GENERATOR> g = generator();
        LookaheadTestAccess access(*g);
        ASSERT_TRUE(access.consistent);
        ASSERT_TRUE(access.look(index("a"), true, false));
        // "a v na" by na (strict, no body) and the open constraints; assigned a and na.
        TWELVE expected = {{0, 0, 0, 0, 0, 0, 1 + open, 1 + open, 0, 2, 0, 0}};
        EXPECT_EQ(show(twelve(access.counters())), show(expected));
        EXPECT_EQ(g->counterMismatches, 0u);
    }
}

// q(1,1) true and false at the root of 4- and 5-queens. With the attacked squares F (9 and
// 12) false and their nq true:
// - assigned: q11, nq11, F, nq of F (2 + 2|F|);
// - row 1 true from must-be-true while it still has every support (E1 = 1, no E2/E3);
// - each other row loses two supports (its column and its diagonal square): 4 -> 3 -> 2 in
//   4-queens (I3, then I2 and E3, three rows), 5 -> 4 -> 3 in 5-queens (I3, four rows);
// - satisfied: the two-queen constraints that hold a square of F (76 - 11 = 65 and
//   160 - 42 = 118: the others lie within the squares left open), all strict; the 1 + |F|
//   disjunctions (strict, no body); the N rules of row 1, satisfied by row 1 true before the
//   falsity of the other squares of row 1 is propagated, so strict only for q11's own; the
//   rules of the squares of F outside row 1 (6 and 8), not strict (row and body open);
// - bodiesTrue: "row(1) :- q(1,1)".
// q(1,1) false: the |F| constraints with q11 (strict), "row(1) :- q(1,1)" (not strict, row 1
// one support less: 4 -> 3 is I3 in 4-queens), and "q11 v nq11" by nq11 (strict).
TEST_F(LookaheadCountersTest, QueensRootLookaheadsMatchTheHandTable) {
    struct CASE {
        int n;
        bool asFalse, asTrue;
        TWELVE expected;
    };
    const CASE cases[] = {
        {4, false, true, {{1, 0, 3, 0, 3, 3, 65 + 20, 65 + 11, 1, 20, 0, 0}}},
        {4, true, false, {{0, 0, 0, 0, 0, 1, 11, 10, 0, 2, 0, 0}}},
        {5, false, true, {{1, 0, 0, 0, 0, 4, 118 + 26, 118 + 14, 1, 26, 0, 0}}},
        {5, true, false, {{0, 0, 0, 0, 0, 0, 14, 13, 0, 2, 0, 0}}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.asTrue ? " q11 true" : " q11 false"));
        rules.clear();
        constraints.clear();
        queens(c.n);
        std::unique_ptr<MODEL_GENERATOR> g = generator();
        LookaheadTestAccess access(*g);
        ASSERT_TRUE(access.consistent);
        ASSERT_TRUE(access.look(index("q_1_1"), c.asFalse, c.asTrue));
        EXPECT_EQ(show(twelve(access.counters())), show(c.expected));
    }
}

// "a v b": the look-ahead on a also ranks b from a's two records (b true is a false, b false
// is a true), so the two items combine to equal records and b, inserted later, stands first.
// b's literal record (a false) is no worse than its complement's (a true): b true goes first.
TEST_F(LookaheadCountersTest, TwoHeadAtomShortcutRanksTheOtherAtomFirst) {
    program("a v b.");
    std::unique_ptr<MODEL_GENERATOR> g = generator();
    LookaheadTestAccess access(*g);
    ASSERT_TRUE(access.fill());
    ASSERT_EQ(access.cache().size(), 2u);
    const HeuristicItem &front = access.item(0), &second = access.item(1);
    EXPECT_EQ(front.atom, index("b"));
    EXPECT_EQ(second.atom, index("a"));
    EXPECT_EQ(show(twelve(front.literal)), show(twelve(second.complement)));
    EXPECT_EQ(show(twelve(front.complement)), show(twelve(second.literal)));
    EXPECT_TRUE(access.firstValue(0));
    EXPECT_EQ(g->lookaheadsPerformed, 2u); // a true and a false only
}

// The root of 4-queens: every centre square true fails its look-ahead (q22 true leaves row 1
// only q14, which then leaves row 3 nothing), so the fill makes them false. Each edge square
// other than a corner, tried true, completes a solution by forcing three rows (D1 = 1 + 3),
// its complement forces nothing (D1 = 0); a corner true forces nothing (D1 = 1). So the five
// items of the cache are edge squares or their nq partners, and the first value tried puts a
// queen on the square.
TEST_F(LookaheadCountersTest, QueensRootCacheHoldsEdgeSquaresQueenFirst) {
    queens(4);
    std::unique_ptr<MODEL_GENERATOR> g = generator();
    LookaheadTestAccess access(*g);
    ASSERT_TRUE(access.fill());
    for (const char *centre : {"q_2_2", "q_2_3", "q_3_2", "q_3_3"})
        EXPECT_EQ(access.value(index(centre)), TV_FALSE) << centre;
    ASSERT_EQ(access.cache().size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const HeuristicItem &item = access.item(k);
        std::string name = text(GATOM::table()[item.atom]).substr(prefix.size());
        SCOPED_TRACE(name);
        bool nq = name[0] == 'n';
        int i = name[nq ? 3 : 2] - '0', j = name[nq ? 5 : 4] - '0';
        bool corner = (i == 1 || i == 4) && (j == 1 || j == 4);
        bool edge = i == 1 || i == 4 || j == 1 || j == 4;
        EXPECT_TRUE(edge && !corner);
        const HeuristicCounters &queen = nq ? item.complement : item.literal;
        EXPECT_EQ(queen.D1(), 4);
        EXPECT_EQ(access.firstValue(k), !nq);
    }
}

// Three disjunctions of two atoms: every look-ahead (either atom, either value) satisfies one
// rule strictly and assigns two atoms, so all six items are equal and the later stands
// first; the cache keeps the newest "capacity" of them, and a capacity of 0 keeps one.
TEST_F(LookaheadCountersTest, CacheKeepsTheNewestOfEqualItemsUpToItsCapacity) {
    struct CASE {
        unsigned capacity;
        std::vector<const char *> expected;
    };
    const CASE cases[] = {
        {5, {"f", "e", "d", "c", "b"}},
        {2, {"f", "e"}},
        {1, {"f"}},
        {0, {"f"}},
    };
    program("a v b. c v d. e v f.");
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.capacity);
        SEARCH_OPTIONS options;
        options.ptCacheSize = c.capacity;
        std::unique_ptr<MODEL_GENERATOR> g = generator(options);
        LookaheadTestAccess access(*g);
        ASSERT_TRUE(access.fill());
        ASSERT_EQ(access.cache().size(), c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(access.item(k).atom, index(c.expected[k])) << k;
    }
}

// The pre-filter: p occurs in two constraints with two open literals, s and t in one each,
// the other six head atoms in none: 4 over 9 candidates gives the threshold 1. At the root
// every candidate is looked ahead, both values (three-atom heads: no shortcut); below it only
// p, s and t.
TEST_F(LookaheadCountersTest, BelowTheRootOnlyCandidatesAtTheAverageAreLookedAhead) {
    program("p v q v r. s v u v w. t v y v z. :- p, s. :- p, t.");
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        std::unique_ptr<MODEL_GENERATOR> g = generator();
        LookaheadTestAccess access(*g);
        access.setLevel(level);
        ASSERT_TRUE(access.fill());
        EXPECT_EQ(g->lookaheadsPerformed, level == 1 ? 18u : 6u);
        EXPECT_EQ(g->choicePoints, 1u);
        EXPECT_EQ(access.cache().size(), level == 1 ? 5u : 3u);
        for (const char *a : {"q", "r", "u", "w", "y", "z"})
            EXPECT_EQ(access.lookedAhead(index(a)), level == 1) << a;
        for (const char *a : {"p", "s", "t"})
            EXPECT_TRUE(access.lookedAhead(index(a))) << a;
        EXPECT_EQ(access.twoLiteralCount(index("p")), 2u);
    }
}

} // namespace
