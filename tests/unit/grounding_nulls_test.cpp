// The null terms of existential levels: when a head atom already exists up to a renaming of
// the current level's nulls. The grounder's I, Delta and NF are filled by hand and the test is
// asked directly.
#include "support/grounding_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

enum WHERE { I_TRUE, I_UNDEFINED, DELTA_TRUE, DELTA_UNDEFINED, NF_TRUE, NF_UNDEFINED };

class NullsTest : public GroundingTest {
protected:
    void TearDown() override {
        grounder.reset();
        OptionExistentQuant = false;
        GroundingTest::TearDown();
    }

    // A null: a function term with its own functor, first built at the level.
    static TERM null(const std::string &name, unsigned builtAt) {
        TERM t = FUNCTION_TERM::make(name, std::vector<TERM>{c("nl_arg")});
        FUNCTION_TERM::FunctionIndex2SkolemLevel().insert(t.value, builtAt);
        return t;
    }
    static ATOM idb(const char *pred, std::vector<TERM> args) {
        return ATOM(pred, std::span<const TERM>(args), PREDICATE_NAMES::TYPE_IDB);
    }

    // A grounder at the level over the atoms given, each in its part; the atoms' predicates
    // are still growing, as a rule's head predicates are in their component.
    void start(unsigned level, const std::vector<std::pair<ATOM, WHERE>> &atoms) {
        graph = std::make_unique<PREDICATE_GRAPH>(IDB, CONSTRAINTS(),
                                                  DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        grounder = std::make_unique<GROUNDING>(*graph, false, settings);
        grounder->init();
        grounder->level = level;
        for (const auto &[a, where] : atoms) {
            grounder->solved[a.getIndex()] = false;
            switch (where) {
            case I_TRUE:
                I.positive.add(a);
                break;
            case I_UNDEFINED:
                I.undefined.add(a);
                break;
            case DELTA_TRUE:
                grounder->Delta->positive.add(a);
                break;
            case DELTA_UNDEFINED:
                grounder->Delta->undefined.add(a);
                break;
            case NF_TRUE:
                grounder->NF->positive.add(a);
                break;
            case NF_UNDEFINED:
                grounder->NF->undefined.add(a);
                break;
            }
        }
    }
    bool exists(const ATOM &head) {
        grounder->solved[head.getIndex()] = false;
        return grounder->isomorphisms(DISJUNCTION(std::vector<ATOM>{head}));
    }

    std::unique_ptr<PREDICATE_GRAPH> graph;
    std::unique_ptr<GROUNDING> grounder;
};

} // namespace

// p(u, z) with z a current null: any true p(u, t) in I or Delta is an image; an undefined one
// is not, as it may be false in an answer set.
TEST_F(NullsTest, FixedArgumentsMustAgreeNullsMapAnywhere) {
    TERM z = null("nl_z1", 0);
    for (WHERE where : {I_TRUE, I_UNDEFINED, DELTA_TRUE, DELTA_UNDEFINED}) {
        clearAll();
        start(0, {{idb("nl_p", {c("u"), c("t")}), where}});
        EXPECT_EQ(exists(idb("nl_p", {c("u"), z})), where == I_TRUE || where == DELTA_TRUE)
            << where;
        EXPECT_FALSE(exists(idb("nl_p", {c("w"), z}))) << where;
    }
    // What this iteration derived is not searched when an argument is fixed.
    clearAll();
    start(0, {{idb("nl_p", {c("u"), c("t")}), NF_TRUE}});
    EXPECT_FALSE(exists(idb("nl_p", {c("u"), z})));
}

