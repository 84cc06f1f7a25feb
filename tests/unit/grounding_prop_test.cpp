// The variable-free fast path of instantiation.
#include "grounding/grounding_prop.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

class FastPath : public DriverTest {
protected:
    // Grounds IDB, Constraints and WConstraints into the driver's ground containers.
    bool ground(bool instantiateOnly = false) {
        return GroundPropositionalInput(IDB, Constraints, WConstraints, EDB, GroundIDB,
                                        GroundConstraints, GroundWConstraints, ViolatedWConstraints,
                                        instantiateOnly);
    }
    WEAKCONSTRAINT weak(std::vector<LITERAL> literals, int weight, int level) {
        return WEAKCONSTRAINT(conjunction(literals), TERM::integer(weight), TERM::integer(level));
    }
};

} // namespace

TEST_F(FastPath, FactLiteralsAreDecidedOthersKept) {
    fact("fp_b");
    atom("fp_e", {}, PREDICATE_NAMES::TYPE_EDB); // a fact-only predicate with no fact
    IDB.push_back(rule({atom("fp_a1", {}, PREDICATE_NAMES::TYPE_IDB)}, {pos(atom("fp_b"))}));
    IDB.push_back(rule({atom("fp_a2", {}, PREDICATE_NAMES::TYPE_IDB)}, {neg(atom("fp_b"))}));
    IDB.push_back(rule({atom("fp_a3", {}, PREDICATE_NAMES::TYPE_IDB)}, {neg(atom("fp_e"))}));
    IDB.push_back(rule({atom("fp_a4", {}, PREDICATE_NAMES::TYPE_IDB)},
                       {pos(atom("fp_a1")), neg(atom("fp_u")), pos(atom("fp_b"))}));
    EXPECT_TRUE(ground());
    // a1 :- b. has a true body and becomes a rule without body; I is left alone.
    EXPECT_EQ(lines(GroundIDB), "fp_a1.\nfp_a3.\nfp_a4 :- fp_a1, not fp_u.\n");
    EXPECT_TRUE(I.positive.empty() && I.undefined.empty());
}

TEST_F(FastPath, RepeatedLiteralsAndHeadAtomsAppearOnce) {
    IDB.push_back(
        rule({atom("fp_ra"), atom("fp_rg"), atom("fp_ra")},
             {pos(atom("fp_rd")), pos(atom("fp_rd")), neg(atom("fp_re")), neg(atom("fp_re"))}));
    IDB.push_back(rule({atom("fp_rh"), atom("fp_rh")}, {}));
    EXPECT_TRUE(ground());
    EXPECT_EQ(lines(GroundIDB), "fp_ra v fp_rg :- fp_rd, not fp_re.\nfp_rh.\n");
}

TEST_F(FastPath, AtomsAreNumberedRulesConstraintsWeakConstraintsHeadsFirst) {
    size_t base = GATOM::table().size();
    fact("fp_nf");
    IDB.push_back(rule({atom("fp_n1")}, {pos(atom("fp_n2")), pos(atom("fp_nf"))}));
    IDB.push_back(rule({atom("fp_n3")}, {neg(atom("fp_nf")), pos(atom("fp_n4"))}));
    Constraints.push_back(constraint({pos(atom("fp_n5"))}));
    WConstraints.push_back(weak({neg(atom("fp_n6"))}, 1000, 1));
    EXPECT_TRUE(ground());
    // The second rule is dropped at its negative fact literal, after its head and its positive
    // literal were interned; fact literals are never interned.
    const char *expected[] = {"fp_n1", "fp_n2", "fp_n3", "fp_n4", "fp_n5", "fp_n6"};
    ASSERT_EQ(GATOM::table().size(), base + 6);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(text(GATOM::table()[base + i]), expected[i]);
}

TEST_F(FastPath, AlwaysViolatedConstraint) {
    fact("fp_vb");
    IDB.push_back(rule({atom("fp_vr")}, {pos(atom("fp_vs"))}));
    Constraints.push_back(constraint({pos(atom("fp_vt"))}));
    Constraints.push_back(constraint({pos(atom("fp_vb"))}));
    Constraints.push_back(constraint({pos(atom("fp_vw"))}));
    WConstraints.push_back(weak({}, 1000, 3));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(ground());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Without -instantiate what was emitted stays, and nothing after the constraint is done.
    EXPECT_EQ(lines(GroundIDB), "fp_vr :- fp_vs.\n");
    EXPECT_EQ(lines(GroundConstraints), ":- fp_vt.\n");
    EXPECT_EQ(MaxWeakConstraintLevel, 0u);

    GroundIDB.clear();
    GroundConstraints.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ground(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "% A constraint will always be violated, \n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    EXPECT_TRUE(GroundIDB.empty() && GroundConstraints.empty());
}

TEST_F(FastPath, WeakConstraints) {
    fact("fp_wa");
    WConstraints.push_back(weak({pos(atom("fp_wa"))}, 2000, 1));                  // violated always
    WConstraints.push_back(weak({pos(atom("fp_wb"))}, 1500, 2));                  // undecided
    WConstraints.push_back(weak({neg(atom("fp_wa"))}, 1000, 5));                  // never violated
    WConstraints.push_back(weak({pos(atom("fp_wa")), neg(atom("fp_wc"))}, 0, 1)); // weight 0 kept
    EXPECT_TRUE(ground());
    EXPECT_EQ(lines(ViolatedWConstraints), ":~ . [2:1]\n");
    EXPECT_EQ(lines(GroundWConstraints), ":~ fp_wb. [1.500:2]\n:~ not fp_wc. [0:1]\n");
    // The dropped one still raises the highest level.
    EXPECT_EQ(MaxWeakConstraintLevel, 5u);
}
