// Aggregate literals: guards, the assignment form, auxiliary rules with their canonical names,
// sharing between statements, and dependencies between aggregates. Every test uses predicate
// names of its own, since auxiliary predicates outlive the test that made them.
#include "support/parser_fixture.h"

#include <climits>

using namespace kex;
using namespace kex::test;

namespace {

class Aggregates : public ParserTest {
protected:
    static unsigned index(const char *predicate) {
        return static_cast<unsigned>(ATOM::Predicates().find(predicate).first);
    }
    // The aggregate atom of the rule's body literal.
    static const AGGREGATEATOM &aggregateOf(const RULE &rule, size_t literal) {
        return (*rule.body)[literal].atom.getAggregate();
    }
};

using TEXTS = std::vector<std::string>;

TEST_F(Aggregates, AuxiliaryRuleWithCanonicalName) {
    EXPECT_EQ(parse("aq(Y) :- ar(Y), #count{X : ap(X, Y)} > 2."), "");
    std::string aux = "aux#_0_1~" + std::to_string(index("ap")) + "_1_0|2";
    ASSERT_EQ(IDB.size(), 2u);
    EXPECT_EQ(show(IDB[0]), aux + "(_0,_1) :- ap(_1,_0).");
    EXPECT_EQ(show(IDB[1]),
              "aq(_0) :- ar(_0), 3 <= #count{_1 : " + aux + "(_0,_1)} <= 2147483647.");
    EXPECT_EQ(kindOf(aux), PREDICATE_NAMES::TYPE_IDB);
    EXPECT_TRUE(ATOM::Predicates().hidden[index(aux.c_str())]);
    const AGGREGATEATOM &g = aggregateOf(IDB[1], 1);
    EXPECT_EQ(g.lowerGuard, TERM::integer(3));
    EXPECT_TRUE(g.lowerInclusive);
    EXPECT_EQ(g.upperGuard, TERM::integer(INT_MAX));
    EXPECT_FALSE(g.assignment);
    ASSERT_EQ(g.getFunction().conjunction.size(), 1u);
}

TEST_F(Aggregates, SingleLiteralOverAggregatedVariablesNeedsNoRule) {
    EXPECT_EQ(parse("bq :- #count{X : bp(X)} > 2. bq :- #sum{X : bp2(X, 3)} > 2."), "");
    EXPECT_EQ(printed(IDB), (TEXTS{"bq :- 3 <= #count{_0 : bp(_0)} <= 2147483647.",
                                   "bq :- 3 <= #sum{_0 : bp2(_0,3)} <= 2147483647."}));
}

TEST_F(Aggregates, EqualConjunctionsShareOneAuxiliaryRule) {
    EXPECT_EQ(parse("cq(Y) :- cr(Y), #count{X : cp(X, Y)} > 2.\n"
                    "cs(W) :- cr(W), #sum{Z : cp(Z, W)} > 1.\n"
                    ":- cr(V), #min{U : cp(U, V)} < 5.\n"),
              "");
    ASSERT_EQ(IDB.size(), 3u);
    std::string aux = show(IDB[0].head->atoms[0]);
    EXPECT_EQ(show(aggregateOf(IDB[2], 1).getFunction().conjunction[0].atom), aux);
    EXPECT_EQ(
        show(Constraints[0].getBody()[1].atom.getAggregate().getFunction().conjunction[0].atom),
        "aux#_0_1~" + std::to_string(index("cp")) + "_1_0|2(_0,_1)");
}

TEST_F(Aggregates, GlobalVariablesComeFromTheBody) {
    // The negative literal needs Y bound: the body literal dr(Y) joins the auxiliary rule.
    EXPECT_EQ(parse("dq(Y) :- dr(Y), ds(Y), #count{X : dp(X), not dt(X, Y)} > 0."), "");
    ASSERT_EQ(IDB.size(), 2u);
    std::string aux = "aux#_0_1~" + std::to_string(index("dr")) + "_0~" +
                      std::to_string(index("dp")) + "_1!~" + std::to_string(index("dt")) + "_1_0|2";
    EXPECT_EQ(show(IDB[0]), aux + "(_0,_1) :- dr(_0), dp(_1), not dt(_1,_0).");
}

TEST_F(Aggregates, Guards) {
    struct {
        const char *literal;
        const char *printed;
        bool assignment;
    } cases[] = {
        {"#count{X : gp(X)} > 2", "3 <= #count{_1 : gp(_1)} <= 2147483647", false},
        {"#count{X : gp(X)} >= 2", "2 <= #count{_1 : gp(_1)} <= 2147483647", false},
        {"#count{X : gp(X)} < 2", "0 <= #count{_1 : gp(_1)} <= 1", false},
        {"#count{X : gp(X)} <= 2", "0 <= #count{_1 : gp(_1)} <= 2", false},
        {"2 < #count{X : gp(X)}", "3 <= #count{_1 : gp(_1)} <= 2147483647", false},
        {"2 > #count{X : gp(X)}", "0 <= #count{_1 : gp(_1)} <= 1", false},
        {"1 < #count{X : gp(X)} <= 4", "2 <= #count{_1 : gp(_1)} <= 4", false},
        {"G < #count{X : gp(X)} < G", "_0 < #count{_1 : gp(_1)} < _0", false},
        {"G <= #count{X : gp(X)} <= G", "_0 <= #count{_1 : gp(_1)} <= _0", true},
        {"G = #count{X : gp(X)}", "_0 <= #count{_1 : gp(_1)} <= _0", true},
        {"#count{X : gp(X)} = G", "_0 <= #count{_1 : gp(_1)} <= _0", true},
    };
    for (const auto &c : cases) {
        clearProgram();
        std::string rule = std::string("gq :- gr(G), ") + c.literal + ".";
        EXPECT_EQ(parse(rule), "") << rule;
        ASSERT_EQ(IDB.size(), 1u) << rule;
        EXPECT_EQ(show((*IDB[0].body)[1].atom), c.printed) << rule;
        EXPECT_EQ(aggregateOf(IDB[0], 1).assignment, c.assignment) << rule;
    }
}

TEST_F(Aggregates, AssignmentBindsItsVariable) {
    EXPECT_EQ(parse("hq(N) :- N = #count{X : hp(X)}. hs(N) :- N < #count{X : hp(X)} < N."),
              "line 1: Rule is not safe.\n");
    EXPECT_EQ(IDB.size(), 1u);
}

TEST_F(Aggregates, DependentAggregatesAreRewrittenInOrder) {
    EXPECT_EQ(parse("kr(Y) :- Z = #count{X : kp(X)}, Y = #sum{V : kq(V), not kt(V, Z)}."), "");
    ASSERT_EQ(IDB.size(), 2u);
    // The auxiliary rule of #sum has the #count literal, which binds Z, in its body.
    const RULE &aux = IDB[0];
    EXPECT_EQ(aux.head->atoms[0].getParams().size(), 2u);
    bool countInBody = false;
    for (const LITERAL &l : *aux.body)
        if (l.atom.isAggregate() && l.atom.getAggregate().getFunction().kind == AGGREGATE_COUNT)
            countInBody = true;
    EXPECT_TRUE(countInBody);
    EXPECT_EQ(show(aux.head->atoms[0].getParam(0)), "_1"); // Z
    EXPECT_EQ(show(aggregateOf(IDB[1], 1).getFunction().conjunction[0].atom),
              show(aux.head->atoms[0]));
}

TEST_F(Aggregates, DependencyOnADifferentAggregateIsADifferentPredicate) {
    // Written out in the name, the binding aggregate keeps two such rules apart; named by its
    // predicate alone, the second would reuse the first rule's #count over mp.
    EXPECT_EQ(parse("mr(Y) :- Z = #count{X : mp(X)}, Y = #sum{V : mq(V), not mt(V, Z)}.\n"
                    "ms(Y) :- Z = #count{X : mu(X)}, Y = #sum{V : mq(V), not mt(V, Z)}.\n"),
              "");
    ASSERT_EQ(IDB.size(), 4u);
    EXPECT_NE(show(IDB[0].head->atoms[0]), show(IDB[2].head->atoms[0]));
    // Written again, the first rule shares its auxiliary predicate.
    EXPECT_EQ(parse("mw(Y) :- Z = #count{X : mp(X)}, Y = #sum{V : mq(V), not mt(V, Z)}.\n"), "");
    ASSERT_EQ(IDB.size(), 5u);
    EXPECT_EQ(show(aggregateOf(IDB[4], 1).getFunction().conjunction[0].atom),
              show(IDB[0].head->atoms[0]));
}

TEST_F(Aggregates, VariableNumberingSurvivesTheAuxiliaryRules) {
    std::string vars;
    for (int i = 0; i < 59; ++i)
        vars += ",W" + std::to_string(i);
    // 59 + Y + X = 61 variables: the auxiliary rule is checked against the statement's count,
    // and the rule itself still counts all of them after the auxiliary rule was stored.
    std::string rule = "nq(Y" + vars + ") :- nr(Y" + vars + "), #count{X : np(X, Y)} > 2.";
    EXPECT_EQ(parse(rule), "line 1: Rule contains too many variables.\n"
                           "line 1: Rule contains too many variables.\n");
}

TEST_F(Aggregates, ConstraintAndWeakConstraintBodies) {
    EXPECT_EQ(parse(":- sr(Y), #count{X : sp(X, Y)} > 2.\n:~ sr(Y), #count{X : sp(X, Y)} < 2.\n"),
              "");
    ASSERT_EQ(IDB.size(), 1u); // one shared auxiliary rule
    ASSERT_EQ(Constraints.size(), 1u);
    ASSERT_EQ(WConstraints.size(), 1u);
    EXPECT_EQ(show(Constraints[0]),
              ":- sr(_0), 3 <= #count{_1 : " + show(IDB[0].head->atoms[0]) + "} <= 2147483647.");
}

} // namespace
