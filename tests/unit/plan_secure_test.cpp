// Security checks of plans: the verdict cache of each check method in-process, and through
// the executable the two check methods, the plan labels and the counts of "-stats++".
#include "frontends/plan/planning.h"
#include "model/program.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kex::test {

namespace {

// ---------------------------------------------------------------------------------------------
// The cache, over a ground program of facts only: each plan is one action atom; with the
// action as a fact the plan is secure, without it the action cannot happen and it is not. A
// cached verdict therefore shows as "secure" for a program that would say otherwise.

class PlanCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlanning();
        PlanSettings.planCacheSize = 10;
        GATOM::frozen = false; // the atoms below are new
        for (int k = 0; k < 12; ++k) {
            TERM t = TERM::integer(k);
            actions.push_back(
                GATOM(ATOM("pcMove", std::span<const TERM>(&t, 1), PREDICATE_NAMES::TYPE_IDB)));
        }
        PlanAtoms.abs = GATOM(ATOM("pcAbs", {}, PREDICATE_NAMES::TYPE_IDB));
        PlanAtoms.goal = GATOM(ATOM("pcGoal", {}, PREDICATE_NAMES::TYPE_IDB));
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
        PlanAtoms.fluents = GATOMSET();
        PlanAtoms.actions = GATOMSET();
        PlanAtoms.costs = GATOMSET();
        PlanAtoms.time.assign(GATOM::table().size(), -1);
        for (GATOM a : actions) {
            PlanAtoms.actions.flags[a.index] = 1;
            PlanAtoms.time[a.index] = 0;
            GDISJUNCTION head;
            head.add(a);
            actionFacts.emplace_back(std::move(head));
        }
        PlanAtoms.ready = true;
    }
    void TearDown() override {
        resetPlanning();
        GINTERPRET::SIZE = GATOMSET::SIZE = 0;
    }

    // Whether plan k is secure under the method, with or without its action as a fact.
    bool check(int k, bool executable, unsigned method = 0) {
        GINTERPRET model(0, TV_FALSE);
        model.values[actions[k].index] = TV_TRUE_FROM_UNDEFINED;
        return checkPlan(model, executable ? actionFacts : noRules, noConstraints, method);
    }

    std::vector<GATOM> actions;
    GRULES actionFacts, noRules;
    GCONSTRAINTS noConstraints;
};

TEST_F(PlanCacheTest, VerdictsAreKeptPerMethodAndTheOldestTenthIsEvicted) {
    const unsigned checks = planCheckCounter, hits = planCacheHit;
    EXPECT_FALSE(check(11, false)); // the program alone decides
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(check(k, true)) << k;
    EXPECT_EQ(checks + 10, planCheckCounter);
    EXPECT_EQ(hits, planCacheHit);

    // A cached plan keeps its verdict, counted as a hit; a hit does not make it younger.
    EXPECT_FALSE(check(11, true));
    EXPECT_TRUE(check(0, false));
    EXPECT_EQ(hits + 2, planCacheHit);
    // The other method has a cache of its own.
    EXPECT_FALSE(check(0, false, 1));
    EXPECT_EQ(hits + 2, planCacheHit);

    // The eleventh plan of method 0 evicts the two oldest: 11 and 0.
    EXPECT_TRUE(check(9, true));
    EXPECT_TRUE(check(1, false)); // still cached
    EXPECT_TRUE(check(11, true));
    EXPECT_FALSE(check(0, false));
    // That was the eleventh again: 1 and 2 go.
    EXPECT_FALSE(check(2, false));
    EXPECT_TRUE(check(3, false));
    EXPECT_EQ(hits + 4, planCacheHit);
    EXPECT_EQ(checks + 19, planCheckCounter);
}

// A size of 0 keeps nothing.
TEST_F(PlanCacheTest, ZeroSizeKeepsNoVerdict) {
    PlanSettings.planCacheSize = 0;
    const unsigned hits = planCacheHit;
    EXPECT_TRUE(check(10, true, 1));
    EXPECT_FALSE(check(10, false, 1));
    EXPECT_EQ(hits, planCacheHit);
}

// ---------------------------------------------------------------------------------------------
// Through the executable.

// A switch that may be broken from the start, and may not be on while broken: the first
// check counts the trajectory that breaks that law as a failure of the plan, the second
// excludes it.
const char *const FORBIDDEN = "fluents: on. broken.\n"
                              "actions: toggle.\n"
                              "always:\n"
                              "  executable toggle.\n"
                              "  caused on after toggle.\n"
                              "  forbidden on, broken.\n"
                              "  inertial on. inertial -on. inertial broken. inertial -broken.\n"
                              "initially: -on. total broken.\n"
                              "goal: on ? (1)\n";

// Executability that depends on actions in a cycle: "a" and "b" only together, and "b" only
// with power, which the initial state leaves open.
const char *const CYCLIC = "fluents: on. power.\n"
                           "actions: a. b.\n"
                           "always:\n"
                           "  executable a if b.\n"
                           "  executable b if a, power.\n"
                           "  caused on after a.\n"
                           "  inertial power. inertial -power.\n"
                           "initially: -on. total power.\n"
                           "goal: on ? (1)\n";

// The same switch with an unrelated fluent open in the initial state: two models, one plan.
const char *const TWO_MODELS = "fluents: on. other.\n"
                               "actions: toggle.\n"
                               "always:\n"
                               "  executable toggle.\n"
                               "  caused on after toggle.\n"
                               "  inertial on. inertial -on. inertial other. inertial -other.\n"
                               "initially: -on. total other.\n"
                               "goal: on ? (1)\n";

