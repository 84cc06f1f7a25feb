// Bodies, ground atoms, ground interpretations, costs, timers and aggregate bounds.
#include "model/aggregate.h"
#include "model/cost.h"
#include "model/gatom.h"
#include "model/output.h"
#include "model/program.h"
#include "model/rule.h"

#include "support/builder.h"
#include "support/print.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <sys/time.h>

using namespace kex;
using kex::test::atom;
using kex::test::neg;
using kex::test::pos;
using kex::test::text;

namespace {

// Prints the conjunction, then " |" and the value of firstNegative(), so one expectation checks
// both the literal order and the index where the negative literals begin.
std::string body(const CONJUNCTION &c) {
    return text(c) + " |" + std::to_string(c.firstNegative());
}

} // namespace

TEST(Conjunctions, PositiveLiteralsBeforeNegativeOnes) {
    CONJUNCTION c;
    c.add(neg(atom("conj_q")));
    c.add(pos(atom("conj_p")));
    c.add(neg(atom("conj_r")));
    c.add(pos(atom("conj_s")));
    // The negatives were added between the positives but print after them. The 2 after the bar is
    // the index of the first negative literal, which here equals the number of positive literals.
    EXPECT_EQ(body(c), "conj_p, conj_s, not conj_q, not conj_r |2");
}

TEST(Conjunctions, AddUniqueLooksAtTheLiteralsSign) {
    CONJUNCTION c;
    c.addUnique(neg(atom("uniq_p")));
    c.addUnique(pos(atom("uniq_p")));
    c.addUnique(pos(atom("uniq_p")));
    c.addUnique(neg(atom("uniq_p")));
    // addUnique compares the sign as well as the atom, so "uniq_p" and "not uniq_p" are both kept.
    // Each repeat is dropped, leaving one literal of each sign with the split at 1.
    EXPECT_EQ(body(c), "uniq_p, not uniq_p |1");
}

TEST(Conjunctions, AddOrderedUniqueSortsEachPart) {
    atom("ord_q", {TERM::integer(0)}); // q before a in the predicate table
    atom("ord_a", {TERM::integer(0)});
    CONJUNCTION c;
    c.addOrderedUnique(pos(atom("ord_q", {TERM::integer(2)})));
    c.addOrderedUnique(pos(atom("ord_q", {TERM::integer(1)})));
    c.addOrderedUnique(neg(atom("ord_a", {TERM::integer(3)})));
    c.addOrderedUnique(neg(atom("ord_a", {TERM::integer(1)})));
    // This re-adds ord_q(1), which is dropped. Each part ends up sorted by argument: the positives
    // as 1, 2 and the negatives as 1, 3, although they were added in the opposite order.
    c.addOrderedUnique(pos(atom("ord_q", {TERM::integer(1)})));
    EXPECT_EQ(body(c), "ord_q(1), ord_q(2), not ord_a(1), not ord_a(3) |2");
}

TEST(Conjunctions, CopiesFindTheFirstNegativeLiteral) {
    CONJUNCTION negOnly;
    negOnly.add(neg(atom("copy_n")));
    CONJUNCTION posOnly;
    posOnly.add(pos(atom("copy_p")));
    // A copy of a body with only negatives reports 0. A copy of a body with only positives reports
    // its size, 1. A body with no negatives therefore has its split just past its last literal.
    EXPECT_EQ(CONJUNCTION(negOnly).firstNegative(), 0u);
    EXPECT_EQ(CONJUNCTION(posOnly).firstNegative(), 1u);
    CONJUNCTION assigned;
    // Copy assignment must give the same split as the copy constructor does.
    assigned = negOnly;
    EXPECT_EQ(assigned.firstNegative(), 0u);
}

