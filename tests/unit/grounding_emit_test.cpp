// Emission and simplification: what a complete instance becomes, and what the final true
// atoms remove from the ground program.
#include "grounding_fixture.h"

using namespace kex;
using namespace kex::test;

TEST_F(GroundingTest, FactsRulesAndCollapsedHeads) {
    for (int k : {1, 2}) EDB.add(edb("em_d", {i(k)}));
    EDB.add(edb("em_q", {i(1), i(1)}));
    EDB.add(edb("em_q", {i(1), i(2)}));
    IDB.push_back(rule({atom("em_a", {v(0)})}, {pos(edb("em_d", {v(0)}))}));
    IDB.push_back(rule({atom("em_b", {v(0)}), atom("em_c", {v(0)})}, {pos(edb("em_d", {v(0)}))}));
    // em_p(X) v em_p(Y) :- em_q(X,Y): with X = Y both head atoms are one, a fact.
    IDB.push_back(rule({atom("em_p", {v(0)}), atom("em_p", {v(1)})},
                       {pos(edb("em_q", {v(0), v(1)}))}));
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"em_a(1)", "em_a(2)", "em_p(1)"}));
    // em_p(1) v em_p(2) lost its true head atom em_p(1) in the simplification.
    EXPECT_EQ(residual(), (LINES{"em_b(1) v em_c(1).", "em_b(2) v em_c(2)."}));
    EXPECT_EQ(undefinedAtoms(), (LINES{"em_b(1)", "em_b(2)", "em_c(1)", "em_c(2)"}));
}

TEST_F(GroundingTest, NegationOverLowerAndCurrentComponents) {
    for (int k : {1, 2}) EDB.add(edb("neg_d", {i(k)}));
    EDB.add(edb("neg_e", {i(1)}));
    // neg_c is complete and all true before neg_b: its negation is decided.
    IDB.push_back(rule({atom("neg_c", {v(0)})}, {pos(edb("neg_e", {v(0)}))}));
    IDB.push_back(rule({atom("neg_b", {v(0)})}, {pos(edb("neg_d", {v(0)})), neg(atom("neg_c", {v(0)}))}));
    // neg_x and neg_y depend on each other through negation: the literals stay.
    IDB.push_back(rule({atom("neg_x", {v(0)})}, {pos(edb("neg_d", {v(0)})), neg(atom("neg_y", {v(0)}))}));
    IDB.push_back(rule({atom("neg_y", {v(0)})}, {pos(edb("neg_d", {v(0)})), neg(atom("neg_x", {v(0)}))}));
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"neg_b(2)", "neg_c(1)"}));
    EXPECT_EQ(residual(), (LINES{"neg_x(1) :- not neg_y(1).", "neg_x(2) :- not neg_y(2).",
                                 "neg_y(1) :- not neg_x(1).", "neg_y(2) :- not neg_x(2)."}));
}

TEST_F(GroundingTest, SimplificationRemovesDecidedRulesAndEmptiesBodies) {
    for (int k : {1, 2, 3}) EDB.add(edb("sim_d", {i(k)}));
    EDB.add(edb("sim_t", {i(2)}));
    EDB.add(edb("sim_m", {i(3)}));
    // One component {sim_p, sim_q}: sim_p(X) :- sim_d(X), not sim_q(X) is an exit rule that
    // keeps "not sim_q(2)" because sim_q is not complete; sim_q(2) is then derived true.
    IDB.push_back(rule({atom("sim_p", {v(0)})},
                       {pos(edb("sim_d", {v(0)})), neg(atom("sim_q", {v(0)}))}));
    IDB.push_back(rule({atom("sim_q", {v(0)})}, {pos(edb("sim_t", {v(0)}))}));
    IDB.push_back(rule({atom("sim_q", {v(0)})}, {pos(atom("sim_p", {v(0)})), pos(edb("sim_m", {v(0)}))}));
    IDB.push_back(rule({atom("sim_p", {v(0)})}, {pos(atom("sim_q", {v(0)}))}));
    // sim_r(X) v sim_s(X) :- sim_q(X): for X = 2 its body literal is true in the end.
    IDB.push_back(rule({atom("sim_r", {v(0)}), atom("sim_s", {v(0)})}, {pos(atom("sim_q", {v(0)}))}));
    ASSERT_TRUE(ground());
    EXPECT_EQ(trueAtoms(), (LINES{"sim_p(2)", "sim_q(2)"}));
    LINES r = residual();
    // "sim_p(2) :- not sim_q(2)." is gone; the rule over sim_q(2) lost its body.
    EXPECT_EQ(std::count(r.begin(), r.end(), "sim_p(2) :- not sim_q(2)."), 0);
    EXPECT_EQ(std::count(r.begin(), r.end(), "sim_r(2) v sim_s(2)."), 1);
    EXPECT_EQ(std::count(r.begin(), r.end(), "sim_p(3) :- not sim_q(3)."), 1);
    // The undefined part of I is exactly the heads of the remaining rules.
    for (const std::string &a : undefinedAtoms())
        EXPECT_TRUE(std::any_of(r.begin(), r.end(),
                                [&](const std::string &line) { return line.find(a) == 0 || line.find(" v " + a) != std::string::npos; }))
            << a;
}

