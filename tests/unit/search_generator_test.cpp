// The model generator in-process: propagation and the search over small ground programs built
// by hand, with every counter recomputed after each propagation and each level close; and the
// same counter check over the search corpus through the whole pipeline.
#include "corpus_util.h"
#include "driver/kx.h"
#include "driver_test_util.h"
#include "program_builder.h"
#include "search/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

using MODEL = std::set<std::string>;

struct CAPTURE {
    std::vector<MODEL> models;
    std::vector<std::string> costs;
    unsigned stopAfter = 0; // counts models and stops the search at this many (0: never)
};
CAPTURE *capture = nullptr;

bool capturingCallback(MODEL_GENERATOR *g, const INTERPRET *, const GINTERPRET *model) {
    MODEL m;
    const GATOM_TABLE &table = GATOM::table();
    for (size_t a = 0; a < model->values.size(); ++a)
        if (model->values[a] > 3) m.insert(text(table[a]));
    capture->models.push_back(m);
    capture->costs.push_back(text(model->cost));
    if (g->optimumKnown) {
        ++g->answerSetsPrinted;
        if (capture->stopAfter != 0 && g->answerSetsPrinted == capture->stopAfter)
            g->searchState = MODEL_GENERATOR::SEARCH_STOP;
    }
    return true;
}

// A ground program, searched with the counter check on.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetDriverState();
        capture = &result;
    }
    void TearDown() override {
        capture = nullptr;
        resetDriverState();
    }

    GATOM a(const std::string &name) { return gatom(atom(prefix + name)); }

    // Runs the search (and the driver's second run for optimal models).
    void search(unsigned levels = 0, unsigned flags = MODEL_GENERATOR::FLAG_MODEL_CHECKS) {
        GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
        COST bound(levels, COST::NO_BOUND), violated(levels, 0);
        unsigned models = 0;
        MODEL_GENERATOR g(rules, constraints, weak, nullptr, nullptr, nullptr, models, &bound,
                          flags, capturingCallback, nullptr, false, &violated, !weak.empty(),
                          !weak.empty(), false, false, levels, 0, {}, {}, SEARCH_OPTIONS());
        g.checkCounters = true;
        g.run();
        if (!g.optimumKnown && g.bestModel) {
            g.optimumKnown = true;
            *g.lowerBound = violated;
            g.run();
        }
        mismatches = g.counterMismatches;
        inconsistent = g.initiallyInconsistent;
    }

    // The models printed, with the atoms' names relative to the test's prefix.
    std::set<MODEL> models() const {
        std::set<MODEL> out;
        for (const MODEL &m : result.models) {
            MODEL n;
            for (const std::string &s : m)
                n.insert(s.substr(prefix.size()));
            out.insert(n);
        }
        return out;
    }

    std::string prefix = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_";
    GRULES rules;
    GCONSTRAINTS constraints;
    GWEAKCONSTRAINTS weak;
    CAPTURE result;
    unsigned mismatches = 0;
    bool inconsistent = false;
};

