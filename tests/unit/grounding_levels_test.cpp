// How a level of an existential program follows the last one: it builds on it while every
// derived atom stays certain and true, and starts again from the input otherwise.
#include "support/grounding_fixture.h"

#include <regex>

using namespace kex;
using namespace kex::test;

namespace {

class LevelsTest : public GroundingTest {
protected:
    void SetUp() override {
        GroundingTest::SetUp();
        settings.existential = true;
        settings.kernelLevel = 2;
    }
    void TearDown() override {
        OptionExistentQuant = false;
        GroundingTest::TearDown();
    }
    bool restarts() {
        PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING g(graph, false, settings);
        g.init();
        return g.restartLevels;
    }
};

} // namespace

TEST_F(LevelsTest, RestartOnlyWhenALaterLevelCanRefuteOrRepeat) {
    struct ROW {
        const char *name;
        const char *program;
        bool restarts;
    };
    // Each row has predicate names of its own: the predicate table is process-wide.
    const ROW rows[] = {
        {"positive", "la_r(a). #exists{F} la_p(X,F) :- la_r(X). la_r(F) :- la_p(X,F).", false},
        {"negation of facts",
         "lb_r(a). lb_e(b). #exists{F} lb_p(X,F) :- lb_r(X). lb_s(X) :- lb_r(X), not lb_e(X).",
         false},
        {"negation of a predicate no null reaches",
         "lc_r(a). lc_e(b). #exists{F} lc_p(X,F) :- lc_r(X). lc_t(X) :- lc_e(X).\n"
         "lc_s(X) :- lc_r(X), not lc_t(X).",
         false},
        {"negation of a predicate a null reaches",
         "ld_r(a). #exists{F} ld_p(X,F) :- ld_r(X). ld_r(F) :- ld_p(X,F).\n"
         "ld_s(X) :- ld_p(X,F), not ld_r(F).",
         true},
        {"negation of a predicate depending on one",
         "le_r(a). #exists{F} le_p(X,F) :- le_r(X). le_c :- le_p(X,F).\n"
         "le_s(X) :- le_r(X), not le_c.",
         true},
        {"negation of function-term facts",
         "lf_r(a). lf_q(g(a)). #exists{F} lf_p(X,F) :- lf_r(X). lf_t(X) :- lf_q(X).\n"
         "lf_s(X) :- lf_r(X), not lf_t(X).",
         true},
        {"aggregate over a null",
         "lg_r(a). #exists{F} lg_p(X,F) :- lg_r(X). lg_r(F) :- lg_p(X,F).\n"
         "lg_n(N) :- N = #count{X : lg_r(X)}.",
         true},
        {"aggregate reading a null in its second literal",
         "lm_e(a). lm_r(a). #exists{F} lm_p(X,F) :- lm_r(X). lm_r(F) :- lm_p(X,F).\n"
         "lm_n(N) :- N = #count{X : lm_e(X), lm_r(X)}.",
         true},
        {"disjunctive head", "lh_r(a). #exists{F} lh_p(X,F) v lh_q(X,F) :- lh_r(X).", true},
        {"negation through a cycle",
         "li_r(a). #exists{F} li_p(X,F) :- li_r(X). li_a(X) :- li_r(X), not li_b(X).\n"
         "li_b(X) :- li_r(X), not li_a(X).",
         true},
    };
    for (const ROW &row : rows) {
        clearAll();
        read(row.program);
        EXPECT_EQ(restarts(), row.restarts) << row.name;
    }
    // One level runs without a query or a kernel: there is nothing to start again.
    clearAll();
    read("lj_r(a). #exists{F} lj_p(X,F) :- lj_r(X). lj_r(F) :- lj_p(X,F).\n"
         "lj_s(X) :- lj_p(X,F), not lj_r(F).");
    settings.kernelLevel = -1;
    EXPECT_FALSE(restarts());
}

// A level that starts again keeps nothing of the last one: the ground program is the last
// level's alone, and I holds its atoms only.
TEST_F(LevelsTest, RestartedLevelsKeepOnlyTheLastLevel) {
    read("lk_r(a). #exists{F} lk_p(X,F) :- lk_r(X). lk_r(F) :- lk_p(X,F).\n"
         "lk_s(X) :- lk_p(X,F), not lk_r(F).\n"
         "lk_c(X) v lk_d(X) :- lk_s(X).");
    settings.kernelLevel = 1;
    ASSERT_TRUE(ground());
    // The functor's number depends on the existential rules read before.
    auto named = [](LINES lines) {
        static const std::regex functor("f\\d+_0\\(");
        for (std::string &line : lines)
            line = std::regex_replace(line, functor, "f(");
        return lines;
    };
    EXPECT_EQ(named(trueAtoms()),
              (LINES{"lk_p(a,f(a))", "lk_p(f(a),f(f(a)))", "lk_r(a)", "lk_r(f(a))", "lk_s(f(a))"}));
    EXPECT_EQ(named(residual()), (LINES{"lk_c(f(a)) v lk_d(f(a))."}));
}
