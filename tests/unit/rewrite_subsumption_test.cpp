// The greedy subsumption test over rules read from program text, and the input pass "-OS"
// keeps its order rules: of two rules that subsume each other the earlier goes.
#include "rewrite/subsumption.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

class Subsumption : public ParserTest {
protected:
    // The rule that the text of one rule becomes. A text ending in " :- true." stands for a
    // rule without body (a fact of its own would go to the facts, not to the rules).
    RULE rule(const std::string &text) {
        clearProgram();
        const std::string bodyless = " :- true.";
        bool noBody = text.ends_with(bodyless);
        std::string source =
            noBody ? text.substr(0, text.size() - bodyless.size()) + " :- t0." : text;
        EXPECT_EQ(parse(source), "") << text;
        EXPECT_EQ(IDB.size(), 1u) << text;
        if (IDB.empty()) return RULE();
        RULE r = IDB[0];
        if (noBody) r = RULE(RULE::HEAD(*IDB[0].getHead()));
        return r;
    }
};

TEST_F(Subsumption, GreedyTestOnPairsOfRules) {
    struct CASE {
        const char *r1, *r2;
        bool subsumes;
    };
    const CASE cases[] = {
        {"a :- b.", "a v e :- b, d.", true},
        {"a v e :- b, d.", "a :- b.", false},
        {"sbp1(X) :- sbq1(X).", "sbp1(Y) :- sbq1(Y).", true},
        {"sbp1(X) :- sbq2(X,Y).", "sbp1(a) :- sbq2(a,b), r.", true},
        {"sbp1(X) :- sbq2(X,X).", "sbp1(a) :- sbq2(a,b).", false},
        {"sbp1(X) :- sbq2(X,Z).", "sbp1(Y) :- sbq2(Y,Y), sbr1(Y).", true},
        {"sbp1(a) :- true.", "sbp1(X) :- sbq1(X).", false},
        {"sbp2(X,Y) :- X == Y, sbq2(X,Y).", "sbp2(X,Y) :- Y == X, sbq2(X,Y).", true},
        {"sbp2(X,Y) :- X != Y, sbq2(X,Y).", "sbp2(X,Y) :- Y != X, sbq2(X,Y).", true},
        {"sbp2(X,Y) :- X < Y, sbq2(X,Y).", "sbp2(X,Y) :- Y > X, sbq2(X,Y).", false},
        {"a :- not b.", "a :- b.", false},
        {"a :- b.", "a :- not b.", false},
        {"a :- not b.", "a :- c, not b.", true},
        {"a v b :- true.", "a v b v e :- d.", true},
        {"a v b :- d.", "a v b :- true.", false},
        {"a :- #count{X : sbq1(X)} > 1.", "a :- #count{X : sbq1(X)} > 1.", false},
        {"a :- sbq1(X).", "a :- #count{Y : sbr1(Y)} > 1, sbq1(X).", true},
        {"sbp1(f(a)) :- q.", "sbp1(f(a)) :- q, r.", true},
        {"sbp1(f(X)) :- sbq1(X).", "sbp1(f(a)) :- sbq1(a).", false},
    };
    for (const CASE &c : cases) {
        RULE r1 = rule(c.r1), r2 = rule(c.r2);
        EXPECT_EQ(subsumes(r1, r2), c.subsumes) << c.r1 << "  vs  " << c.r2;
    }
}

TEST_F(Subsumption, InputPassDropsTheEarlierOfTwoEqualRules) {
    RULES rules = {rule("sbp1(X) :- sbq1(X)."), rule("sbs1(X) :- sbq1(X)."),
                   rule("sbp1(Y) :- sbq1(Y).")};
    RULES expected = {rules[2], rules[1]};
    EXPECT_TRUE(SubsumptionCheckingRewriting(rules, 0));
    EXPECT_EQ(printed(rules), printed(expected));
}

TEST_F(Subsumption, InputPassRemovesTheSubsumedRuleInEitherOrder) {
    RULE general = rule("a :- b."), special = rule("a v e :- b, d.");
    for (bool generalFirst : {true, false}) {
        RULES rules = generalFirst ? RULES{general, special} : RULES{special, general};
        EXPECT_TRUE(SubsumptionCheckingRewriting(rules, 0));
        EXPECT_EQ(printed(rules), printed(RULES{general})) << generalFirst;
    }
}

TEST_F(Subsumption, InputPassLeavesTheRulesBeforeItsStart) {
    RULES rules = {rule("a v e :- b, d."), rule("a :- b.")};
    RULES before = rules;
    EXPECT_TRUE(SubsumptionCheckingRewriting(rules, 1));
    EXPECT_EQ(printed(rules), printed(before));
    EXPECT_TRUE(SubsumptionCheckingRewriting(rules, 2));
    EXPECT_EQ(printed(rules), printed(before));
}

TEST_F(Subsumption, NewRuleAgainstARange) {
    RULES rules = {rule("a :- b, c."), rule("x :- y."), rule("a :- b, c, d.")};
    // a :- b. subsumes the first and the third rule: both go, and nothing subsumes it.
    EXPECT_FALSE(subsumption(rule("a :- b."), rules, rules.begin(), rules.end()));
    EXPECT_EQ(printed(rules), printed(RULES{rule("x :- y.")}));
    // A rule of the range subsumes the new one: reported at once.
    EXPECT_TRUE(subsumption(rule("x :- y, z."), rules, rules.begin(), rules.end()));
    EXPECT_EQ(rules.size(), 1u);
}

} // namespace
