// The steps of the pipeline that can be run on their own: the cost bound, the magic-set
// decision, the renaming of hidden predicates, the residual program, the second search pass,
// the program-shape flags and the existential rule order.
#include "driver/kx.h"
#include "driver/pipeline.h"
#include "driver/stages.h"
#include "driver/stats.h"
#include "search/generate.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

// Deriving from DriverTest makes every test here start and end with resetDriverState, so tests may
// fill the process-wide lists without cleaning up.
class Pipeline : public DriverTest {};

// The ground body is an empty conjunction. Weight and level go in as integer terms, and the tests
// push the result straight onto ViolatedWConstraints, where violatedCost counts it.
GWEAKCONSTRAINT violatedWeak(int weight, int level) {
    return GWEAKCONSTRAINT(GCONJUNCTION(), TERM::integer(weight), TERM::integer(level));
}

// The calls a test callback received.
struct CALLS {
    // Incremented once per callback invocation.
    int count = 0;
    // Holds the model pointer from the most recent call only.
    const GINTERPRET *model = nullptr;
    bool generatorGiven = false;
};
// The callback is a plain function pointer and cannot capture, so it writes here; reset it with
// CALLS() before each use.
CALLS calls;

// Returns true and ignores the interpretation argument.
bool recordingCallback(MODEL_GENERATOR *g, const INTERPRET *, const GINTERPRET *m) {
    ++calls.count;
    calls.model = m;
    calls.generatorGiven = g != nullptr;
    return true;
}

} // namespace

TEST_F(Pipeline, CostBoundEntriesByLevel) {
    // A list shorter than the level count is padded, and padded level 4 prints the same as an
    // explicit NO_COST_BOUND. Weights print in thousandths, so 5 stays 5.
    EXPECT_EQ(text(makeCostBound({5, NO_COST_BOUND, 7}, 4)),
              "<[5:1],[18446744073709551.615:2],[7:3],[18446744073709551.615:4]>");
    // Entries past the level count are dropped: {5, 6} with one level keeps only [5:1].
    EXPECT_EQ(text(makeCostBound({5, 6}, 1)), "<[5:1]>");
    EXPECT_EQ(text(makeCostBound({}, 0)), "<>");
    // Bounds are exact in 64 bits; one whose thousandfold no sum can reach bounds nothing.
    EXPECT_EQ(makeCostBound({4294968}, 1).at(1), 4294968000u);
    // Bounds are stored times 1000. Here 4294968 becomes 4294968000, which is above 2^32 =
    // 4294967296. 18446744073709550 times 1000 still fits, while 18446744073709552 times 1000 does
    // not, so it becomes NO_BOUND.
    EXPECT_EQ(makeCostBound({18446744073709550}, 1).at(1), 18446744073709550000u);
    EXPECT_EQ(makeCostBound({18446744073709552}, 1).at(1), COST::NO_BOUND);
}

TEST_F(Pipeline, CostBoundComparesFromTheHighestLevel) {
    ViolatedWConstraints.push_back(violatedWeak(2000, 1));
    ViolatedWConstraints.push_back(violatedWeak(500, 1));
    // Weights 2000 and 500 at level 1 sum to 2500 thousandths, printed as 2.500.
    EXPECT_EQ(text(violatedCost(1)), "<[2.500:1]>");
    // A bound of 2 is 2000, below 2500, so the cost exceeds it. A bound of 3 is 3000, which it
    // does not exceed, and a no-bound entry is never exceeded.
    EXPECT_TRUE(exceedsCostBound(violatedCost(1), makeCostBound({2}, 1)));
    EXPECT_FALSE(exceedsCostBound(violatedCost(1), makeCostBound({3}, 1)));
    EXPECT_FALSE(exceedsCostBound(violatedCost(1), makeCostBound({NO_COST_BOUND}, 1)));
    // With a second level and a bound for level 1 only, level 2 is unbounded and decides.
    EXPECT_EQ(text(violatedCost(2)), "<[2.500:1],[0:2]>");
    // The bound {1} over two levels pads level 2 with no bound, so level 2 decides "not exceeded"
    // even though level 1 holds 2500 against 1000.
    EXPECT_FALSE(exceedsCostBound(violatedCost(2), makeCostBound({1}, 2)));
    // Level 2 has cost 0 against bound 0. A tie passes the comparison down to level 1, where 2500
    // > 1000 decides "exceeded".
    EXPECT_TRUE(exceedsCostBound(violatedCost(2), makeCostBound({1, 0}, 2)));
}

