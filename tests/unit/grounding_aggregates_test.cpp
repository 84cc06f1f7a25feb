// Ground aggregates: sharing of interned sets and functions, evaluation through the index on a
// bound argument, 64-bit values, and the state an evaluation leaves on the rule.
#include "support/grounding_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

// The ground aggregate atom of the first rule whose head prints as given.
const AGGREGATEATOM &groundAggregateOf(const std::string &head) {
    for (const GRULE &r : GroundIDB) {
        if (text((*r.head)[0]) != head || !r.body) continue;
        for (const GLITERAL &l : *r.body)
            if (l.atom.getAtom().isAggregate()) return l.atom.getAtom().getAggregate();
    }
    ADD_FAILURE() << "no ground aggregate for " << head;
    static const AGGREGATEATOM none;
    return none;
}

} // namespace

// Equal undefined elements give one interned set; equal kind and set one interned function,
// whatever the guards.
TEST_F(GroundingTest, AggregateSetsAndFunctionsAreShared) {
    read("as_w(1). as_w(2) v as_n(2). as_w(3) v as_n(3).\n"
         "as_a :- #count{X : as_w(X)} >= 3.\n"
         "as_b :- 2 < #count{X : as_w(X)} < 4.\n"
         "as_c :- #sum{X : as_w(X)} >= 5.\n");
    ASSERT_TRUE(ground());
    const AGGREGATEATOM &a = groundAggregateOf("as_a");
    const AGGREGATEATOM &b = groundAggregateOf("as_b");
    const AGGREGATEATOM &s = groundAggregateOf("as_c");
    // Interned: the atoms hold indices only.
    EXPECT_EQ(a.function, nullptr);
    EXPECT_EQ(a.getFunction().aggregateSet, nullptr);
    EXPECT_EQ(a.functionIndex, b.functionIndex);
    EXPECT_NE(a.functionIndex, s.functionIndex);
    EXPECT_EQ(a.getFunction().aggregateSetIndex, s.getFunction().aggregateSetIndex);
    EXPECT_EQ(a.getFunction().getGroundSet().size(), 2u);
    EXPECT_EQ(text(a), "3 <= #count{<2:as_w(2)>,<3:as_w(3)>} <= 2147483647");
    EXPECT_EQ(text(b), "3 <= #count{<2:as_w(2)>,<3:as_w(3)>} <= 3");
}

// A per-node count looks each node's edges up through the index on the bound argument: the
// work is the number of edges, not nodes times edges.
TEST_F(GroundingTest, AggregateEvaluationUsesTheIndex) {
    std::string program;
    const int nodes = 60;
    for (int i = 1; i <= nodes; ++i) {
        program += "ai_node(" + std::to_string(i) + ").\n";
        program += "ai_e(" + std::to_string(i) + "," + std::to_string(i % nodes + 1) + ").\n";
        program += "ai_e(" + std::to_string(i) + "," + std::to_string((i + 6) % nodes + 1) + ").\n";
    }
    program += "ai_deg(X,D) :- ai_node(X), D = #count{Y : ai_e(X,Y)}.\n";
    read(program);
    ASSERT_TRUE(ground());
    LINES atoms = trueAtoms();
    EXPECT_EQ(std::count_if(atoms.begin(), atoms.end(),
                            [](const std::string &a) {
                                return a.starts_with("ai_deg(") && a.ends_with(",2)");
                            }),
              nodes);
    // The auxiliary rule of the aggregate walks the edges once; the rule walks the nodes and,
    // for each, its two edges: 5 candidates per node, against one per node and edge pair
    // without the index.
    EXPECT_LE(candidatesTested, static_cast<uint64_t>(5 * nodes));
}

// Values and bounds are 64-bit: a sum past the 32-bit range compares right (a missing upper
// guard bounds nothing), and a value that no integer term can hold is no value.
TEST_F(GroundingTest, AggregateArithmeticIs64Bit) {
    // The sum is 2999999994; in 32 bits it would wrap to a negative number.
    read("ab_v(999999999). ab_v(999999998). ab_v(999999997).\n"
         "ab_big :- #sum{X : ab_v(X)} >= 999999999.\n"
         "ab_small :- #sum{X : ab_v(X)} < 100.\n"
         "ab_sum(S) :- S = #sum{X : ab_v(X)}.\n"
         "ab_prod :- #times{X : ab_v(X)} > 999999999.\n"
         "ab_count(N) :- N = #count{X : ab_v(X)}.\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"ab_big", "ab_count(3)", "ab_prod"}));
}

// An assignment whose variable is bound earlier becomes a comparison for good; the evaluation
// state does not stay on the rule, which prints as written.
TEST_F(GroundingTest, AggregateLeavesTheRuleAsWritten) {
    read("aw_q(1). aw_q(2). aw_r(a). aw_r(b). aw_s(a) v aw_t(a).\n"
         "aw_p(X) :- aw_q(X), X = #count{Y : aw_r(Y)}.\n"
         "aw_u :- #count{Y : aw_s(Y)} > 0.\n");
    ASSERT_EQ(IDB.size(), 3u);
    std::string before = text(IDB[2]);
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"aw_p(2)"}));
    for (const LITERAL &l : *IDB[1].body) {
        if (l.atom.isAggregate()) {
            EXPECT_FALSE(l.atom.getAggregate().assignment);
        }
    }
    EXPECT_EQ(text(IDB[2]), before);
    EXPECT_EQ(residual(), (LINES{"aw_s(a) v aw_t(a).", "aw_u :- 1 <= #count{<a:aw_s(a)>} <= "
                                                       "2147483647."}));
}

// "#min" and "#max" of no element have no value: the positive literal fails and the negative
// one holds, so neither is left in the instance; also where one substitution finds no element
// of a predicate that is not all true, and over a predicate with no atom at all.
TEST_F(GroundingTest, ExtremesOfNothingAreFalse) {
    read("ex_r(1). ex_r(2). ex_q(1,5) v ex_z.\n"
         "ex_s(Y) :- ex_r(Y), not #max{X : ex_q(Y,X)} >= 1.\n"
         "ex_t(Y) :- ex_r(Y), #min{X : ex_q(Y,X)} < 9.\n"
         "ex_u :- not #min{X : ex_none(X)} <= 1.\n"
         "ex_w :- #max{X : ex_none(X)} < 1.\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"ex_s(2)", "ex_u"}));
    // For Y = 1 the one element is undefined: the literal stays, over that element (the reader
    // may range the aggregate over an atom of its own that copies ex_q).
    LINES heads;
    for (const GRULE &r : GroundIDB) {
        heads.push_back(text((*r.head)[0]));
        if (heads.back() == "ex_s(1)" || heads.back() == "ex_t(1)") {
            ASSERT_TRUE(r.body && r.body->size() == 1) << text(r);
            const GLITERAL &l = (*r.body)[0];
            EXPECT_TRUE(l.atom.getAtom().isAggregate()) << text(r);
            EXPECT_EQ(l.atom.getAtom().getAggregate().getFunction().getGroundSet().size(), 1u);
            EXPECT_EQ(l.negative, heads.back() == "ex_s(1)") << text(r);
        }
    }
    std::sort(heads.begin(), heads.end());
    heads.erase(std::remove_if(heads.begin(), heads.end(),
                               [](const std::string &h) { return h.rfind("ex_", 0) != 0; }),
                heads.end());
    EXPECT_EQ(heads, (LINES{"ex_q(1,5)", "ex_s(1)", "ex_t(1)"}));
}