// In the first iteration every recursive literal reads I and Delta at once; a second variant
// there would emit the same ground rules again when the predicate has facts in I.
TEST_F(GroundingTest, FirstIterationRunsOneVariant) {
    I.positive.add(atom("fi_t", {i(1), i(2)}));
    EDB.add(edb("fi_e", {i(2), i(3)}));
    // fi_t(X,Y) :- fi_e(X,Y), not fi_t(Y,X).   An exit rule of fi_t's own component whose
    // instance fi_t(2,3) stays undefined, so that it reaches Delta and no fact hides it.
    IDB.push_back(rule({atom("fi_t", {v(0), v(1)})},
                       {pos(edb("fi_e", {v(0), v(1)})), neg(atom("fi_t", {v(1), v(0)}))}));
    IDB.push_back(rule({atom("fi_t", {v(0), v(2)})},
                       {pos(atom("fi_t", {v(0), v(1)})), pos(atom("fi_t", {v(1), v(2)}))}));
    ASSERT_TRUE(ground());
    LINES r = residual();
    EXPECT_EQ(std::count(r.begin(), r.end(), "fi_t(1,3) :- fi_t(2,3)."), 1)
        << ::testing::PrintToString(r);
}

TEST_F(GroundingTest, WeakConstraintWeightsAndLevels) {
    EDB.add(edb("wk_p", {i(0), i(1)}));
    EDB.add(edb("wk_p", {i(2), i(3)}));
    EDB.add(edb("wk_u", {i(1)}));
    IDB.push_back(rule({atom("wk_q", {v(0)}), atom("wk_r", {v(0)})}, {pos(edb("wk_u", {v(0)}))}));
    // :~ wk_p(W,L). [W:L]  -- weight 0 is dropped, but its level counts.
    WConstraints.push_back(WEAKCONSTRAINT(conjunction({pos(edb("wk_p", {v(0), v(1)}))}), v(0), v(1)));
    // :~ wk_q(X). [1.500:2]
    WConstraints.push_back(WEAKCONSTRAINT(conjunction({pos(atom("wk_q", {v(0)}))}), i(1500), i(2)));
    ASSERT_TRUE(ground());
    ASSERT_EQ(ViolatedWConstraints.size(), 1u);
    EXPECT_EQ(text(ViolatedWConstraints[0]), ":~ . [2:3]");
    EXPECT_EQ(ViolatedWConstraints[0].weight.getInt(), 2000);
    EXPECT_EQ(MaxWeakConstraintLevel, 3u);
    EXPECT_EQ(residual(), (LINES{":~ wk_q(1). [1.500:2]", "wk_q(1) v wk_r(1)."}));
}

TEST_F(GroundingTest, AlwaysViolatedConstraintStopsAndEmptiesTheProgram) {
    EDB.add(edb("av_d", {i(1)}));
    IDB.push_back(rule({atom("av_a", {v(0)}), atom("av_b", {v(0)})}, {pos(edb("av_d", {v(0)}))}));
    Constraints.push_back(constraint({pos(edb("av_d", {v(0)}))}));
    Constraints.push_back(constraint({pos(atom("av_a", {v(0)}))}));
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