TEST(Rules, CopiesAreDeepAndSelfAssignmentKeepsTheRule) {
    DISJUNCTION head;
    head.add(atom("rules_a"));
    head.add(atom("rules_b"));
    CONJUNCTION b;
    b.add(neg(atom("rules_c")));
    RULE r(&head, &b);
    // The copy's head is changed afterwards, but the original still prints two head atoms. So a
    // copied rule does not share its head with the source.
    RULE copy = r;
    copy.head->add(atom("rules_x"));
    EXPECT_EQ(text(r), "rules_a v rules_b :- not rules_c.");
    RULE &alias = r;
    // Assigning a rule to itself through a reference must leave its head and body unchanged.
    r = alias;
    EXPECT_EQ(text(r), "rules_a v rules_b :- not rules_c.");
    // A null body pointer makes a fact, and hasBody() then reports false.
    RULE fact(&head, nullptr);
    EXPECT_FALSE(fact.hasBody());
}

TEST(Rules, GroundCopiesResetSearchFlags) {
    GDISJUNCTION head;
    head.add(GATOM(atom("grule_a")));
    GRULE r(&head, nullptr);
    // A new ground rule starts with nothing satisfied, no GUS check pending and inHCFComponent
    // set.
    EXPECT_EQ(r.satisfied, 0u);
    EXPECT_FALSE(r.gusPending);
    EXPECT_TRUE(r.inHCFComponent);
    r.gusPending = true;
    r.inHCFComponent = false;
    r.undefHead = 70000; // beyond 16 bits
    r.trueHeadPos = 1;
    // The copy sets gusPending and inHCFComponent back to their defaults. It keeps undefHead and
    // trueHeadPos, including the 70000 stored in undefHead.
    GRULE copy(r);
    EXPECT_FALSE(copy.gusPending);
    EXPECT_TRUE(copy.inHCFComponent);
    EXPECT_EQ(copy.undefHead, 70000u);
    EXPECT_EQ(copy.trueHeadPos, 1u);
}

TEST(GroundAtoms, InternedOnceInFirstOrder) {
    ATOM p1 = atom("gat_p", {TERM::integer(1)});
    ATOM q = atom("gat_q");
    // p1 is interned first and q second, so q's index is one above p1's. A structurally equal atom
    // built later gets p1's index back instead of a new entry.
    uint32_t a = GATOM(p1).index;
    uint32_t b = GATOM(q).index;
    uint32_t c = GATOM(atom("gat_p", {TERM::integer(1)})).index;
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(GATOM::table()[a], p1);
    EXPECT_EQ(GATOM::table().find(q), b);
    // find() reports ID_TABLE::NONE for an atom that was never interned as a ground atom.
    EXPECT_EQ(GATOM::table().find(atom("gat_p", {TERM::integer(99)})), ID_TABLE::NONE);
    // Ground atoms order by decreasing index.
    EXPECT_TRUE(GATOM(b) < GATOM(a));
}

