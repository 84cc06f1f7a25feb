// The model generator in-process over ground programs built here: the models of small programs
// with every counter recomputed after each propagation and each level close, heads that repeat
// an atom, rules and constraints of more than 65,535 literals, a branch 100,000 levels deep,
// the counter check finding a counter that is wrong, and the first-answer timer over a second
// run.
#include "search/generate.h"
#include "support/builder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

using MODEL = std::set<std::string>;

// What the callback saw; it counts a model as printed once the optimum is known.
struct CAPTURE {
    std::vector<MODEL> models;
    std::vector<std::string> costs;
    unsigned stopAfter = 0;            // stop the search at this many counted models (0: never)
    bool countWhileNotOptimal = false; // count every model, as a front-end may do
    void (*onModel)(MODEL_GENERATOR *) = nullptr;
};
CAPTURE *capture = nullptr;
GRULE *broken = nullptr; // the rule whose counter a test breaks

bool capturingCallback(MODEL_GENERATOR *g, const INTERPRET *, const GINTERPRET *model) {
    MODEL m;
    const GATOM_TABLE &table = GATOM::table();
    for (size_t a = 0; a < model->values.size(); ++a)
        if (isTrue(model->values[a])) m.insert(text(table[a]));
    capture->models.push_back(m);
    capture->costs.push_back(text(model->cost));
    if (g->optimumKnown || capture->countWhileNotOptimal) {
        if (++g->answerSetsPrinted == 1 && g->firstAnswerTimer.running) g->firstAnswerTimer.stop();
        if (capture->stopAfter != 0 && g->answerSetsPrinted == capture->stopAfter)
            g->searchState = MODEL_GENERATOR::SEARCH_STOP;
    }
    if (capture->onModel) capture->onModel(g);
    return true;
}

// A ground program and its search. Atom names get the test's own prefix, since the atom table
// is shared by every test of the process.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        GATOM::frozen = false;
        capture = &result;
    }
    void TearDown() override { capture = nullptr; }

    // The atom name followed by the number (GCC 12 warns wrongly on "p" + std::to_string(i)).
    GATOM a(std::string_view name, int number) {
        std::string s(name);
        s += std::to_string(number);
        return a(s);
    }
    GATOM a(std::string_view name) { return gatom(atom(prefix + std::string(name))); }

    // Reads statements "h1 v h2 :- b, not c.", ":- b.", ":~ b. [w:l]" (integer weights) into
    // the ground program, replacing what was there.
    void program(std::string_view text) {
        rules.clear();
        constraints.clear();
        weak.clear();
        levels = 0;
        auto atomOf = [&](std::string_view name) { return a(name); };
        std::string statements;
        for (char ch : text)
            statements += ch == ']' ? std::string("].") : std::string(1, ch);
        for (std::string_view s : splitTrimmed(statements, ".")) {
            if (s.empty()) continue;
            if (s.front() == '[') { // the weight and level of the weak constraint before
                std::vector<std::string_view> wl = splitTrimmed(s.substr(1, s.size() - 2), ":");
                unsigned level = static_cast<unsigned>(std::stoi(std::string(wl[1])));
                weak.back().weight = TERM::integer(std::stoi(std::string(wl[0])) * 1000);
                weak.back().level = TERM::integer(static_cast<int>(level));
                levels = std::max(levels, level);
            } else if (s.rfind(":~", 0) == 0) {
                weak.emplace_back(groundBody(s.substr(2), atomOf), TERM::integer(1000),
                                  TERM::integer(1));
                levels = std::max(levels, 1u);
            } else {
                groundStatement(s, atomOf, rules, constraints);
            }
        }
    }

    std::unique_ptr<MODEL_GENERATOR> generator(unsigned &models) {
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
        // (A cost assigned to keeps its own levels: these are made anew.)
        bound = std::make_unique<COST>(levels, COST::NO_BOUND);
        violated = std::make_unique<COST>(levels, 0);
        // These tests are about the level stack and the rule walk, not the look-ahead.
        SEARCH_OPTIONS options;
        options.useHeuristics = false;
        return std::make_unique<MODEL_GENERATOR>(
            rules, constraints, weak, nullptr, nullptr, nullptr, models, bound.get(),
            MODEL_GENERATOR::FLAG_MODEL_CHECKS, capturingCallback, nullptr, false, violated.get(),
            !weak.empty(), !weak.empty(), false, false, levels, 0, std::vector<unsigned>{},
            std::vector<unsigned>{}, options);
    }

    // Runs the search, with the counter check on unless the program is too large for a check
    // of the whole program after each step, and the second run for the optimal models as the
    // driver does.
    void search(bool checkCounters = true) {
        result.models.clear();
        result.costs.clear();
        unsigned models = 0;
        std::unique_ptr<MODEL_GENERATOR> g = generator(models);
        g->checkCounters = checkCounters;
        g->run();
        if (!g->optimumKnown && g->bestModel) {
            g->optimumKnown = true;
            *g->lowerBound = *violated;
            g->run();
        }
        mismatches = g->counterMismatches;
    }

    // The models the callback got, without the prefix; each must come once.
    std::set<MODEL> models() const {
        std::set<MODEL> out;
        for (const MODEL &m : result.models) {
            MODEL n;
            for (const std::string &s : m)
                n.insert(s.substr(prefix.size()));
            EXPECT_TRUE(out.insert(n).second) << "a model came twice";
        }
        return out;
    }

    std::string prefix =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_";
    GRULES rules;
    GCONSTRAINTS constraints;
    GWEAKCONSTRAINTS weak;
    unsigned levels = 0;
    std::unique_ptr<COST> bound, violated;
    CAPTURE result;
    unsigned mismatches = 0;
};