TEST_F(SearchTest, DisjunctionGivesOneModelPerMinimalChoice) {
    rules.push_back(grule({a("a"), a("b")}));
    rules.push_back(grule({a("c")}, {gpos(a("a"))}));
    search();
    EXPECT_EQ(models(), (std::set<MODEL>{{"a", "c"}, {"b"}}));
    EXPECT_EQ(result.models.size(), 2u); // each model once
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(SearchTest, EvenLoopHasTwoModelsOddLoopNone) {
    rules.push_back(grule({a("p")}, {gneg(a("q"))}));
    rules.push_back(grule({a("q")}, {gneg(a("p"))}));
    search();
    EXPECT_EQ(models(), (std::set<MODEL>{{"p"}, {"q"}}));
    EXPECT_EQ(mismatches, 0u);

    rules.clear();
    result = CAPTURE();
    rules.push_back(grule({a("r")}, {gneg(a("r"))}));
    search();
    EXPECT_TRUE(result.models.empty());
}

TEST_F(SearchTest, PositiveLoopIsUnfoundedWithoutOutsideSupport) {
    // x and y support each other only; the model check must reject a candidate holding them.
    rules.push_back(grule({a("x")}, {gpos(a("y"))}));
    rules.push_back(grule({a("y")}, {gpos(a("x"))}));
    rules.push_back(grule({a("x"), a("z")}, {gneg(a("w"))}));
    search();
    EXPECT_EQ(models(), (std::set<MODEL>{{"x", "y"}, {"z"}}));
    EXPECT_EQ(mismatches, 0u);
}

// The propagation cases, each through the models it leaves.
TEST_F(SearchTest, ConstraintsForceAndKill) {
    struct CASE {
        const char *name;
        std::vector<GRULE> (*rules)(SearchTest &);
        std::vector<GCONSTRAINT> (*constraints)(SearchTest &);
        std::set<MODEL> expected;
    };
    // A constraint with one open positive literal left falsifies it; with one open negative
    // literal it makes the atom must-be-true, which a model must then derive.
    const CASE cases[] = {
        {"positive literal left",
         [](SearchTest &t) {
             std::vector<GRULE> r;
             r.push_back(grule({t.a("a"), t.a("b")}));
             return r;
         },
         [](SearchTest &t) {
             std::vector<GCONSTRAINT> c;
             c.push_back(gconstraint({gpos(t.a("a"))}));
             return c;
         },
         {{"b"}}},
        {"negative literal left, derivable",
         [](SearchTest &t) {
             std::vector<GRULE> r;
             r.push_back(grule({t.a("a"), t.a("b")}));
             r.push_back(grule({t.a("c")}, {gpos(t.a("b"))}));
             return r;
         },
         [](SearchTest &t) {
             std::vector<GCONSTRAINT> c;
             c.push_back(gconstraint({gneg(t.a("c"))}));
             return c;
         },
         {{"b", "c"}}},
        {"negative literal left, not derivable",
         [](SearchTest &t) {
             std::vector<GRULE> r;
             r.push_back(grule({t.a("a"), t.a("b")}));
             return r;
         },
         [](SearchTest &t) {
             std::vector<GCONSTRAINT> c;
             c.push_back(gconstraint({gneg(t.a("d"))}));
             return c;
         },
         {}},
        {"must-be-true head atom through a must-be-true body",
         // p v q :- r. r v s. :- not p. gives p must-be-true, then r must-be-true, then both
         // true once r is chosen.
         [](SearchTest &t) {
             std::vector<GRULE> r;
             r.push_back(grule({t.a("p"), t.a("q")}, {gpos(t.a("r"))}));
             r.push_back(grule({t.a("r"), t.a("s")}));
             return r;
         },
         [](SearchTest &t) {
             std::vector<GCONSTRAINT> c;
             c.push_back(gconstraint({gneg(t.a("p"))}));
             return c;
         },
         {{"p", "r"}}},
        {"two must-be-true atoms with one supporting rule",
         [](SearchTest &t) {
             std::vector<GRULE> r;
             r.push_back(grule({t.a("p"), t.a("q")}));
             return r;
         },
         [](SearchTest &t) {
             std::vector<GCONSTRAINT> c;
             c.push_back(gconstraint({gneg(t.a("p"))}));
             c.push_back(gconstraint({gneg(t.a("q"))}));
             return c;
         },
         {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        prefix = std::string("cf") + std::to_string(&c - cases) + "_";
        result = CAPTURE();
        std::vector<GRULE> r = c.rules(*this);
        rules.clear();
        for (GRULE &x : r)
            rules.push_back(std::move(x));
        std::vector<GCONSTRAINT> k = c.constraints(*this);
        constraints.assign(k.begin(), k.end());
        search();
        EXPECT_EQ(models(), c.expected);
        EXPECT_EQ(mismatches, 0u);
    }
}

TEST_F(SearchTest, RepeatedHeadAtomCountsOnce) {
    // A head listing an atom twice must not leave a phantom support behind.
    rules.push_back(grule({a("a"), a("a"), a("b")}));
    constraints.push_back(gconstraint({gpos(a("b"))}));
    search();
    EXPECT_EQ(models(), (std::set<MODEL>{{"a"}}));
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(SearchTest, WeakConstraintsKeepEveryOptimalModel) {
    // a v b v c. :~ a. [1:1] :~ b. [1:1] :~ c. [2:1]: a and b tie.
    rules.push_back(grule({a("a"), a("b"), a("c")}));
    auto wc = [&](GATOM x, int weight) {
        // Weights are held in thousandths.
        weak.emplace_back(gconjunction({gpos(x)}), TERM::integer(weight * 1000), TERM::integer(1));
    };
    wc(a("a"), 1);
    wc(a("b"), 1);
    wc(a("c"), 2);
    search(1);
    EXPECT_EQ(models(), (std::set<MODEL>{{"a"}, {"b"}}));
    for (const std::string &c : result.costs)
        EXPECT_EQ(c, "<[1:1]>");
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(SearchTest, CountersAreThirtyTwoBits) {
    // Bodies and constraints of 70,000 literals: 16-bit counters would wrap and find the
    // constraint violated after 4,464 of them.
    const int n = 70000;
    std::vector<GATOM> bs;
    for (int i = 0; i < n; ++i)
        bs.push_back(a("b" + std::to_string(i)));
    for (const GATOM &b : bs)
        rules.push_back(grule({b}));
    GCONJUNCTION body;
    for (const GATOM &b : bs)
        body.add(gpos(b));
    rules.emplace_back(GDISJUNCTION(std::vector<GATOM>{a("h")}), GCONJUNCTION(body));
    rules.push_back(grule({a("x"), a("y")}));
    GCONJUNCTION killer = body;
    killer.add(gpos(a("x")));
    constraints.emplace_back(killer);
    search();
    ASSERT_EQ(result.models.size(), 1u);
    EXPECT_TRUE(models().begin()->count("h"));
    EXPECT_TRUE(models().begin()->count("y"));
    EXPECT_FALSE(models().begin()->count("x"));
}

TEST_F(SearchTest, DeepSearchNeedsNoCallStack) {
    // 100,000 independent choices: the first model lies 100,000 levels deep.
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        rules.push_back(grule({a("p" + std::to_string(i)), a("q" + std::to_string(i))}));
    result.stopAfter = 1;
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
    unsigned models = 0;
    MODEL_GENERATOR g(rules, constraints, weak, nullptr, nullptr, nullptr, models, nullptr,
                      MODEL_GENERATOR::FLAG_MODEL_CHECKS, capturingCallback, nullptr, false,
                      nullptr, false, false, false, false, 0, 0, {}, {}, SEARCH_OPTIONS());
    g.run();
    ASSERT_EQ(result.models.size(), 1u);
    EXPECT_EQ(result.models[0].size(), static_cast<size_t>(n));
    EXPECT_EQ(g.maxLevel, static_cast<unsigned>(n) + 1);
    // Every counter is back at its value after initialisation.
    for (const GRULE &r : rules)
        ASSERT_EQ(r.satisfied, 0u);
}

// The counter check mode over the search corpus, through the whole pipeline in a child
// process: a counter that differs from its recomputation ends the run with status 99.
TEST(SearchCounterCheck, CorpusRunsWithConsistentCounters) {
    unsigned checked = 0;
    for (const char *prefix : {"prop-", "ground-", "weak-"}) {
        for (const std::filesystem::path &program : corpusPrograms(corpusDir() / "search", prefix)) {
            std::string path = program.string();
            PROCESS_RESULT r = runCaptured([&] {
                SearchCounterChecks = true;
                std::vector<std::string> args = {"kex", "-silent", path};
                std::vector<char *> argv;
                for (std::string &s : args)
                    argv.push_back(s.data());
                argv.push_back(nullptr);
                std::exit(kxMain(static_cast<int>(args.size()), argv.data()));
            });
            EXPECT_NE(r.status, 99) << path << "\n" << r.err;
            EXPECT_TRUE(r.status == 0 || r.status == 1) << path << "\n" << r.err;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100u);
}

} // namespace
