// Emission and simplification: what a complete instance becomes, and what the final true
// atoms remove from the ground program.
#include "support/grounding_fixture.h"

#include <map>
#include <string>

using namespace kex;
using namespace kex::test;

TEST_F(GroundingTest, FactsRulesAndCollapsedHeads) {
    read("em_d(1). em_d(2). em_q(1,1). em_q(1,2).\n"
         "em_a(X) :- em_d(X).\n"
         "em_b(X) v em_c(X) :- em_d(X).\n"
         // With X = Y both head atoms are one: a fact.
         "em_p(X) v em_p(Y) :- em_q(X,Y).\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"em_a(1)", "em_a(2)", "em_p(1)"}));
    // em_p(1) v em_p(2) lost its true head atom em_p(1) in the simplification.
    EXPECT_EQ(residual(), (LINES{"em_b(1) v em_c(1).", "em_b(2) v em_c(2)."}));
    EXPECT_EQ(undefinedAtoms(), (LINES{"em_b(1)", "em_b(2)", "em_c(1)", "em_c(2)"}));
}

TEST_F(GroundingTest, HeadAlreadyTrueDropsTheInstance) {
    read("ht_d(1). ht_d(2). ht_t(2).\n"
         "ht_a(X) :- ht_t(X).\n"
         "ht_a(X) v ht_b(X) :- ht_d(X), not ht_c(X).\n"
         "ht_c(X) v ht_e(X) :- ht_d(X), ht_a(X).\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"ht_a(2)"}));
    // ht_a(2) is true: the disjunctive instance for 2 is not emitted.
    EXPECT_EQ(residual(), (LINES{"ht_a(1) v ht_b(1) :- not ht_c(1).",
                                 "ht_c(1) v ht_e(1) :- ht_a(1).", "ht_c(2) v ht_e(2)."}));
}

TEST_F(GroundingTest, NegationOverLowerAndCurrentComponents) {
    read("neg_d(1). neg_d(2). neg_e(1).\n"
         // neg_c is complete and all true before neg_b: its negation is decided.
         "neg_c(X) :- neg_e(X).\n"
         "neg_b(X) :- neg_d(X), not neg_c(X).\n"
         // neg_x and neg_y depend on each other through negation: the literals stay.
         "neg_x(X) :- neg_d(X), not neg_y(X).\n"
         "neg_y(X) :- neg_d(X), not neg_x(X).\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"neg_b(2)", "neg_c(1)"}));
    EXPECT_EQ(residual(), (LINES{"neg_x(1) :- not neg_y(1).", "neg_x(2) :- not neg_y(2).",
                                 "neg_y(1) :- not neg_x(1).", "neg_y(2) :- not neg_x(2)."}));
}

TEST_F(GroundingTest, SimplificationRemovesDecidedRulesAndEmptiesBodies) {
    read("sim_d(1). sim_d(2). sim_d(3). sim_t(2). sim_m(3).\n"
         // One component {sim_p, sim_q}: the first rule keeps "not sim_q(2)" because sim_q is
         // not complete while it runs; sim_q(2) is derived true afterwards.
         "sim_p(X) :- sim_d(X), not sim_q(X).\n"
         "sim_q(X) :- sim_t(X).\n"
         "sim_q(X) :- sim_p(X), sim_m(X).\n"
         "sim_p(X) :- sim_q(X).\n"
         // For X = 2 the body literal turns out true.
         "sim_r(X) v sim_s(X) :- sim_q(X).\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"sim_p(2)", "sim_q(2)"}));
    EXPECT_EQ(residual(), (LINES{"sim_p(1) :- not sim_q(1).", "sim_p(3) :- not sim_q(3).",
                                 "sim_p(3) :- sim_q(3).", "sim_q(3) :- sim_p(3).",
                                 "sim_r(2) v sim_s(2).", "sim_r(3) v sim_s(3) :- sim_q(3)."}));
    // The undefined part of I is exactly the heads of the remaining rules.
    EXPECT_EQ(undefinedAtoms(), (LINES{"sim_p(1)", "sim_p(3)", "sim_q(3)", "sim_r(2)", "sim_r(3)",
                                       "sim_s(2)", "sim_s(3)"}));
}

// In the first iteration every recursive literal reads I and Delta at once; a second variant
// there would emit the same ground rules again when the predicate has facts in I.
TEST_F(GroundingTest, FirstIterationRunsOneVariant) {
    read("fi_t(1,2). fi_e(2,3).\n"
         // An exit rule of fi_t's own component whose instance fi_t(2,3) stays undefined, so
         // that it reaches Delta and no fact hides it.
         "fi_t(X,Y) :- fi_e(X,Y), not fi_t(Y,X).\n"
         "fi_t(X,Z) :- fi_t(X,Y), fi_t(Y,Z).\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(residual(), (LINES{"fi_t(1,3) :- fi_t(2,3).", "fi_t(2,3) :- not fi_t(3,2)."}));
}

TEST_F(GroundingTest, WeakConstraintWeightsAndLevels) {
    read("wk_p(0,1). wk_p(2,3). wk_u(1).\n"
         "wk_q(X) v wk_r(X) :- wk_u(X).\n"
         // Weight 0 is dropped, but its level still counts.
         ":~ wk_p(W,L). [W:L]\n"
         ":~ wk_q(X). [1.5:2]\n");
    ASSERT_TRUE(ground());
    ASSERT_EQ(ViolatedWConstraints.size(), 1u);
    EXPECT_EQ(text(ViolatedWConstraints[0]), ":~ . [2:3]");
    EXPECT_EQ(ViolatedWConstraints[0].weight.getInt(), 2000);
    EXPECT_EQ(MaxWeakConstraintLevel, 3u);
    EXPECT_EQ(residual(), (LINES{":~ wk_q(1). [1.500:2]", "wk_q(1) v wk_r(1)."}));
}

TEST_F(GroundingTest, ConstraintsKeepOnlyUndecidedLiterals) {
    read("cs_d(1). cs_d(2). cs_t(1).\n"
         "cs_a(X) v cs_b(X) :- cs_d(X).\n"
         "cs_c(X) :- cs_t(X).\n"
         ":- cs_a(X), cs_c(X).\n"
         ":- cs_d(X), not cs_b(X), not cs_c(X).\n");
    ASSERT_TRUE(ground());
    EXPECT_EQ(residual(), (LINES{":- cs_a(1).", ":- not cs_b(2).", "cs_a(1) v cs_b(1).",
                                 "cs_a(2) v cs_b(2)."}));
}

TEST_F(GroundingTest, AlwaysViolatedConstraintStopsAndEmptiesTheProgram) {
    read("av_d(1).\n"
         "av_a(X) v av_b(X) :- av_d(X).\n"
         ":- av_d(X).\n"
         ":- av_a(X).\n");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ground(true));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(errorOccurred);
    EXPECT_EQ(out, "% The following constraint will always be violated\n"
                   "% :- av_d(_0).\n"
                   "% so this program does not have any answer set.\n"
                   ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    EXPECT_TRUE(GroundIDB.empty());
    EXPECT_TRUE(GroundConstraints.empty());
}

TEST_F(GroundingTest, AlwaysViolatedConstraintWithoutInstantiateKeepsWhatWasEmitted) {
    read("avk_d(1).\n"
         "avk_a(X) v avk_b(X) :- avk_d(X).\n"
         ":- avk_a(X).\n"
         ":- avk_d(X).\n");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ground(false));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(residual(), (LINES{":- avk_a(1).", "avk_a(1) v avk_b(1)."}));
}

// The head atom of an instance whose tuple is new when the head is tested, and whose atom the
// body's own "not" literal interns before the head is built: still one ground atom, in the rule
// and in the table, whatever the order of the arguments.
TEST_F(GroundingTest, AHeadAndItsOwnNegatedBodyAtomAreOneGroundAtom) {
    struct CASE {
        const char *program;
        LINES residual;
    };
    const CASE cases[] = {
        {"oh_n(1). oh_n(2). oh_s(X,Y) :- oh_n(X), oh_n(Y), not oh_s(Y,X).\n",
         {"oh_s(1,1) :- not oh_s(1,1).", "oh_s(1,2) :- not oh_s(2,1).",
          "oh_s(2,1) :- not oh_s(1,2).", "oh_s(2,2) :- not oh_s(2,2)."}},
        {"oh_f(4). oh_p(Y,X) :- oh_f(Y), oh_f(X), not oh_p(X,Y).\n",
         {"oh_p(4,4) :- not oh_p(4,4)."}},
        {"oh_g(4). oh_q(Y,X) :- oh_g(Y), oh_g(X), not oh_q(Y,X).\n",
         {"oh_q(4,4) :- not oh_q(4,4)."}},
        {"oh_h(4). oh_r(Y,Y) :- oh_h(Y), not oh_r(Y,Y).\n", {"oh_r(4,4) :- not oh_r(4,4)."}},
        {"oh_e(1,5). oh_t(Y) :- oh_e(X,Y), not oh_t(Y).\n", {"oh_t(5) :- not oh_t(5)."}},
        {"oh_k(1). oh_u(X,Y) v oh_w(X) :- oh_k(X), oh_k(Y), not oh_u(Y,X).\n",
         {"oh_u(1,1) v oh_w(1) :- not oh_u(1,1)."}},
    };
    for (const CASE &c : cases) {
        clearAll();
        read(c.program);
        ASSERT_TRUE(ground()) << c.program;
        EXPECT_EQ(residual(), c.residual) << c.program;
        for (const GRULE &r : GroundIDB)
            for (const GATOM &h : *r.head)
                for (const GLITERAL &l : *r.body)
                    EXPECT_TRUE(text(l.atom) != text(h) || l.atom.index == h.index)
                        << c.program << text(r);
    }
    // Across the whole table: no plain atom twice.
    std::map<std::string, uint32_t> seen;
    const GATOM_TABLE &table = GATOM::table();
    for (uint32_t i = 0; i < table.size(); ++i) {
        if (table[i].isAggregate()) continue;
        auto [it, fresh] = seen.emplace(text(GATOM(i)), i);
        EXPECT_TRUE(fresh) << it->first << " at " << it->second << " and " << i;
    }
}
