// Body ordering: priority classes of the greedy ordering, isolated literals, the two
// cyclic-dependency errors, and the semi-naive variants.
#include "model/builtin.h"
#include "support/grounding_fixture.h"

#include <sstream>

using namespace kex;
using namespace kex::test;

namespace {

// A builtin literal's atom, its builtin object registered as the reader would.
ATOM builtin(const char *name, int id, std::initializer_list<TERM> args) {
    ATOM a(name, std::span<const TERM>(args.begin(), args.size()), PREDICATE_NAMES::TYPE_BUILTIN);
    auto &map = BUILTIN_TYPE::index_builtin_map();
    if (!map.count(a.getIndex())) map[a.getIndex()] = BUILTIN_TYPE::create(id);
    return a;
}

// Per-predicate arrays as the grounder keeps them: sizes from EDB, every predicate complete
// and all true.
struct COUNTS {
    std::vector<unsigned> extension, delta;
    std::unique_ptr<bool[]> solved, allTrue;
    COUNTS() {
        size_t n = ATOM::Predicates().size();
        extension.assign(n, 0);
        for (size_t p = 0; p < n; ++p)
            if (const ATOMSET *s = EDB.getSet(static_cast<uint32_t>(p)))
                extension[p] = static_cast<unsigned>(s->size());
        delta.assign(n, 0);
        solved = std::make_unique<bool[]>(n);
        allTrue = std::make_unique<bool[]>(n);
        for (size_t p = 0; p < n; ++p)
            solved[p] = allTrue[p] = true;
    }
};

std::string orderOf(const OrderedBody &b) {
    std::ostringstream out;
    for (unsigned p = 0; p < b.getSize(); ++p) {
        if (p) out << ", ";
        out << b.literalAt(p);
    }
    return out.str();
}

struct OrderTest : GroundingTest {
    std::string order(const CONJUNCTION &body, bool exitRule = true, unsigned iteration = 1) {
        COUNTS counts;
        DBDICTIONARY dictionary;
        OrderedBody b(body, counts.extension.data(), counts.delta.data(), counts.solved.get(),
                      counts.allTrue.get(), exitRule, iteration, dictionary, settings);
        invalidBuiltin = b.invalidBuiltin();
        return orderOf(b);
    }
    bool invalidBuiltin = false;
};

} // namespace

TEST_F(OrderTest, PriorityClasses) {
    for (int k = 0; k < 4; ++k) {
        EDB.add(edb("ord_a", {i(k), i(k + 1)}));
        EDB.add(edb("ord_b", {i(k + 1), i(k)}));
    }
    EDB.add(edb("ord_c", {i(1)}));
    ATOM lt = builtin("<", 2, {v(0), v(1)});
    ATOM num = builtin("#int", 6, {v(2)});
    struct ROW {
        CONJUNCTION body;
        const char *expected;
    } rows[] = {
        // An evaluable comparison comes right after the literal that binds its arguments.
        {conjunction({pos(edb("ord_a", {v(0), v(1)})), pos(edb("ord_b", {v(1), v(2)})), pos(lt)}),
         "ord_a(_0,_1), <(_0,_1), ord_b(_1,_2)"},
        // A bound negative literal comes before a positive literal with unbound arguments.
        {conjunction({pos(edb("ord_c", {v(0)})), pos(edb("ord_a", {v(0), v(1)})),
                      neg(edb("ord_b", {v(0), v(0)}))}),
         "ord_c(_0), not ord_b(_0,_0), ord_a(_0,_1)"},
        // "#int" with an unbound argument waits for everything of the classes before it.
        {conjunction({pos(num), pos(edb("ord_c", {v(0)})), pos(edb("ord_a", {v(0), v(1)}))}),
         "ord_c(_0), ord_a(_0,_1), #int(_2)"},
        // An isolated literal (its variable occurs nowhere else) goes to the end.
        {conjunction({pos(edb("ord_b", {v(3), v(4)})), pos(edb("ord_c", {v(0)})),
                      pos(edb("ord_a", {v(0), v(1)}))}),
         "ord_c(_0), ord_a(_0,_1), ord_b(_3,_4)"},
    };
    for (const ROW &row : rows)
        EXPECT_EQ(order(row.body), row.expected);
}

