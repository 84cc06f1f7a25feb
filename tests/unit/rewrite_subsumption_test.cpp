// The greedy subsumption test over rules read from program text, and the input pass "-OS"
// keeps its order rules: of two rules that subsume each other the earlier goes. The input pass
// compares only the pairs whose predicates allow a subsumption; on random rule sets it must
// leave exactly what the loop over every pair leaves, in the same order.
#include "rewrite/subsumption.h"
#include "support/parser_fixture.h"
#include "support/random.h"

#include <gtest/gtest.h>

#include <string>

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
    // A random rule set (randomRules below) read into IDB; its text.
    std::string readRandomRules(RANDOM &random);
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

TEST_F(Subsumption, ARuleOfNothingSubsumesEveryRule) {
    // No head and no body: nothing to map, so it subsumes every rule and needs no key.
    RULE a = rule("a :- b."), b = rule("sbp1(X) :- sbq1(X), not sbr1(X).");
    RULES rules = {a, RULE(), b};
    EXPECT_TRUE(SubsumptionCheckingRewriting(rules, 0));
    EXPECT_EQ(printed(rules), printed(RULES{RULE()}));
    UNSUBSUMED_RULES set;
    EXPECT_TRUE(set.insert(RULE(a)));
    EXPECT_TRUE(set.insert(RULE()));
    EXPECT_FALSE(set.insert(RULE(b)));
    EXPECT_EQ(printed(set.release()), printed(RULES{RULE()}));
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

// The input pass as a loop over every pair of rules.
void pairwiseCheck(RULES &rules, size_t start) {
    for (size_t u = start; u < rules.size(); ++u) {
        for (size_t v = u + 1; v < rules.size();) {
            if (subsumes(rules[v], rules[u])) {
                rules[u] = std::move(rules.back());
                rules.pop_back();
                v = u + 1;
            } else if (subsumes(rules[u], rules[v])) {
                rules.erase(rules.begin() + static_cast<ptrdiff_t>(v));
            } else {
                ++v;
            }
        }
    }
}

// Random safe rules over few predicates, variables and constants, so that many rules subsume
// others: some disjunctive, some without body, some with negation, a builtin or an aggregate.
std::string randomRules(RANDOM &random, unsigned count) {
    const char *const vars[] = {"X", "Y", "Z"};
    const char *const unary[] = {"rsa", "rsc"};
    auto arg = [&](std::vector<std::string> &bound) {
        if (random.chance(25)) return std::to_string(1 + random.below(2));
        std::string v = vars[random.below(3)];
        bound.push_back(v);
        return v;
    };
    auto boundArg = [&](const std::vector<std::string> &bound) {
        if (bound.empty() || random.chance(20)) return std::to_string(1 + random.below(2));
        return bound[random.below(static_cast<unsigned>(bound.size()))];
    };
    auto atom = [&](auto argument) {
        if (random.chance(40)) return "rsb(" + argument() + "," + argument() + ")";
        return std::string(unary[random.below(2)]) + "(" + argument() + ")";
    };
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        std::vector<std::string> bound, body;
        bool bodyless = random.chance(8);
        if (!bodyless) {
            for (unsigned k = 1 + random.below(3); k > 0; --k)
                body.push_back(atom([&] { return arg(bound); }));
            if (random.chance(25)) body.push_back("not " + atom([&] { return boundArg(bound); }));
            if (random.chance(15) && !bound.empty())
                body.push_back(boundArg(bound) + (random.chance(50) ? " != " : " < ") +
                               boundArg(bound));
            if (random.chance(8)) body.push_back("#count{W : rsa(W)} > 1");
        }
        std::string head = atom([&] { return boundArg(bound); });
        // A fact of one atom would go to the facts: a rule without body has two.
        if (bodyless || random.chance(25)) head += " v " + atom([&] { return boundArg(bound); });
        text += head;
        for (size_t k = 0; k < body.size(); ++k)
            text += (k == 0 ? " :- " : ", ") + body[k];
        text += ".\n";
    }
    return text;
}

std::string Subsumption::readRandomRules(RANDOM &random) {
    clearProgram();
    std::string text = randomRules(random, 5 + random.below(40));
    EXPECT_EQ(parse(text), "") << text;
    return text;
}

TEST_F(Subsumption, InputPassLeavesWhatTheLoopOverEveryPairLeaves) {
    RANDOM random(28);
    size_t removed = 0;
    for (unsigned round = 0; round < 300; ++round) {
        const std::string text = readRandomRules(random);
        RULES bucketed = IDB, pairwise = IDB;
        size_t start = random.chance(20) ? random.below(static_cast<unsigned>(IDB.size()) + 1) : 0;
        EXPECT_TRUE(SubsumptionCheckingRewriting(bucketed, static_cast<unsigned>(start)));
        pairwiseCheck(pairwise, start);
        ASSERT_EQ(printed(bucketed), printed(pairwise)) << text << "start " << start;
        removed += IDB.size() - pairwise.size();
    }
    // The rule sets are dense enough to exercise both kinds of removal.
    EXPECT_GT(removed, 1000u);
}

TEST_F(Subsumption, RuleSetKeepsWhatTheComparisonWithTheWholeRangeKeeps) {
    RANDOM random(6121);
    size_t refused = 0;
    for (unsigned round = 0; round < 200; ++round) {
        const std::string text = readRandomRules(random);
        RULES range;
        UNSUBSUMED_RULES set;
        for (const RULE &r : IDB) {
            if (random.chance(10)) {
                range.push_back(r);
                set.append(RULE(r));
                continue;
            }
            bool subsumed = subsumption(r, range, range.begin(), range.end());
            if (!subsumed) range.push_back(r);
            ASSERT_EQ(set.insert(RULE(r)), !subsumed) << text << show(r);
            ASSERT_EQ(set.size(), range.size()) << text << show(r);
            refused += subsumed;
        }
        ASSERT_EQ(printed(set.release()), printed(range)) << text;
        EXPECT_EQ(set.size(), 0u);
    }
    EXPECT_GT(refused, 200u);
}

} // namespace