TEST_F(Pipeline, ViolatedCostsAreExactPast32Bits) {
    for (int i = 0; i < 3; ++i)
        ViolatedWConstraints.push_back(violatedWeak(2000000000, 1));
    // Three weights of 2000000000 sum to 6000000000 thousandths, past 32 bits, printed as 6000000.
    EXPECT_EQ(text(violatedCost(1)), "<[6000000:1]>");
    EXPECT_TRUE(exceedsCostBound(violatedCost(1), makeCostBound({5000000}, 1)));
    // Equal at the only level counts as not exceeding, so "exceeds" means strictly greater.
    EXPECT_FALSE(exceedsCostBound(violatedCost(1), makeCostBound({6000000}, 1)));
    // A level number near the top costs no memory for the levels below it.
    ViolatedWConstraints.push_back(violatedWeak(1000, 2000000000));
    COST high = violatedCost(2000000000);
    EXPECT_EQ(high.at(1), 6000000000u);
    EXPECT_EQ(high.at(2000000000), 1000u);
    EXPECT_EQ(high.at(1999999999), 0u);
    // The unbounded top level decides before level 1 is looked at.
    EXPECT_FALSE(exceedsCostBound(high, makeCostBound({1}, 2000000000)));
    // COST(levels, fill) starts every level at NO_BOUND. Only the top level is then bounded, and
    // there 1000 > 999.
    COST topBound(2000000000, COST::NO_BOUND);
    topBound.set(2000000000, 999);
    EXPECT_TRUE(exceedsCostBound(high, topBound));
}