TEST_F(GeneratorTest, ModelsOfSmallPrograms) {
    struct CASE {
        const char *program;
        std::set<MODEL> expected;
    };
    const CASE cases[] = {
        {"a v b. c :- a.", {{"a", "c"}, {"b"}}},
        {"p :- not q. q :- not p.", {{"p"}, {"q"}}},
        {"r :- not r.", {}},
        {"p :- not q. q :- not p. r :- p. :- not r.", {{"p", "r"}}},
        // x and y support each other only: a candidate holding them without z must fail.
        {"x :- y. y :- x. x v z :- not w.", {{"x", "y"}, {"z"}}},
        // One open positive literal left in a constraint is falsified.
        {"a v b. :- a.", {{"b"}}},
        // One open negative literal left makes the atom must-be-true: a model derives it...
        {"a v b. c :- b. :- not c.", {{"b", "c"}}},
        // ... or there is none.
        {"a v b. :- not d.", {}},
        // A must-be-true head atom through a body that is must-be-true too.
        {"p v q :- r. r v s. :- not p.", {{"p", "r"}}},
        // Two must-be-true atoms with one rule to support them.
        {"p v q. :- not p. :- not q.", {}},
        {"a v b v c. d :- not a, not b. :- d, c.", {{"a"}, {"b"}}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.program);
        program(c.program);
        search();
        EXPECT_EQ(models(), c.expected);
        EXPECT_EQ(mismatches, 0u);
    }
}

TEST_F(GeneratorTest, WeakConstraintsListEveryOptimalModel) {
    program("a v b v c. :~ a. [1:1] :~ b. [1:1] :~ c. [2:1] :~ c. [1:2]");
    search();
    EXPECT_EQ(models(), (std::set<MODEL>{{"a"}, {"b"}}));
    for (const std::string &c : result.costs)
        EXPECT_EQ(c, "<[1:1],[0:2]>");
    EXPECT_EQ(mismatches, 0u);
}

// Heads as a front-end may hand them over, with an atom twice: counted twice, the atom keeps a
// support no rule gives; and the model check would find "another holding head atom" in the
// atom itself.
TEST_F(GeneratorTest, RepeatedHeadAtomCountsOnce) {
    struct CASE {
        const char *program;
        std::set<MODEL> expected;
    };
    const CASE cases[] = {
        {"a v a.", {{"a"}}},
        {"a v a v b. :- b.", {{"a"}}},
        {"a v b v a. c :- a. :- c, b.", {{"a", "c"}, {"b"}}},
        {"a v b v a v b. c v d :- a.", {{"a", "c"}, {"a", "d"}, {"b"}}},
        {"a v a :- not b. b v b :- not a.", {{"a"}, {"b"}}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.program);
        program(c.program);
        search();
        EXPECT_EQ(models(), c.expected);
        EXPECT_EQ(mismatches, 0u);
    }
}