TEST_F(OrderTest, ComparisonThatCannotBeBoundIsACyclicDependency) {
    EDB.add(edb("cyc_a", {i(1)}));
    ATOM lt = builtin("<", 2, {v(0), v(1)});
    ::testing::internal::CaptureStderr();
    order(conjunction({pos(edb("cyc_a", {v(0)})), pos(lt)}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cyclic dependency among aggregates and builtins \n");
    EXPECT_TRUE(invalidBuiltin);
}

// Iteration 1 and later: one variant per recursive literal, the delta literal reading Delta,
// those before it I, those after it I and Delta; in iteration 0 a single variant.
TEST_F(OrderTest, SemiNaiveVariants) {
    ATOM p1 = atom("sn_p", {v(0), v(1)}), p2 = atom("sn_p", {v(1), v(2)});
    CONJUNCTION body = conjunction({pos(p1), pos(p2)});
    COUNTS counts;
    uint32_t p = p1.getIndex();
    counts.extension[p] = 5;
    counts.solved[p] = false;
    counts.delta[p] = 3;
    DBDICTIONARY dictionary;
    auto considerOf = [&](const OrderedBody &b, unsigned written) {
        return b.considerAt(b.getNewIdxFromOldIdx(written));
    };
    OrderedBody first(body, counts.extension.data(), counts.delta.data(), counts.solved.get(),
                      counts.allTrue.get(), false, 0, dictionary, settings);
    EXPECT_EQ(considerOf(first, 0), CONSIDER_I_AND_DELTA);
    EXPECT_EQ(considerOf(first, 1), CONSIDER_I_AND_DELTA);
    EXPECT_TRUE(first.atEnd());

    OrderedBody later(body, counts.extension.data(), counts.delta.data(), counts.solved.get(),
                      counts.allTrue.get(), false, 1, dictionary, settings);
    EXPECT_EQ(considerOf(later, 0), CONSIDER_DELTA);
    EXPECT_EQ(considerOf(later, 1), CONSIDER_I_AND_DELTA);
    ASSERT_FALSE(later.atEnd());
    later.Reorder();
    EXPECT_EQ(considerOf(later, 0), CONSIDER_I);
    EXPECT_EQ(considerOf(later, 1), CONSIDER_DELTA);
    EXPECT_TRUE(later.atEnd());

    // An empty delta literal: no instance in this variant, but a later one may have some.
    counts.delta[p] = 0;
    OrderedBody empty(body, counts.extension.data(), counts.delta.data(), counts.solved.get(),
                      counts.allTrue.get(), false, 1, dictionary, settings);
    EXPECT_TRUE(empty.noGround());
    EXPECT_FALSE(empty.atEnd());
}

// An aggregate ranges over earlier components only: in a recursive rule it is no recursive
// literal, so it adds no variant that would read all of I again.
TEST_F(OrderTest, AggregateLiteralsAreNotRecursive) {
    ATOM q = atom("agr_q", {v(0)});
    ATOM count = aggregate(AGGREGATE_COUNT, {v(1)}, {pos(atom("agr_r", {v(1)}))}, i(1), i(5));
    CONJUNCTION body = conjunction({pos(q), pos(count)});
    COUNTS counts;
    counts.solved[q.getIndex()] = false;
    counts.solved[count.getIndex()] = false; // aggregate predicates are never complete
    counts.extension[q.getIndex()] = 2;
    counts.delta[q.getIndex()] = 1;
    DBDICTIONARY dictionary;
    OrderedBody b(body, counts.extension.data(), counts.delta.data(), counts.solved.get(),
                  counts.allTrue.get(), false, 1, dictionary, settings);
    EXPECT_EQ(b.considerAt(b.getNewIdxFromOldIdx(0)), CONSIDER_DELTA);
    EXPECT_EQ(b.considerAt(b.getNewIdxFromOldIdx(1)), CONSIDER_I);
    EXPECT_TRUE(b.atEnd()); // the delta literal is the only recursive one
}