// Each row turns on exactly one reason for skipping magic sets, except the last two rows, which
// turn on none. Under the explicit option the reason goes to stderr, followed by a second warning
// line.
TEST_F(Pipeline, MagicSetsReasonsUnderAnExplicitOption) {
    struct ROW {
        FRONTEND mode;
        bool query, ownConstraint, weak, aggregates, rules;
        const char *reason; // null: magic sets apply
    } rows[] = {
        {FRONTEND_BRAVE, false, false, false, false, true, "No query supplied."},
        {FRONTEND_BRAVE, true, true, false, false, true,
         "The program contains integrity constraints."},
        {FRONTEND_BRAVE, true, false, true, false, true, "The program contains weak constraints."},
        {FRONTEND_BRAVE, true, false, false, true, true, "The program contains aggregates."},
        {FRONTEND_CAUTIOUS, true, false, false, false, false,
         "IDB is empty or has become empty due to optimizations."},
        {FRONTEND_BRAVE, true, false, false, false, true, nullptr},
        {FRONTEND_PLAIN, true, false, false, false, true,
         nullptr}, // explicit: applies in plain mode too
    };
    for (const ROW &row : rows) {
        // The reset is needed because each row adds to Constraints, WConstraints and IDB, and
        // leftovers would trigger another row's reason.
        resetDriverState();
        OptionFrontend = row.mode;
        OptionMagicSetsExplicit = true;
        if (row.query) Query = std::make_unique<CONJUNCTION>(conjunction({pos(atom("ms_q"))}));
        // One constraint the query handling added, counted as such.
        Constraints.push_back(CONSTRAINT(conjunction({neg(atom("ms_q"))})));
        // This constraint is present in every row, yet only rows with ownConstraint report
        // integrity constraints, so constraints marked queryConstraint are not counted.
        Constraints.back().queryConstraint = true;
        if (row.ownConstraint) Constraints.push_back(CONSTRAINT(conjunction({pos(atom("ms_c"))})));
        if (row.weak)
            WConstraints.push_back(WEAKCONSTRAINT(conjunction({pos(atom("ms_w"))}),
                                                  TERM::integer(1000), TERM::integer(1)));
        // Without this rule IDB stays empty, which the cautious row reports as its reason.
        if (row.rules) IDB.push_back(rule({atom("ms_q")}, {pos(atom("ms_r"))}));
        testing::internal::CaptureStderr();
        Magic(row.aggregates, 1);
        std::string expected = row.reason ? std::string("Warning: ") + row.reason +
                                                "\nWarning: Magic Sets not applied.\n"
                                          : "";
        // Streaming row.mode names the failing row in the message.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << row.mode;
    }
    // Without the explicit option nothing is said.
    resetDriverState();
    testing::internal::CaptureStderr();
    Magic(false, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Here the option is explicit and a query is present. With the reset frontend and 0 as the
    // second argument, the expected stderr is still empty.
    OptionMagicSetsExplicit = true;
    Query = std::make_unique<CONJUNCTION>(conjunction({pos(atom("ms_q"))}));
    testing::internal::CaptureStderr();
    Magic(false, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Pipeline, HiddenPredicatesAreRenamed) {
    // Runs in its own process because it interns and renames predicates in the process-wide table.
    EXPECT_IN_CHILD([] {
        // Taking pred0 first shows that the renamed predicates come out as pred1 and pred2 and do
        // not reuse an existing name.
        atom("pred0");
        uint32_t first = atom("#hp_a").getIndex();
        uint32_t second = atom("aux#hp_b").getIndex();
        // #query is an IDB predicate whose name does not contain #hp, and its name is kept.
        uint32_t query = atom("#query", {v(0)}, PREDICATE_NAMES::TYPE_IDB).getIndex();
        renameHiddenPredicates();
        const PREDICATE_NAMES &p = ATOM::Predicates();
        // Written to stderr so that a failing child leaves the names in its output.
        std::cerr << p.getName(first) << " " << p.getName(second) << " " << p.getName(query);
        // The old name still finds the predicate; the hidden flag stays.
        return p.getName(first) == "pred1" && p.getName(second) == "pred2" &&
               p.getName(query) == "#query" && p.find("#hp_a").first == first &&
               p.hidden[first] != 0;
    }());
}

TEST_F(Pipeline, ResidualProgram) {
    // EDB facts, the facts in I.positive and the ground rules and constraints each print under
    // their own heading, in that order.
    fact("rp_e");
    I.positive.add(atom("rp_t", {}, PREDICATE_NAMES::TYPE_IDB));
    GroundIDB.emplace_back(GDISJUNCTION({GATOM(atom("rp_a"))}));
    GCONJUNCTION notA;
    notA.add(GLITERAL(GATOM(atom("rp_a")), true));
    GroundConstraints.emplace_back(std::move(notA));
    std::ostringstream out;
    printResidualProgram(out);
    EXPECT_EQ(out.str(), "% EDB facts:\nrp_e.\n"
                         "% Facts derived to be true in every answer set:\nrp_t.\n"
                         "% Residual ground instantiation of the program:\n"
                         "rp_a.\n:- not rp_a.\n\n");

    resetDriverState();
    // With facts not printed and nothing stored, the output is only three newlines, with no
    // headings.
    OptionPrintFacts = false;
    std::ostringstream empty;
    printResidualProgram(empty);
    EXPECT_EQ(empty.str(), "\n\n\n");
}

TEST_F(Pipeline, SecondPassHandsTheBestModelToTheCallback) {
    GINTERPRET::SIZE = 0;
    MODEL_GENERATOR g;
    g.optimumKnown = false;
    g.bestModel = std::make_unique<GINTERPRET>(1, TV_FALSE);
    g.callback = recordingCallback;
    calls = CALLS();
    bool searched = false;
    // No optimum is known yet and a callback is set, so the search lambda is not run. Instead the
    // callback gets bestModel itself and the generator, optimumKnown becomes true and all three
    // timers end stopped.
    secondSearchPass(g, 1, COST(1, 0), [&] { searched = true; });
    EXPECT_FALSE(searched);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.model, g.bestModel.get());
    EXPECT_TRUE(calls.generatorGiven);
    EXPECT_TRUE(g.optimumKnown);
    EXPECT_FALSE(g.totalTimer.running || g.firstAnswerTimer.running || g.callbackTimer.running);

    // Shown optimal already: nothing more to do.
    secondSearchPass(g, 1, COST(1, 0), [&] { searched = true; });
    EXPECT_EQ(calls.count, 1);
}

TEST_F(Pipeline, SecondPassWithoutCallbackOrWithAnotherLimit) {
    MODEL_GENERATOR g;
    g.optimumKnown = false;
    g.bestModel = std::make_unique<GINTERPRET>(1, TV_FALSE);
    bool searched = false;
    // Without a callback the search lambda is not run either.
    secondSearchPass(g, 1, COST(1, 0), [&] { searched = true; }); // -FS: no callback
    EXPECT_FALSE(searched);

    g.optimumKnown = false;
    g.lowerBound = std::make_unique<COST>(1, 7);
    COST violated(1, 0);
    violated.set(1, 3000);
    // With 2 instead of 1 as the second argument, the search lambda runs and the lower bound of 7
    // is replaced by the violated cost, 3000.
    secondSearchPass(g, 2, violated, [&] { searched = true; });
    EXPECT_TRUE(searched);
    EXPECT_EQ(g.lowerBound->at(1), 3000u);
}

TEST_F(Pipeline, FactLikeRulesMoveToTheFront) {
    IDB.push_back(rule({atom("fr_r1")}, {pos(atom("fr_b"))}));
    IDB.push_back(rule({atom("fr_f1")}, {}));
    IDB.push_back(rule({atom("fr_d1"), atom("fr_d2")}, {}));
    IDB.push_back(rule({atom("fr_f2")}, {}));
    // The two one-atom facts come first, in reverse of their order. The body-less disjunction
    // follows, and the rule with a body ends the list. The returned 2 matches the one-atom facts,
    // not the three body-less rules.
    EXPECT_EQ(moveFactsLikeRulesToFront(), 2u);
    EXPECT_EQ(lines(IDB), "fr_f2.\nfr_f1.\nfr_d1 v fr_d2.\nfr_r1 :- fr_b.\n");
    IDB.clear();
    // An empty IDB moves nothing and returns 0.
    EXPECT_EQ(moveFactsLikeRulesToFront(), 0u);
}

TEST_F(Pipeline, StatisticsTallies) {
    // p(X,Y) :- q(X,Z), not r(Y): three variables.
    RULES rules;
    rules.push_back(rule({atom("st_p", {v(0), v(1)})},
                         {pos(atom("st_q", {v(0), v(2)})), neg(atom("st_r", {v(1)}))}));
    TERM f = FUNCTION_TERM::make("st_f", std::vector<TERM>{v(0)});
    rules.push_back(rule({atom("st_s", {c("st_k")})}, {pos(atom("st_t", {f}))}));
    // Three variables over 10 constants give 10^3 = 1000. The second rule, whose only variable is
    // inside a function term, adds 1.
    EXPECT_EQ(tallyGroundRules(rules, 10), 1000u + 1u);
    CONSTRAINTS constraints;
    constraints.push_back(CONSTRAINT(conjunction({pos(atom("st_q", {v(0), v(1)}))})));
    // Two variables over 3 constants give 3^2 = 9.
    EXPECT_EQ(tallyGroundConstraints(constraints, 3), 9u);

    // Arity 2 over 65536 constants wraps to 0: a new such predicate adds nothing.
    unsigned before = tallyGroundAtoms(PREDICATE_NAMES::TYPE_EDB, 65536);
    atom("st_e2", {c("st_k"), c("st_k")}, PREDICATE_NAMES::TYPE_EDB);
    EXPECT_EQ(tallyGroundAtoms(PREDICATE_NAMES::TYPE_EDB, 65536), before);
    // Arity 0 adds 65536^0 = 1.
    atom("st_e0", {}, PREDICATE_NAMES::TYPE_EDB);
    EXPECT_EQ(tallyGroundAtoms(PREDICATE_NAMES::TYPE_EDB, 65536), before + 1);

    GroundIDB.emplace_back(GDISJUNCTION({GATOM(atom("st_g1")), GATOM(atom("st_g2"))}));
    GCONJUNCTION b;
    b.add(GLITERAL(GATOM(atom("st_g3")), false));
    b.add(GLITERAL(GATOM(atom("st_g4")), true));
    GroundConstraints.emplace_back(b);
    GroundWConstraints.emplace_back(b, TERM::integer(1000), TERM::integer(1));
    // Two head atoms, plus two literals in the constraint, plus the same two in the weak
    // constraint, give 6.
    EXPECT_EQ(tallyStructuralSize(GroundIDB, GroundConstraints, GroundWConstraints), 6u);
}