// Atoms of nulls alone are compared with the true atoms of I, Delta and NF.
TEST_F(NullsTest, AtomsOfNullsAloneMapOntoTrueAtoms) {
    TERM z = null("nl_z2", 0), z2 = null("nl_z3", 0);
    struct CASE {
        ATOM existing;
        WHERE where;
        ATOM head;
        bool exists;
    };
    const CASE cases[] = {
        {idb("nl_q", {c("t"), c("t")}), I_TRUE, idb("nl_q", {z, z}), true},
        {idb("nl_q", {c("t"), c("t")}), DELTA_TRUE, idb("nl_q", {z, z}), true},
        {idb("nl_q", {c("t"), c("t")}), NF_TRUE, idb("nl_q", {z, z}), true},
        // One null cannot stand for two terms.
        {idb("nl_q", {c("t"), c("s")}), I_TRUE, idb("nl_q", {z, z}), false},
        // Only certainly true atoms count here.
        {idb("nl_q", {c("t"), c("t")}), I_UNDEFINED, idb("nl_q", {z, z}), false},
        {idb("nl_q", {c("t"), c("t")}), DELTA_UNDEFINED, idb("nl_q", {z, z}), false},
        // Two nulls may stand for the same term.
        {idb("nl_q", {c("t"), c("t")}), I_TRUE, idb("nl_q", {z, z2}), true},
        {idb("nl_q", {c("t"), c("s")}), I_TRUE, idb("nl_q", {z, z2}), true},
    };
    for (const CASE &k : cases) {
        clearAll();
        start(0, {{k.existing, k.where}});
        EXPECT_EQ(exists(k.head), k.exists)
            << text(k.existing) << " at " << k.where << " for " << text(k.head);
    }
}

// A null of an earlier level is an ordinary term: it must match exactly.
TEST_F(NullsTest, EarlierNullsMatchExactly) {
    TERM m = null("nl_m", 0);
    clearAll();
    start(1, {{idb("nl_r", {c("t")}), I_TRUE}});
    EXPECT_FALSE(exists(idb("nl_r", {m})));
    for (WHERE where : {I_TRUE, I_UNDEFINED, DELTA_TRUE, DELTA_UNDEFINED}) {
        clearAll();
        start(1, {{idb("nl_r", {m}), where}});
        EXPECT_EQ(exists(idb("nl_r", {m})), where == I_TRUE || where == DELTA_TRUE) << where;
    }
    // In level 0 the same term is a null, and any true nl_r atom is an image.
    clearAll();
    start(0, {{idb("nl_r", {c("t")}), I_TRUE}});
    EXPECT_TRUE(exists(idb("nl_r", {m})));
}

TEST_F(NullsTest, FunctionTermsOfUnknownAgeAreNullsOfLevelZeroOnly) {
    TERM f = FUNCTION_TERM::make("nl_unrecorded", std::vector<TERM>{c("nl_arg")});
    start(0, {});
    EXPECT_TRUE(grounder->isSkolem(f));
    grounder->level = 1;
    EXPECT_FALSE(grounder->isSkolem(f)); // recorded as level 0 by the first look
    EXPECT_FALSE(grounder->isSkolem(c("nl_arg")));
    EXPECT_FALSE(grounder->isSkolem(TERM::integer(3)));
}

TEST_F(NullsTest, PropositionalAtomsExistWhenCertainlyTrue) {
    ATOM a = idb("nl_prop", {});
    for (WHERE where : {I_TRUE, DELTA_TRUE, NF_TRUE}) {
        clearAll();
        start(0, {{a, where}});
        EXPECT_TRUE(exists(a)) << where;
    }
    for (WHERE where : {I_UNDEFINED, DELTA_UNDEFINED, NF_UNDEFINED}) {
        clearAll();
        start(0, {{a, where}});
        EXPECT_FALSE(exists(a)) << where;
    }
}

// The mapping tells terms apart by kind: an integer whose value is a null's function index is
// another term than the null.
TEST_F(NullsTest, MappingKeysTermsByKindAndValue) {
    TERM z = null("nl_z4", 0);
    TERM same = TERM::integer(static_cast<int>(z.value));
    start(0, {});
    EXPECT_TRUE(
        grounder->checkIsomorphism(idb("nl_k", {z, same, z}), idb("nl_k", {c("t"), same, c("t")})));
    EXPECT_FALSE(
        grounder->checkIsomorphism(idb("nl_k", {z, same, z}), idb("nl_k", {c("t"), same, c("s")})));
}

// The rule emitter drops an instance whose head exists up to nulls, only with existential
// levels on.
TEST_F(NullsTest, EmitterDropsIsomorphicInstances) {
    read("nl_person(ann).\n#exists{Y} nl_father(X,Y) :- nl_person(X).\n"
         "nl_person(Y) :- nl_father(X,Y).\n");
    EXPECT_TRUE(OptionExistentQuant);
    settings.existential = true;
    ASSERT_TRUE(ground());
    // nl_person(f(ann)) maps onto nl_person(ann).
    EXPECT_EQ(trueAtoms().size(), 2u);
}
