// Model printing, the model callbacks and the query tuples.
#include "driver/answers.h"
#include "search/generate.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

class Answers : public DriverTest {
protected:
    // A model over the ground-atom table as it is now, with the given atoms true.
    GINTERPRET model(std::vector<uint32_t> trueAtoms, unsigned levels = 0) {
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
        GINTERPRET m(levels, TV_FALSE);
        for (uint32_t a : trueAtoms)
            m.values[a] = TV_TRUE_FROM_UNDEFINED;
        return m;
    }
    std::string printed(const INTERPRET *facts, const GINTERPRET *m) {
        std::ostringstream out;
        printModel(out, facts, m);
        return out.str();
    }
    // What a callback prints on standard output, and its result.
    std::string call(MODEL_CALLBACK cb, MODEL_GENERATOR *g, const GINTERPRET *m,
                     bool *result = nullptr) {
        testing::internal::CaptureStdout();
        bool r = cb(g, &I, m);
        if (result) *result = r;
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(Answers, ModelOrderFactsThenTruePartThenGroundAtoms) {
    atom("pm_q", {c("pm_zb")});
    atom("pm_r");
    // Constants in interning order (zb before za), before integers by value.
    fact("pm_q", {TERM::integer(10)});
    fact("pm_q", {c("pm_za")});
    fact("pm_q", {TERM::integer(3)});
    fact("pm_q", {c("pm_zb")});
    fact("pm_r");
    fact("#pm_hidden");
    I.positive.add(atom("pm_i", {}, PREDICATE_NAMES::TYPE_IDB));
    uint32_t g1 = GATOM(atom("pm_g1")).index;
    uint32_t g2 = GATOM(atom("pm_g2")).index;
    uint32_t g3 = GATOM(atom("pm_g3")).index;
    GINTERPRET m = model({g3, g1});
    (void)g2;
    EXPECT_EQ(printed(&I, &m),
              "{pm_q(pm_zb), pm_q(pm_za), pm_q(3), pm_q(10), pm_r, pm_i, pm_g1, pm_g3}");
    OptionPrintFacts = false;
    EXPECT_EQ(printed(&I, &m), "{pm_i, pm_g1, pm_g3}");
    EXPECT_EQ(printed(nullptr, nullptr), "{}");
}

TEST_F(Answers, FiltersShowNamedPredicates) {
    fact("pf_p", {c("pf_a")});
    fact("-pf_p", {c("pf_a")});
    fact("pf_o");
    PredFilter = {"pf_p"};
    EXPECT_EQ(printed(nullptr, nullptr), "{pf_p(pf_a), -pf_p(pf_a)}");
    PredFilter.clear();
    PredPFilter = {"pf_p", "pf_o"};
    EXPECT_EQ(printed(nullptr, nullptr), "{pf_p(pf_a), pf_o}");
}

TEST_F(Answers, PlainCallbackCountsAndSeparatesModels) {
    uint32_t a = GATOM(atom("pc_a")).index;
    GINTERPRET m = model({a});
    MODEL_GENERATOR g;
    g.maxModels = 2;
    g.firstAnswerTimer.start();
    bool result = false;
    EXPECT_EQ(call(DatalogCallback, &g, &m, &result), "{pc_a}\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(g.answerSetsPrinted, 1u);
    EXPECT_FALSE(g.firstAnswerTimer.running);
    EXPECT_EQ(g.searchState, MODEL_GENERATOR::SEARCH_CONTINUE);
    EXPECT_EQ(call(DatalogCallback, &g, &m), "\n{pc_a}\n");
    EXPECT_EQ(g.searchState, MODEL_GENERATOR::SEARCH_STOP);
    OptionSilent = true;
    EXPECT_EQ(call(DatalogCallback, &g, &m), "{pc_a}\n");
}

TEST_F(Answers, PlainCallbackWithWeakConstraints) {
    uint32_t a = GATOM(atom("pw_a")).index;
    GINTERPRET m = model({a}, 2);
    m.cost.set(1, 1500);
    MODEL_GENERATOR g;
    g.groundWeakConstraintsExist = true;
    g.optimumKnown = false;
    g.traceWeakConstraints = true;
    // A trace model is printed but not counted, so no empty line follows it.
    EXPECT_EQ(
        call(DatalogCallback, &g, &m),
        "Current model [maybe not optimal]: {pw_a}\nCost ([Weight:Level]): <[1.500:1],[0:2]>\n");
    EXPECT_EQ(g.answerSetsPrinted, 0u);
    g.optimumKnown = true;
    EXPECT_EQ(call(DatalogCallback, &g, &m),
              "Best model: {pw_a}\nCost ([Weight:Level]): <[1.500:1],[0:2]>\n");
    EXPECT_EQ(g.answerSetsPrinted, 1u);
    // Under -costbound (never with -wctrace) no prefix; a cost without levels prints as <0>.
    g.costBoundGiven = true;
    g.traceWeakConstraints = false;
    GINTERPRET noLevels = model({a});
    EXPECT_EQ(call(DatalogCallback, &g, &noLevels), "\n{pw_a}\nCost ([Weight:Level]): <0>\n");
}

TEST_F(Answers, GroundQueryVerdicts) {
    Query = std::make_unique<CONJUNCTION>(conjunction({neg(atom("gv_b")), pos(atom("gv_a"))}));
    uint32_t a = GATOM(atom("gv_a")).index;
    GINTERPRET m = model({a});
    MODEL_GENERATOR g;
    bool result = true;
    EXPECT_EQ(call(BraveCallback, &g, &m, &result), "gv_a, not gv_b is bravely true.\n\n");
    EXPECT_FALSE(result);
    EXPECT_TRUE(QueryAnswered);
    EXPECT_EQ(g.answerSetsPrinted, 1u);

    {
        SCOPED_SETTING silent(OptionSilent, true), witness(OptionPrintWitness, true);
        EXPECT_EQ(call(BraveCallback, nullptr, &m),
                  "gv_a, not gv_b is bravely true, evidenced by {gv_a}\n");
        EXPECT_EQ(call(CautiousCallback, &g, &m, &result),
                  "gv_a, not gv_b is cautiously false, evidenced by {gv_a}\n");
        EXPECT_FALSE(result);
    }
    EXPECT_EQ(call(CautiousCallback, nullptr, nullptr), "gv_a, not gv_b is cautiously false.\n");
}

TEST_F(Answers, BraveTuplesAreTheUnion) {
    IsQueryBoolean = false;
    uint32_t q1 = GATOM(atom("#query", {c("bt_1")}, PREDICATE_NAMES::TYPE_IDB)).index;
    uint32_t q2 = GATOM(atom("#query", {c("bt_2")}, PREDICATE_NAMES::TYPE_IDB)).index;
    uint32_t other = GATOM(atom("bt_p")).index;
    GINTERPRET m1 = model({q1, other}), m2 = model({q2});
    MODEL_GENERATOR g;
    // The first call of a search may come with a count other than 1 (a trace model, or the
    // driver's direct call after the search): the union is created all the same.
    g.answerSetsComputed = 0;
    EXPECT_EQ(call(BraveCallback, &g, &m1), "");
    ASSERT_TRUE(QueryI);
    g.answerSetsComputed = 2;
    bool result = false;
    call(BraveCallback, &g, &m2, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(g.answerSetsPrinted, 0u); // tuples are not counted
    std::ostringstream out;
    printQueryI(out, I, QueryI.get());
    EXPECT_EQ(out.str(), "bt_1\nbt_2\n");

    // A new search starts a new union.
    g.answerSetsComputed = 1;
    call(BraveCallback, &g, &m2);
    std::ostringstream again;
    printQueryI(again, I, QueryI.get());
    EXPECT_EQ(again.str(), "bt_2\n");
}

TEST_F(Answers, CautiousTuplesAreTheIntersection) {
    IsQueryBoolean = false;
    uint32_t q1 = GATOM(atom("#query", {c("ct_1")}, PREDICATE_NAMES::TYPE_IDB)).index;
    uint32_t q2 = GATOM(atom("#query", {c("ct_2")}, PREDICATE_NAMES::TYPE_IDB)).index;
    GINTERPRET both = model({q1, q2}), first = model({q1}), none = model({});
    MODEL_GENERATOR g;
    g.answerSetsComputed = 3; // no QueryI yet: created rather than dereferenced
    bool result = false;
    call(CautiousCallback, &g, &both, &result);
    EXPECT_TRUE(result);
    call(CautiousCallback, &g, &first, &result);
    EXPECT_TRUE(result);
    std::ostringstream out;
    printQueryI(out, I, QueryI.get());
    EXPECT_EQ(out.str().find("ct_2"), std::string::npos);
    EXPECT_NE(out.str().find("ct_1\n"), std::string::npos);
    // An empty intersection stops the search.
    call(CautiousCallback, &g, &none, &result);
    EXPECT_FALSE(result);
}

TEST_F(Answers, TuplesFromTheTruePartFirstWithoutNulls) {
    IsQueryBoolean = false;
    I.positive.add(atom("#query", {c("tt_i")}, PREDICATE_NAMES::TYPE_IDB));
    // A user function term is a value; a Skolem term, or a term holding one, is a null.
    TERM f = FUNCTION_TERM::make("tt_f", std::vector<TERM>{c("tt_x")});
    TERM null = FUNCTION_TERM::make(FUNCTION_TERM::addSkolemFunctor("tt_f9_1"),
                                    std::vector<TERM>{c("tt_x")});
    TERM holder = FUNCTION_TERM::make("tt_g", std::vector<TERM>{null});
    auto query = [&](TERM a) {
        return GATOM(atom("#query", {a}, PREDICATE_NAMES::TYPE_IDB)).index;
    };
    GINTERPRET answer = model({query(f), query(null), query(holder), query(TERM::integer(7))});
    std::ostringstream out;
    printQueryI(out, I, &answer);
    // Other tests may leave "#query" atoms of their own in the table; ours come in this order.
    std::string s = out.str();
    EXPECT_EQ(s.rfind("tt_i\n", 0), 0u);
    EXPECT_NE(s.find("\ntt_f(tt_x)\n"), std::string::npos);
    EXPECT_NE(s.find("\n7\n"), std::string::npos);
    EXPECT_EQ(s.find("tt_f9_1"), std::string::npos);
    EXPECT_EQ(s.find("tt_g"), std::string::npos);

    // Without a generator the callbacks only create an empty answer: the tuples are in I.
    call(CautiousCallback, nullptr, nullptr);
    std::ostringstream decided;
    printQueryI(decided, I, QueryI.get());
    EXPECT_EQ(decided.str(), "tt_i\n");
}