TEST(GroundAtoms, ManyAggregateAtomsOfOneFunctionStayDistinct) {
    // Registers the aggregate predicate and gets back its index and a success flag; the test stops
    // if the flag is false.
    auto [index, ok] = ATOM::Predicates().add("#count", 0, PREDICATE_NAMES::TYPE_AGGREGATE);
    ASSERT_TRUE(ok);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 200; ++i) {
        AGGREGATEPRED pred;
        pred.kind = AGGREGATE_COUNT;
        pred.variables = {TERM::variable(0)};
        pred.conjunction.add(pos(atom("gagg_q", {TERM::variable(0)})));
        // The 200 atoms share the same conjunction and upper guard and differ only in the lower
        // guard i. Each must still get an index of its own.
        ATOM a(static_cast<uint32_t>(index),
               new AGGREGATEATOM(AGGREGATEFUNCTION::create(pred), TERM::integer(i), true,
                                 TERM::integer(1000), true, false));
        ids.push_back(GATOM(a).index);
        // Building the same atom a second time must return the index just recorded.
        EXPECT_EQ(GATOM(a).index, ids.back());
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, std::unique finds no adjacent duplicates, so all 200 indices differ.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST(GroundAtomsDeathTest, NewAtomAfterFreezeIsAnInternalError) {
    // This runs in a child process. While frozen, an atom that already exists is still found and
    // "found" is printed. Interning a new atom makes the process exit with code 99 and the
    // internal-error message.
    EXPECT_EXIT(
        {
            GATOM known(atom("freeze_known"));
            GATOM::frozen = true;
            GATOM again(atom("freeze_known")); // an existing atom is found
            (void)again;
            std::cout << "found" << std::endl;
            GATOM fresh(atom("freeze_fresh"));
        },
        ::testing::ExitedWithCode(99),
        "\nAn internal error occurred \\(freeze violation\\)\\.\nPlease report");
}

TEST(GroundInterpretation, ValuesTrailsAndCost) {
    ATOM a = atom("ginterp_a");
    uint32_t ia = GATOM(a).index;
    // Both set types are sized to the current atom table before any set or interpretation is
    // built, so index ia lies inside them.
    GATOMSET::SIZE = GINTERPRET::SIZE = GATOM::table().size();
    // The interpretation has two cost levels and starts with every atom undefined.
    GINTERPRET interp(2, TV_UNDEFINED);
    EXPECT_EQ(interp.cost.getLevels(), 2u);
    // With trailing on, each assign records the value it replaces. After two assigns the trail
    // holds two entries, and entry 1 holds TV_MUST_BE_TRUE, the value the second assign overwrote.
    interp.trailing = true;
    interp.assign(ia, TV_MUST_BE_TRUE);
    // Under TV_MUST_BE_TRUE the literal built with true counts as false and the one built with
    // false does not. After TV_FALSE the literal built with false counts as false.
    EXPECT_TRUE(interp.isFalse(GLITERAL(GATOM(ia), true)));
    EXPECT_FALSE(interp.isFalse(GLITERAL(GATOM(ia), false)));
    interp.assign(ia, TV_FALSE);
    EXPECT_TRUE(interp.isFalse(GLITERAL(GATOM(ia), false)));
    ASSERT_EQ(interp.valueTrail.size(), 2u);
    EXPECT_EQ(interp.valueTrail[1].second, TV_MUST_BE_TRUE);
    // A weight of 1500 at level 2 prints as 1.500 and level 1 stays at 0. costTrail's last entry
    // is (2, 0): the level changed and its value before the increase.
    interp.increaseCost({TERM::integer(1500), TERM::integer(2)});
    EXPECT_EQ(text(interp.cost), "<[0:1],[1.500:2]>");
    EXPECT_EQ(interp.costTrail.back(), (std::pair<int, COST::VALUE>(2, 0)));
    // With zero levels the cost is empty.
    EXPECT_EQ(GINTERPRET(0, TV_FALSE).cost.getLevels(), 0u);

    GATOMSET s;
    s.add(GATOM(ia));
    GATOMSET copy = s;
    // Removing the atom from the copy leaves the original unchanged, and the smaller copy orders
    // before s.
    copy.remove(GATOM(ia));
    EXPECT_TRUE(s.contains(GATOM(ia)));
    EXPECT_TRUE(copy < s);
}

// A cost with the given values at levels 1, 2, ... (a value's position is its level).
static COST costOf(const std::vector<COST::VALUE> &values, COST::VALUE initial = 0) {
    // Only values that differ from the initial value are set, so the result has an explicit entry
    // only at those levels.
    COST c(static_cast<unsigned>(values.size()), initial);
    for (unsigned level = 1; level <= values.size(); ++level)
        if (values[level - 1] != initial) c.set(level, values[level - 1]);
    return c;
}

TEST(Costs, PrintedForm) {
    struct CASE {
        std::vector<COST::VALUE> values;
        const char *text;
    } cases[] = {
        {{2000, 1500}, "<[2:1],[1.500:2]>"},
        {{999}, "<[0.999:1]>"},
        {{1000}, "<[1:1]>"},
        {{1005}, "<[1.005:1]>"},
        {{1050}, "<[1.050:1]>"},
        {{}, "<>"},
        {{0}, "<[0:1]>"},
        {{4294967295u}, "<[4294967.295:1]>"},
        {{6000000000u, 0, 7}, "<[6000000:1],[0:2],[0.007:3]>"},
        {{COST::MAX_SUM}, "<[18446744073709551.614:1]>"},
    };
    // Each value prints divided by 1000, followed by its level. Three decimals appear only when
    // there is a remainder: 1050 prints as 1.050, 2000 as 2 and 0 as 0. Values past 32 bits print
    // exactly, such as 4294967.295.
    for (const CASE &c : cases)
        EXPECT_EQ(text(costOf(c.values)), c.text);
    // Levels without an entry print their initial value.
    COST sparse(4, 0);
    // add() on a level that has no entry starts from the initial value 0, so level 3 reads 2500.
    sparse.add(3, 2500);
    EXPECT_EQ(text(sparse), "<[0:1],[0:2],[2.500:3],[0:4]>");
}

TEST(Costs, OrderFromTheHighestLevel) {
    COST a(2, 0), b(2, 0);
    a.set(1, 5);
    b.set(1, 4);
    // Only level 1 differs so far, and 4 < 5 decides.
    EXPECT_TRUE(b < a);
    b.set(2, 1);
    EXPECT_TRUE(a < b); // the higher level outweighs any difference below it
    COST bound(2, COST::NO_BOUND);
    // A cost that is NO_BOUND at every level is not below b.
    EXPECT_FALSE(bound < b);
}

// The sparse order agrees with a plain level-by-level comparison over dense arrays, whatever the
// entries, initial values and level counts (a level above a cost's count reads as 0).
TEST(Costs, OrderAgreesWithDenseComparison) {
    // The fixed seed makes all 4000 rounds repeat exactly on every run.
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const COST::VALUE values[] = {0, 1, 2, 4294967296u, COST::MAX_SUM, COST::NO_BOUND};
    auto make = [&](std::vector<COST::VALUE> &dense) {
        unsigned levels = static_cast<unsigned>(pick(6));
        // One time in three the initial value is NO_BOUND (values[5]). Otherwise pick(2) chooses 0
        // or 1.
        COST::VALUE initial = values[pick(3) == 0 ? 5 : pick(2)];
        COST c(levels, initial);
        dense.assign(levels, initial);
        // Up to three explicit entries are set, and only when the cost has at least one level.
        // Entry values come from the first five values, so NO_BOUND appears only as an initial
        // value.
        for (int e = pick(4); e > 0 && levels > 0; --e) {
            unsigned level = static_cast<unsigned>(pick(static_cast<int>(levels))) + 1;
            COST::VALUE v = values[pick(5)];
            c.set(level, v);
            dense[level - 1] = v;
        }
        return c;
    };
    for (int round = 0; round < 4000; ++round) {
        std::vector<COST::VALUE> dense[2];
        COST costs[2] = {make(dense[0]), make(dense[1])};
        size_t n = std::max(dense[0].size(), dense[1].size());
        int expected = 0;
        // This walks from the highest level down and stops at the first level that differs, giving
        // -1, 0 or 1. A level beyond a cost's size reads as 0.
        for (size_t i = n; i-- > 0 && expected == 0;) {
            COST::VALUE x = i < dense[0].size() ? dense[0][i] : 0;
            COST::VALUE y = i < dense[1].size() ? dense[1][i] : 0;
            expected = x < y ? -1 : (x > y ? 1 : 0);
        }
        EXPECT_EQ(costs[0].compare(costs[1]), expected) << text(costs[0]) << " " << text(costs[1]);
        // The reversed comparison must give exactly the negated result.
        EXPECT_EQ(costs[1].compare(costs[0]), -expected);
    }
}

TEST(Costs, SumsAreExactAndSaturateBelowNoBound) {
    COST c(1, 0);
    // 4000000000 + 1000000000 goes past 32 bits and must still be summed exactly to 5000000000.
    c.add(1, 4000000000u);
    c.add(1, 1000000000u);
    EXPECT_EQ(c.at(1), 5000000000u);
    // A sum that would pass MAX_SUM is clamped to MAX_SUM, and any later addition leaves it there.
    c.add(1, COST::MAX_SUM);
    EXPECT_EQ(c.at(1), COST::MAX_SUM);
    c.add(1, 1);
    EXPECT_EQ(c.at(1), COST::MAX_SUM);
    COST unbounded(1, COST::NO_BOUND);
    EXPECT_TRUE(c < unbounded); // no sum reaches "no bound"
    // Adding to a NO_BOUND level leaves it at NO_BOUND.
    unbounded.add(1, 5);
    EXPECT_EQ(unbounded.at(1), COST::NO_BOUND);
}

TEST(Costs, AssignmentKeepsTheLevelCount) {
    COST many(3, 7), few(1, 0);
    // The target keeps its own level count. few stays at one level and takes many's level-1 value,
    // 7.
    few = many;
    EXPECT_EQ(few.getLevels(), 1u);
    EXPECT_EQ(few.at(1), 7u);
    COST wide(3, 9);
    // Assigning a shorter cost keeps wide's three levels. Level 1 becomes 7, and levels that few
    // lacks print 0 rather than wide's initial value 9.
    wide = few;
    EXPECT_EQ(text(wide), "<[0.007:1],[0:2],[0:3]>");
    COST copy(many);
    EXPECT_EQ(copy, many);
    COST none;
    // A default cost has no levels and stays empty after assignment.
    none = many;
    EXPECT_EQ(text(none), "<>");
}

TEST(Timers, AccumulateAndPrint) {
    TIMER t;
    // Microseconds print as six digits, so 42 shows as .000042.
    EXPECT_EQ(text(t), "0.000000");
    t.seconds = 1;
    t.microseconds = 200000;
    EXPECT_EQ(text(t), "1.200000");
    t.seconds = 3;
    t.microseconds = 42;
    EXPECT_EQ(text(t), "3.000042");

    TIMER running;
    running.start();
    // A timer that is still running prints "TIMING ERROR." until it is stopped.
    EXPECT_EQ(text(running), "TIMING ERROR.");
    running.stop();
    EXPECT_NE(text(running), "TIMING ERROR.");
    EXPECT_GE(running.seconds, 0);
    // After stop() the microseconds part lies below one million.
    EXPECT_LT(running.microseconds, 1000000);
}

namespace {

// Builds a stopped timer from raw fields, leaving the microseconds exactly as given.
TIMER stopped(long seconds, long microseconds) {
    TIMER t;
    t.seconds = seconds;
    t.microseconds = microseconds;
    return t;
}

} // namespace

// Sums and differences keep the microseconds in range; the result is running only when its
// left timer is, so a running one still prints as an error.
TEST(Timers, SumsAndDifferencesCarry) {
    // In the first row, 1.6 + 2.5 carries to 4.1, and the negative difference prints as an error.
    // In the third row, 999999 + 1 microseconds carries into a whole second, and 2.999999 -
    // 0.000001 gives 2.999998.
    struct ROW {
        TIMER a, b;
        const char *sum, *difference;
    } rows[] = {
        {stopped(1, 600000), stopped(2, 500000), "4.100000", "TIMING ERROR."},
        {stopped(3, 100000), stopped(1, 200000), "4.300000", "1.900000"},
        {stopped(2, 999999), stopped(0, 1), "3.000000", "2.999998"},
        {stopped(5, 0), stopped(5, 0), "10.000000", "0.000000"},
        {stopped(0, 0), stopped(0, 0), "0.000000", "0.000000"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(text(row.a) + " and " + text(row.b));
        // The sum and the difference are both built from the same pair, and each is checked for a
        // carried microseconds part.
        TIMER sum = row.a + row.b, difference = row.a - row.b;
        EXPECT_EQ(text(sum), row.sum);
        EXPECT_EQ(text(difference), row.difference);
        EXPECT_TRUE(sum.microseconds >= 0 && sum.microseconds <= 999999);
        EXPECT_TRUE(difference.microseconds >= 0 && difference.microseconds <= 999999);
    }
    // The generator's own time: its total less the checks and the callbacks, in one chain.
    EXPECT_EQ(text(stopped(2, 0) - stopped(0, 700000) - stopped(0, 400000) - stopped(0, 1)),
              "0.899999");

    TIMER running = stopped(1, 0);
    // running is set by hand. With the running timer on the left, both the sum and the difference
    // print as an error. With it on the right, the sum is stopped and prints 1.000005.
    running.running = true;
    EXPECT_EQ(text(running + stopped(0, 5)), "TIMING ERROR.");
    EXPECT_EQ(text(running - stopped(0, 5)), "TIMING ERROR.");
    EXPECT_EQ(text(stopped(0, 5) + running), "1.000005");
}

// ---------------------------------------------------------------------------------------------
// Aggregate bounds

namespace {

// Builds a new aggregate function of the given kind over {X : bounds_q(X)}, owned by the returned
// unique_ptr.
std::unique_ptr<AGGREGATEFUNCTION> function(unsigned kind) {
    AGGREGATEPRED pred;
    pred.kind = kind;
    pred.variables = {TERM::variable(0)};
    pred.conjunction.add(pos(atom("bounds_q", {TERM::variable(0)})));
    return std::unique_ptr<AGGREGATEFUNCTION>(AGGREGATEFUNCTION::create(pred));
}

TERM v(int x) {
    return TERM::integer(x);
}

} // namespace

TEST(AggregateBounds, Count) {
    auto f = function(AGGREGATE_COUNT);
    for (int i = 0; i < 3; ++i)
        f->updateBounds(v(i));
    // Each of the three undefined elements raises the upper bound, giving 3. The true element
    // raises the lower bound to 1. The false element removes one from the upper bound, giving 2.
    f->updateBounds(v(0), true);
    f->updateBounds(v(1), false);
    EXPECT_EQ(f->lowerBound, 1);
    EXPECT_EQ(f->upperBound, 2);
}

TEST(AggregateBounds, SumIs64Bit) {
    auto f = function(AGGREGATE_SUM);
    for (int i = 0; i < 5; ++i) {
        // Each pass adds 999999999 once as an undefined element and once as a true one. Five
        // passes give 4999999995 on both bounds, past 32 bits.
        f->updateBounds(v(999999999));
        f->updateBounds(v(999999999), true);
    }
    EXPECT_EQ(f->lowerBound, 4999999995LL);
    EXPECT_EQ(f->upperBound, 4999999995LL);
    // A false element takes 999999999 off the upper bound: 4999999995 - 999999999 = 3999999996.
    f->updateBounds(v(999999999), false);
    EXPECT_EQ(f->upperBound, 3999999996LL);
}

TEST(AggregateBounds, Max) {
    auto f = function(AGGREGATE_MAX);
    EXPECT_TRUE(f->isUndefinedOnEmptySet());
    // The undefined elements 3 and 7 set the upper bound to 7. The true 5 then sets the lower
    // bound to 5.
    f->updateBounds(v(3));
    f->updateBounds(v(7));
    f->updateBounds(v(5), true);
    EXPECT_EQ(f->lowerBound, 5);
    EXPECT_EQ(f->upperBound, 7);
    f->updateBounds(v(7), false); // extra fields unchanged
    EXPECT_EQ(f->lowerBound, 5);
    EXPECT_EQ(f->upperBound, 7);
    // Once a true element has been seen, the function is no longer undefined on an empty set.
    EXPECT_FALSE(f->isUndefinedOnEmptySet());
}

TEST(AggregateBounds, Min) {
    auto f = function(AGGREGATE_MIN);
    EXPECT_TRUE(f->isUndefinedOnEmptySet());
    // The true elements 4 and 2 bring the upper bound down to 2.
    f->updateBounds(v(4), true);
    f->updateBounds(v(2), true);
    EXPECT_EQ(f->upperBound, 2);
    EXPECT_EQ(f->lowerBound, AGGR_INT_MIN); // no undefined element seen yet
    f->updateBounds(v(3));
    // The undefined 3 sets the lower bound to the smaller of 3 and the true minimum 2.
    EXPECT_EQ(f->lowerBound, 2);
}

// A true element at the very end of the integers is a true element: neither value stands for
// "none", which the functions keep apart.
TEST(AggregateBounds, TrueExtremeAtTheEndOfTheIntegers) {
    struct ROW {
        unsigned kind;
        int value;
    } rows[] = {{AGGREGATE_MIN, INT32_MAX},
                {AGGREGATE_MAX, INT32_MIN},
                {AGGREGATE_MIN, 3},
                {AGGREGATE_MAX, 3}};
    for (const ROW &r : rows) {
        // Failure messages name the aggregate kind and the value under test.
        SCOPED_TRACE(std::string(aggregateName(r.kind)) + " of " + std::to_string(r.value));
        auto f = function(r.kind);
        f->updateBounds(v(r.value));
        // Undefined and false elements do not count as true, even at INT32_MAX or INT32_MIN. Only
        // the call with true does, and getMinTrue() or getMaxTrue() then returns that exact value.
        EXPECT_FALSE(f->hasTrueElement());
        f->updateBounds(v(r.value), false);
        EXPECT_FALSE(f->hasTrueElement());
        f->updateBounds(v(r.value), true);
        EXPECT_TRUE(f->hasTrueElement());
        EXPECT_EQ(r.kind == AGGREGATE_MIN ? f->getMinTrue() : f->getMaxTrue(), r.value);
        // A copy keeps it; a fresh start forgets it.
        std::unique_ptr<AGGREGATEFUNCTION> copy(f->newAggregateFunction());
        EXPECT_TRUE(copy->hasTrueElement());
        f->initBounds();
        EXPECT_FALSE(f->hasTrueElement());
    }
}

TEST(AggregateBounds, Times) {
    auto f = function(AGGREGATE_TIMES);
    // With undefined elements 2, 0 and 3, the upper bound is 6, so the 0 does not zero it. A true
    // 0 then forces the upper bound to 0.
    f->updateBounds(v(2));
    f->updateBounds(v(0));
    f->updateBounds(v(3));
    EXPECT_EQ(f->upperBound, 6);
    f->updateBounds(v(0), true);
    EXPECT_EQ(f->upperBound, 0);

    auto g = function(AGGREGATE_TIMES);
    g->updateBounds(v(4), true);
    g->updateBounds(v(5), true);
    g->finishBounds();
    // The lower bound is read after finishBounds() and equals the product of the true elements, 4
    // × 5 = 20.
    EXPECT_EQ(g->lowerBound, 20);

    // Products past 64 bits saturate and stay there rather than wrap.
    auto h = function(AGGREGATE_TIMES);
    for (int i = 0; i < 10; ++i)
        h->updateBounds(v(999999999));
    EXPECT_EQ(h->upperBound, INT64_MAX);
    // A false element after saturation leaves the upper bound at INT64_MAX.
    h->updateBounds(v(999999999), false);
    EXPECT_EQ(h->upperBound, INT64_MAX);
}

TEST(AggregateBoundsDeathTest, NonIntegerValueEndsTheRun) {
    auto f = function(AGGREGATE_SUM);
    // A constant passed to a #sum function ends the process with status 1 and this message.
    EXPECT_EXIT(f->updateBounds(TERM("bounds_const")), ::testing::ExitedWithCode(1),
                "Error: free variables inside the #sum aggregate must only be instantiated with "
                "integer values\\.");
}

TEST(AggregateFunctions, OrderAndInterning) {
    auto a = function(AGGREGATE_COUNT), b = function(AGGREGATE_COUNT);
    b->lowerBound = 1;
    // operator!= returns a three-way value here. It is negative when the left function's
    // lowerBound is smaller, positive in the reverse case and 0 when they are equal.
    EXPECT_LT(*a != *b, 0);
    EXPECT_GT(*b != *a, 0);
    b->lowerBound = 0;
    EXPECT_EQ(*a != *b, 0);

    // Equal sets intern once; functions share an entry by kind and set.
    auto [count, ok1] = ATOM::Predicates().add("#count", 0, PREDICATE_NAMES::TYPE_AGGREGATE);
    auto [sum, ok2] = ATOM::Predicates().add("#sum", 0, PREDICATE_NAMES::TYPE_AGGREGATE);
    // The test requires both registrations to report success before it builds the atoms.
    ASSERT_TRUE(ok1 && ok2);
    GATOM e1(atom("intern_q", {TERM::integer(1)})), e2(atom("intern_q", {TERM::integer(2)}));
    auto make = [&](unsigned kind) {
        auto *agg = new AGGREGATEATOM(function(kind).release(), v(1), true, v(9), true, false);
        // The pair {1, e1} is inserted twice but stored once, so the set ends with two elements.
        agg->function->ownSet().insert({v(2), e2});
        agg->function->ownSet().insert({v(1), e1});
        agg->function->ownSet().insert({v(1), e1});
        EXPECT_EQ(agg->function->ownSet().size(), 2u);
        // The set is moved to the hash first and then the function, as every atom built by make
        // does.
        agg->moveAggregateSetToHash();
        agg->moveAggregateFunctionToHash();
        return std::unique_ptr<AGGREGATEATOM>(agg);
    };
    unsigned before = AGGREGATEATOM::aggregateFunctionsCount;
    auto x = make(AGGREGATE_COUNT), y = make(AGGREGATE_COUNT), z = make(AGGREGATE_SUM);
    // Two count functions over equal sets share one function index. The sum function gets its own
    // index but the same set index, so three atoms add only two interned functions.
    EXPECT_EQ(x->functionIndex, y->functionIndex);
    EXPECT_NE(x->functionIndex, z->functionIndex);
    EXPECT_EQ(x->getFunction().aggregateSetIndex, z->getFunction().aggregateSetIndex);
    EXPECT_EQ(AGGREGATEATOM::aggregateFunctionsCount, before + 2);
    // The elements print ordered by value, between the inclusive guards 1 and 9.
    EXPECT_EQ(text(ATOM(static_cast<uint32_t>(count), new AGGREGATEATOM(*x))),
              "1 <= #count{<1:intern_q(1)>,<2:intern_q(2)>} <= 9");
}

TEST(AggregateGuards, ViolatedAndSatisfied) {
    auto *f = function(AGGREGATE_COUNT).release();
    f->lowerBound = 1;
    f->upperBound = 2;
    // The bounds [1, 2] fall inside the guards [1, 3], so the atom is satisfied without a
    // substitution.
    AGGREGATEATOM a(f, v(1), true, v(3), true, false);
    EXPECT_TRUE(a.isSatisfied(nullptr));
    EXPECT_FALSE(a.isViolated(nullptr));
    a.lowerGuard = v(3);
    EXPECT_TRUE(a.isViolated(nullptr)); // ub < lo
    // The lower guard is now variable 0, and its value comes from the substitution array.
    a.lowerGuard = TERM::variable(0);
    TERM subst[MAX_VARIABLES];
    subst[0] = v(2);
    EXPECT_FALSE(a.isViolated(subst));
    EXPECT_FALSE(a.isSatisfied(subst)); // the value may still be 1
    a.lowerInclusive = false;
    subst[0] = v(0);
    // With the strict guard and X = 0, 0 < 1 already holds for the least possible value, so the
    // atom is satisfied.
    EXPECT_TRUE(a.isSatisfied(subst));
    // A strict variable guard becomes an inclusive integer guard in the substituting copy.
    subst[0] = v(3);
    // Copying with X = 3 turns the strict guard 3 < into the inclusive guard 4 <=.
    AGGREGATEATOM copy(a, subst, 0);
    EXPECT_TRUE(copy.lowerInclusive);
    EXPECT_EQ(copy.lowerGuard, v(4));
}
