// Matching and indices: candidates under the substitution, function terms, the nesting limit,
// index choice and the index classes.
#include "model/builtin.h"
#include "support/grounding_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

TERM f(const char *functor, std::initializer_list<TERM> args) {
    return FUNCTION_TERM::make(functor, std::span<const TERM>(args.begin(), args.size()));
}

struct MAX_NESTING {
    explicit MAX_NESTING(unsigned n) : saved(FUNCTION_TERM::MaxNesting) {
        FUNCTION_TERM::MaxNesting = n;
    }
    ~MAX_NESTING() { FUNCTION_TERM::MaxNesting = saved; }
    unsigned saved;
};

} // namespace

TEST_F(GroundingTest, RepeatedVariablesAndFunctionTerms) {
    EDB.add(edb("mt_p", {c("mt_a"), c("mt_b")}));
    EDB.add(edb("mt_p", {c("mt_b"), c("mt_b")}));
    // mt_q(X) :- mt_p(X,X).
    IDB.push_back(rule({atom("mt_q", {v(0)})}, {pos(edb("mt_p", {v(0), v(0)}))}));
    EDB.add(edb("mt_r", {f("mt_f", {c("mt_a")}), f("mt_h", {c("mt_b")})}));
    EDB.add(edb("mt_r", {f("mt_f", {c("mt_e")}), f("mt_g", {c("mt_d")})}));
    // mt_s(X,Y) :- mt_r(mt_f(X), mt_g(Y)): the first candidate fails at its second argument.
    IDB.push_back(rule({atom("mt_s", {v(0), v(1)})},
                       {pos(edb("mt_r", {f("mt_f", {v(0)}), f("mt_g", {v(1)})}))}));
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"mt_q(mt_b)", "mt_s(mt_e,mt_d)"}));
}

TEST_F(GroundingTest, FailedFunctionTermMatchUndoesItsBindings) {
    PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE);
    GROUNDING g(graph, false);
    g.init();
    EXPECT_FALSE(
        g.MatchFunctionTerm(f("mtu_f", {v(0), v(0)}), f("mtu_f", {c("mtu_a"), c("mtu_b")})));
    EXPECT_TRUE(g.substitution[0].isNull());
    EXPECT_TRUE(g.MatchFunctionTerm(f("mtu_f", {v(0), f("mtu_g", {v(1)})}),
                                    f("mtu_f", {c("mtu_a"), f("mtu_g", {c("mtu_b")})})));
    EXPECT_EQ(text(g.substitution[0]) + " " + text(g.substitution[1]), "mtu_a mtu_b");
    g.cleanMemory();
}

// A candidate nested too deep is passed over; shallower candidates after it still match.
TEST_F(GroundingTest, TooDeepCandidateIsSkipped) {
    MAX_NESTING limit(2);
    TERM deep = f("nest_f", {f("nest_g", {c("nest_a")})}); // interned first: walked first
    TERM shallow = f("nest_f", {c("nest_a")});
    EDB.add(edb("nest_p", {deep}));
    EDB.add(edb("nest_p", {shallow}));
    IDB.push_back(rule({atom("nest_q", {v(0)})}, {pos(edb("nest_p", {v(0)}))}));
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"nest_q(nest_f(nest_a))"}));
}

TEST_F(GroundingTest, IntEnumeratesItsRange) {
    SCOPED_SETTING maxInteger(MaxInteger, 2);
    ATOM num("#int", std::vector<TERM>{v(1)}, PREDICATE_NAMES::TYPE_BUILTIN);
    auto &map = BUILTIN_TYPE::index_builtin_map();
    if (!map.count(num.getIndex())) map[num.getIndex()] = BUILTIN_TYPE::create(6);
    EDB.add(edb("int_e", {i(1)}));
    // int_q(X,Y) :- int_e(X), #int(Y).
    IDB.push_back(rule({atom("int_q", {v(0), v(1)})}, {pos(edb("int_e", {v(0)})), pos(num)}));
    EXPECT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"int_q(1,0)", "int_q(1,1)", "int_q(1,2)"}));
}

TEST_F(GroundingTest, ChooseParameterTakesABoundArgument) {
    for (int k = 0; k < 3; ++k)
        EDB.add(edb("cp_p", {i(k), i(0)}));
    PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE);
    GROUNDING g(graph, false);
    g.init();
    int binders[3] = {0, 2, 1}; // X bound at position 0, Y at 2, Z at 1
    EXPECT_EQ(g.chooseParameter(edb("cp_p", {v(0), v(1)}), 2, binders, false), 0);
    EXPECT_EQ(g.chooseParameter(edb("cp_p", {c("cp_a"), v(1)}), 2, binders, false), 0);
    EXPECT_EQ(g.chooseParameter(edb("cp_p", {v(0), v(2)}), 2, binders, false), -1); // all bound
    EXPECT_EQ(g.chooseParameter(edb("cp_p", {v(1), v(1)}), 2, binders, false), -1); // none
    // Both bound earlier and a third unbound: the argument with more distinct values.
    EXPECT_EQ(g.chooseParameter(edb("cp_p3", {v(2), v(0), v(1)}), 2, binders, false), 0);
    g.cleanMemory();
}

// An index made while a predicate was complete serves Delta as soon as a literal over it is
// recursive again.
TEST_F(GroundingTest, IndexLearnsToServeDelta) {
    I.positive.add(atom("ix_p", {i(1), i(2)}));
    PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE);
    GROUNDING g(graph, false);
    g.init();
    g.Delta->positive.add(atom("ix_p", {i(1), i(3)}));
    ATOM probe = atom("ix_p", {v(0), v(1)});
    g.createIndexFor(probe, 0, false);
    const INDEX_TYPE &index = *g.indices[probe.getIndex()];
    EXPECT_EQ(index.findInstancesWithKEY(i(1), 0, PART_I_POSITIVE).size(), 1u);
    EXPECT_TRUE(index.findInstancesWithKEY(i(1), 0, PART_DELTA_POSITIVE).empty());
    g.createIndexFor(probe, 0, true);
    EXPECT_EQ(index.getIndexType(), INDEX_TYPE::INDEX_ON_I_DELTANF);
    EXPECT_EQ(index.findInstancesWithKEY(i(1), 0, PART_DELTA_POSITIVE).size(), 1u);
    g.cleanMemory();
}

// At a later level a predicate is all true only while I holds no undefined atom of it.
TEST_F(GroundingTest, LaterLevelsKeepUndefinedPredicatesNotAllTrue) {
    I.undefined.add(atom("lv_p", {i(1)}));
    I.positive.add(atom("lv_q", {i(1)}));
    PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE);
    GROUNDING g(graph, false);
    g.init();
    g.resetAndReinit();
    EXPECT_FALSE(g.allTrue[atom("lv_p", {i(1)}).getIndex()]);
    EXPECT_TRUE(g.allTrue[atom("lv_q", {i(1)}).getIndex()]);
    g.cleanMemory();
}