// Counters of more than 16 bits: with 70,000 literals a 16-bit count wraps to 4,464, so a rule
// or constraint would fire long before its last literal holds.
TEST_F(GeneratorTest, CountersHoldMoreThan65535Literals) {
    const int n = 70000;
    std::vector<GATOM> bs;
    for (int i = 0; i < n; ++i)
        bs.push_back(a("b", i));
    GCONJUNCTION all;
    for (const GATOM &b : bs) {
        rules.push_back(grule({b}));
        all.add(gpos(b));
    }
    // h needs z too, which nothing derives; k needs every b and holds.
    GCONJUNCTION withZ = all;
    withZ.add(gpos(a("z")));
    rules.emplace_back(GDISJUNCTION(std::vector<GATOM>{a("h")}), GCONJUNCTION(withZ));
    rules.emplace_back(GDISJUNCTION(std::vector<GATOM>{a("k")}), GCONJUNCTION(all));
    // x v y, and x is killed only with every b.
    rules.push_back(grule({a("x"), a("y")}));
    GCONJUNCTION killer = all;
    killer.add(gpos(a("x")));
    constraints.emplace_back(killer);
    search(false);
    ASSERT_EQ(result.models.size(), 1u);
    MODEL m = *models().begin();
    EXPECT_EQ(m.size(), static_cast<size_t>(n) + 2); // the b's, k and y
    EXPECT_TRUE(m.count("k") && m.count("y"));
    EXPECT_FALSE(m.count("h") || m.count("x") || m.count("z"));
}

// 100,000 independent choices: the first model lies 100,000 levels deep, and the walk over
// the rules must not rescan the ones already satisfied at every level.
TEST_F(GeneratorTest, DeepSearchNeedsNoCallStack) {
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        rules.push_back(grule({a("p", i), a("q", i)}));
    result.stopAfter = 1;
    unsigned models = 0;
    std::unique_ptr<MODEL_GENERATOR> g = generator(models);
    g->run();
    ASSERT_EQ(result.models.size(), 1u);
    EXPECT_EQ(result.models[0].size(), static_cast<size_t>(n));
    EXPECT_EQ(g->maxLevel, static_cast<unsigned>(n) + 1);
    EXPECT_EQ(g->choicePoints, static_cast<unsigned>(n));
    // Every counter is back at its value after initialisation.
    for (const GRULE &r : rules)
        ASSERT_TRUE(r.satisfied == 0 && r.undefHead == 2 && r.trueHeadPos == 0);
}

// The same depth with every branch backtracked: the last choice is refused each time, so the
// search climbs back through all levels.
TEST_F(GeneratorTest, DeepSearchBacktracksThroughEveryLevel) {
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        rules.push_back(grule({a("p", i), a("q", i)}));
    // The constraint needs every p: only the first model, all p's, is refused.
    GCONJUNCTION every;
    for (int i = 0; i < n; ++i)
        every.add(gpos(a("p", i)));
    constraints.emplace_back(every);
    result.stopAfter = 2;
    unsigned models = 0;
    std::unique_ptr<MODEL_GENERATOR> g = generator(models);
    g->run();
    ASSERT_EQ(result.models.size(), 2u);
    for (const MODEL &m : result.models)
        EXPECT_EQ(m.size(), static_cast<size_t>(n));
}

// The check is no formality: a counter broken behind the generator's back is found.
TEST_F(GeneratorTest, CounterCheckFindsABrokenCounter) {
    program("a v b. c v d. e v f.");
    broken = &rules[1];
    result.onModel = [](MODEL_GENERATOR *) {
        // The callback runs at the bottom of a branch; the next level close compares.
        if (capture->models.size() == 1) ++broken->undefHead;
    };
    search();
    EXPECT_GT(mismatches, 0u);
}

// A front-end that counts a model shown while the optimum is not known stops the first-answer
// timer in the first run; the second run must not start it again, or "-stats" prints
// "TIMING ERROR.".
TEST_F(GeneratorTest, FirstAnswerTimerStartsOnlyWhenStopped) {
    program("a v b. :~ a. [2:1] :~ b. [1:1]");
    result.countWhileNotOptimal = true;
    unsigned models = 0;
    std::unique_ptr<MODEL_GENERATOR> g = generator(models);
    g->traceWeakConstraints = true;
    g->run();
    ASSERT_FALSE(g->optimumKnown); // the violated cost 0 is never reached
    EXPECT_GE(g->answerSetsPrinted, 1u);
    EXPECT_FALSE(g->firstAnswerTimer.running);
    TIMER first = g->firstAnswerTimer;
    g->optimumKnown = true;
    *g->lowerBound = *violated;
    g->run();
    EXPECT_FALSE(g->firstAnswerTimer.running);
    EXPECT_NE(text(g->firstAnswerTimer), "TIMING ERROR.");
    EXPECT_EQ(g->firstAnswerTimer.seconds, first.seconds);
    EXPECT_EQ(g->firstAnswerTimer.microseconds, first.microseconds);
}

} // namespace