struct RUN {
    const char *name;
    const char *plan;
    std::vector<std::string> options;
    std::string out;    // standard output, the plans' lines sorted
    std::string counts; // "checks/hits" of "-stats++", empty: not looked at
};

// The lines sorted, and within a line the literals of each step: their order follows the
// ground-atom order.
std::string canonical(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(": ");
        std::string out = line.substr(0, colon == std::string::npos ? line.size() : colon + 2);
        if (colon != std::string::npos) {
            std::string rest = line.substr(colon + 2), step;
            std::vector<std::string> steps;
            for (size_t at = 0; at <= rest.size();) {
                size_t end = std::min(rest.find("; ", at), rest.size());
                std::vector<std::string> items;
                std::string s = rest.substr(at, end - at);
                for (size_t i = 0; i <= s.size();) {
                    size_t e = std::min(s.find(", ", i), s.size());
                    items.push_back(s.substr(i, e - i));
                    i = e + 2;
                }
                std::sort(items.begin(), items.end());
                for (size_t i = 0; i < items.size(); ++i)
                    step += (i ? ", " : "") + items[i];
                steps.push_back(step);
                step.clear();
                at = end + 2;
            }
            for (size_t i = 0; i < steps.size(); ++i)
                out += (i ? "; " : "") + steps[i];
        }
        lines.push_back(out + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines)
        out += l;
    return out;
}

// The numbers after "Plan sec.checks/cache hits: ", or "none".
std::string countsOf(const std::string &err) {
    const std::string label = "Plan sec.checks/cache hits: ";
    size_t at = err.find(label);
    if (at == std::string::npos) return "none";
    at += label.size();
    return err.substr(at, err.find('\n', at) - at);
}

TEST(PlanSecureRun, ChecksLabelsAndCounts) {
    TEMP_FOLDER folder("plansecure");
    const RUN runs[] = {
        {"first check fails a trajectory that breaks a law", FORBIDDEN, {"-FPsec"}, "", "1/0"},
        {"second check excludes it", FORBIDDEN, {"-FPcheck=2"}, "PLAN: toggle\n", "1/0"},
        {"labels",
         FORBIDDEN,
         {"-FPsoundcheck=1", "-FPcompletecheck=2"},
         "PLAN (security unknown): toggle\n",
         "4/2"},
        {"sound label", FORBIDDEN, {"-FPsoundcheck=2"}, "PLAN (secure): toggle\n", "2/1"},
        {"optimistic plans check nothing",
         FORBIDDEN,
         {"-FPopt"},
         "ACTIONS: toggle\nPLAN: toggle\nSTATE 0: -on, -broken\nSTATE 1: on, -broken\n",
         "none"},
        {"cyclic executability fails without power", CYCLIC, {"-FPsec"}, "", "1/0"},
        {"cyclic executability, optimistic",
         CYCLIC,
         {"-FPopt"},
         "ACTIONS: a, b\nPLAN: a, b\nSTATE 0: -on, power\nSTATE 1: on, power\n",
         ""},
        {"one plan of two models is checked once", TWO_MODELS, {"-FPsec"}, "PLAN: toggle\n", "2/1"},
        {"with an empty cache twice",
         TWO_MODELS,
         {"-FPsec", "-plancache=0"},
         "PLAN: toggle\n",
         "2/0"},
    };
    for (const RUN &run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<std::string> args{"-silent", "-stats++"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        args.push_back(folder.write("p.plan", run.plan).string());
        PROCESS_RESULT r = runKexLimited(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(canonical(run.out), canonical(r.out));
        if (!run.counts.empty()) {
            EXPECT_EQ(run.counts, countsOf(r.err));
        }
    }
}

// Every switch keeps its state by two inertia laws that exclude each other: the ground program
// is not stratified, and the sets of laws that fire together number 2^n per step. The
// switches do not depend on each other, so the test must not enumerate their combinations;
// a run that does would not end before the limit of runKexLimited.
TEST(PlanSecureRun, IndependentFluentsKeepTheMuxTestSmall) {
    TEMP_FOLDER folder("planmux");
    std::string facts;
    for (int k = 1; k <= 40; ++k)
        facts += "switch(s" + std::to_string(k) + ").\n";
    const char *plan = "fluents: on(S) requires switch(S).\n"
                       "actions: toggle(S) requires switch(S).\n"
                       "always:\n"
                       "  executable toggle(S).\n"
                       "  caused on(S) after toggle(S), -on(S).\n"
                       "  caused -on(S) after toggle(S), on(S).\n"
                       "  inertial on(S).\n"
                       "  inertial -on(S).\n"
                       "  noConcurrency.\n"
                       "initially: -on(S).\n"
                       "goal: on(s1) ? (2)\n";
    PROCESS_RESULT r = runKexLimited({"-silent", "-FPsec", folder.write("sw.dl", facts).string(),
                                      folder.write("sw.plan", plan).string()});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    // s1 at one of the two steps, and at the other nothing or one of the 39 other switches.
    EXPECT_EQ(80, std::count(r.out.begin(), r.out.end(), '\n'));
    EXPECT_NE(std::string::npos, r.out.find("PLAN: toggle(s1); (no action)\n"));
    EXPECT_NE(std::string::npos, r.out.find("PLAN: toggle(s40); toggle(s1)\n"));
}

} // namespace

} // namespace kex::test
