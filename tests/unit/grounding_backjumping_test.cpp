// Structure-based backjumping: the tables it computes for an order, and the walk it drives. The
// chronological walk is the reference: both must give the same ground program, backjumping
// with no more literal tries, and without the repeated instances that differ only in
// variables no ground rule shows. The delta filter must leave either walk as it is: the same
// instances in the same order, repeated ones included.
#include "grounding/delta_filter.h"
#include "model/builtin.h"
#include "support/grounding_fixture.h"

#include <map>

using namespace kex;
using namespace kex::test;

namespace {

// What one run of the grounder produced, as sorted lines and in the order it emitted them, and
// how much it tried.
struct OUTCOME {
    LINES trueAtoms, residual, violated;
    LINES emitted; // the ground rules, constraints and weak constraints, in order
    uint64_t tries = 0, candidates = 0;
    bool ok = false;
};

class BackjumpingTest : public GroundingTest {
protected:
    // Grounds the program under each of the settings; the program is read once (the reader
    // makes the auxiliary rules of an aggregate only the first time it meets it), and each run
    // starts from the facts as read.
    std::vector<OUTCOME> runEach(const std::string &program,
                                 const std::vector<GROUNDING_SETTINGS> &each) {
        clearAll();
        read(program);
        INTERPRET facts = I;
        // The grounder frees the builtin registry when it is done.
        std::vector<std::pair<unsigned long, int>> builtins;
        for (const auto &[p, b] : BUILTIN_TYPE::index_builtin_map())
            builtins.emplace_back(p, b->getId());
        std::vector<OUTCOME> out;
        for (const GROUNDING_SETTINGS &s : each) {
            I = facts;
            // The registry may still hold the previous run's entries, when that run ended early.
            BUILTIN_TYPE::clearIndexBuiltinMap();
            for (const auto &[p, id] : builtins)
                BUILTIN_TYPE::index_builtin_map().emplace(p, BUILTIN_TYPE::create(id));
            GroundIDB.clear();
            GroundConstraints.clear();
            GroundWConstraints.clear();
            ViolatedWConstraints.clear();
            settings = s;
            OUTCOME &o = out.emplace_back();
            o.ok = ground();
            o.trueAtoms = trueAtoms();
            o.residual = residual();
            for (const GRULE &r : GroundIDB)
                o.emitted.push_back(text(r));
            for (const GCONSTRAINT &c : GroundConstraints)
                o.emitted.push_back(text(c));
            for (const GWEAKCONSTRAINT &w : GroundWConstraints)
                o.emitted.push_back(text(w));
            for (const GWEAKCONSTRAINT &w : ViolatedWConstraints)
                o.violated.push_back(text(w));
            std::sort(o.violated.begin(), o.violated.end());
            o.tries = literalTries;
            o.candidates = candidatesTested;
        }
        return out;
    }

    // The chronological walk and backjumping, under the test's settings otherwise.
    std::pair<OUTCOME, OUTCOME> runBoth(const std::string &program) {
        GROUNDING_SETTINGS chronological = settings, backjumping = settings;
        chronological.backjumping = false;
        backjumping.backjumping = true;
        std::vector<OUTCOME> out = runEach(program, {chronological, backjumping});
        return {out[0], out[1]};
    }

    static std::map<std::string, int> counts(const LINES &lines) {
        std::map<std::string, int> m;
        for (const std::string &l : lines)
            ++m[l];
        return m;
    }

    // Backjumping against the chronological walk: the same true atoms and the same ground
    // rules, each at most as often, and no more literal tries.
    void expectSameProgram(const std::string &text) {
        auto [chrono, bj] = runBoth(text);
        EXPECT_EQ(bj.ok, chrono.ok) << text;
        EXPECT_EQ(bj.trueAtoms, chrono.trueAtoms) << text;
        EXPECT_EQ(bj.violated, chrono.violated) << text;
        auto b = counts(bj.residual), c = counts(chrono.residual);
        std::set<std::string> bk, ck;
        for (auto &[k, n] : b)
            bk.insert(k);
        for (auto &[k, n] : c)
            ck.insert(k);
        EXPECT_EQ(bk, ck) << text;
        for (auto &[k, n] : b)
            EXPECT_LE(n, c[k]) << k << " in\n" << text;
        EXPECT_LE(bj.tries, chrono.tries) << text;
    }
};

// The tables of one rule's body in written order, over all-false solved/allTrue arrays unless
// a predicate is named.
struct TABLES {
    std::vector<int> binder, closestBinder, closestBinderOV;
    VARIABLE_SET outputVars;
    int greatestBinderOV;
};

TABLES tablesOf(const RULE &r, const std::vector<std::string> &completeAndTrue,
                const GROUNDING_SETTINGS &settings) {
    size_t n = ATOM::Predicates().size();
    std::vector<unsigned> sizes(n, 10), delta(n, 0);
    std::unique_ptr<bool[]> solved(new bool[n]()), allTrue(new bool[n]());
    for (const std::string &name : completeAndTrue) {
        auto [p, found] = ATOM::Predicates().find(name);
        EXPECT_TRUE(found) << name;
        solved[p] = allTrue[p] = true;
    }
    DBDICTIONARY dictionary;
    OrderedBody body(*r.body, sizes.data(), delta.data(), solved.get(), allTrue.get(), true, 1,
                     dictionary, settings);
    BACKJUMPING bj(body, GROUNDING::computeHeadVars(r));
    bj.computeStructures(body, allTrue.get(), solved.get(), CLAUSE_RULE);
    return {bj.binder, bj.closestBinder, bj.closestBinderOV, bj.outputVars, bj.greatestBinderOV};
}

} // namespace

TEST_F(BackjumpingTest, TablesOfAnOrder) {
    settings.reorder = 0; // the written order
    read("bt_p(1). bt_q(1). bt_r(1).\n"
         "bt_h(X,Y) :- bt_p(X), bt_q(Y), bt_r(X).\n"
         "bt_g(X) :- bt_p(X), bt_q(Y), bt_r(X).\n");
    ASSERT_EQ(IDB.size(), 2u);
    // Every variable is in the head: both binders are output literals.
    TABLES h = tablesOf(IDB[0], {}, settings);
    EXPECT_EQ(h.binder, (std::vector<int>{0, 1}));
    EXPECT_EQ(h.closestBinder, (std::vector<int>{-1, -1, 0}));
    EXPECT_EQ(h.closestBinderOV, (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(h.outputVars, VARIABLE_SET{3});
    EXPECT_EQ(h.greatestBinderOV, 1);
    // Y is not in the head, and bt_q is complete and true: no ground rule shows Y.
    TABLES g = tablesOf(IDB[1], {"bt_q"}, settings);
    EXPECT_EQ(g.outputVars, VARIABLE_SET{1});
    EXPECT_EQ(g.greatestBinderOV, 0);
    EXPECT_EQ(g.closestBinderOV, (std::vector<int>{-1, 0, 0}));
    // bt_q undefined: its literal stays in the ground body, so Y tells instances apart.
    EXPECT_EQ(tablesOf(IDB[1], {}, settings).outputVars, VARIABLE_SET{3});
}

TEST_F(BackjumpingTest, BuiltinsBindNoOutputVariables) {
    settings.reorder = 0;
    read("#maxint = 3.\nbo_d(1).\nbo_h(X) v bo_k(X) :- bo_d(X), #int(Y), Y < X.\n");
    TABLES t = tablesOf(IDB[0], {"bo_d"}, settings);
    EXPECT_EQ(t.outputVars, VARIABLE_SET{1}); // X only
    EXPECT_EQ(t.greatestBinderOV, 0);
}

// The cases where the jumps do their work: each gives the chronological walk's program with
// fewer tries, and the repeated instances of the chronological walk only once.
TEST_F(BackjumpingTest, JumpsSaveTriesAndRepeatedInstances) {
    struct CASE {
        const char *name;
        const char *text;
        const char *repeated; // a line the chronological walk repeats, or null
        unsigned reorder = 2; // 0: the written order
    };
    const CASE cases[] = {
        {"existential variable after the output literal",
         "jx_q(1). jx_q(2). jx_r(1). jx_r(2). jx_r(3).\njx_p(X) :- jx_q(X), jx_r(Y).", nullptr},
        {"constraint over an all-true predicate",
         "jc_d(1). jc_d(2). jc_b(1). jc_b(2). jc_b(3).\njc_a(X) v jc_n(X) :- jc_d(X).\n"
         ":- jc_a(X), jc_b(Y).",
         ":- jc_a(1)."},
        {"builtin-only variable",
         "#maxint = 3.\njb_d(1). jb_d(2).\njb_r(X) v jb_s(X) :- jb_d(X), #int(Y), Y < X.",
         "jb_r(2) v jb_s(2)."},
        // Written order p(X), q(Y), r(X): r fails for X = 1 and 2, and the walk returns to p
        // without trying q's other candidates.
        {"failure jumps back over an independent literal",
         "jf_p(1). jf_p(2). jf_p(3). jf_q(1). jf_q(2). jf_q(3). jf_r(3).\n"
         "jf_h(X,Y) v jf_g(X) :- jf_p(X), jf_q(Y), jf_r(X).",
         nullptr, 0},
        {"ground body",
         "jg_a. jg_b(1). jg_b(2).\njg_c v jg_e :- jg_a.\njg_f v jg_k :- jg_c, jg_b(X).",
         "jg_f v jg_k :- jg_c."},
        // The count follows jv_d and jv_f but depends on neither: once violated, always.
        {"violated aggregate without earlier binders",
         "jv_d(1). jv_d(2). jv_d(3). jv_f(1). jv_f(2). jv_f(3). jv_q(1).\n"
         "jv_p(X) :- jv_d(X), jv_f(X), #count{Y : jv_q(Y)} > 5.",
         nullptr},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        settings.reorder = c.reorder;
        auto [chrono, bj] = runBoth(c.text);
        EXPECT_LT(bj.tries, chrono.tries);
        EXPECT_EQ(bj.trueAtoms, chrono.trueAtoms);
        LINES unique = chrono.residual;
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        EXPECT_EQ(bj.residual, unique);
        if (c.repeated) {
            EXPECT_GT(counts(chrono.residual)[c.repeated], 1);
            EXPECT_EQ(counts(bj.residual)[c.repeated], 1);
        }
    }
}

// A weak constraint's instances are all kept: each violation costs.
TEST_F(BackjumpingTest, WeakConstraintInstancesAreNeverMerged) {
    OUTCOME bj = runBoth("wk_p(1,a). wk_p(1,b).\n:~ wk_p(X,Y). [1:1]").second;
    EXPECT_EQ(bj.violated, (LINES{":~ . [1:1]", ":~ . [1:1]"}));
}

// Programs of every kind of literal: backjumping gives the chronological walk's program.
TEST_F(BackjumpingTest, SameProgramAsTheChronologicalWalk) {
    const char *programs[] = {
        "dc_e(1,2). dc_e(2,3). dc_e(3,1). dc_e(3,4).\n"
        "dc_t(X,Y) :- dc_e(X,Y). dc_t(X,Z) :- dc_t(X,Y), dc_t(Y,Z).",
        "dn_d(1). dn_d(2). dn_d(3). dn_e(1,2). dn_e(2,3).\n"
        "dn_a(X) :- dn_d(X), not dn_b(X). dn_b(X) :- dn_d(X), not dn_a(X).\n"
        "dn_r(X,Y) :- dn_e(X,Y), dn_a(X). dn_r(X,Z) :- dn_r(X,Y), dn_e(Y,Z), not dn_b(Z).\n"
        ":- dn_r(X,Y), dn_a(Y), not dn_d(X).",
        "du_e(1,2). du_e(2,3). du_e(3,1). du_e(3,4).\ndu_t(X,Y) v du_u(X,Y) :- du_e(X,Y).\n"
        "du_t(X,Z) :- du_t(X,Y), du_t(Y,Z).\n:- du_t(X,X), du_u(X,X).\n"
        ":~ du_u(X,Y), du_e(Y,Z). [1:2]",
        "#maxint = 6.\ndb_v(1). db_v(2). db_v(3). db_e(1,2). db_e(2,3). db_e(3,1).\n"
        "db_s(X,Z) v db_o(X) :- db_v(X), db_v(Y), Z = X + Y, Z < 5.\n"
        "db_k(X) :- #int(X), X > 4, db_s(Y,X).\n"
        "db_w(X) :- db_e(X,Y), db_e(Y,Z), X < Z, not db_o(Z).",
        "df_n(z). df_m(z). df_m(s(z)). df_n(s(X)) :- df_n(X), df_m(X).\n"
        "df_p(f(X,Y)) v df_q(X) :- df_n(X), df_n(Y). df_r(X) :- df_p(f(X,X)).",
        "da_d(1). da_d(2). da_d(3). da_e(1,2). da_e(1,3). da_e(2,3).\n"
        "da_x(X,Y) v da_y(X,Y) :- da_e(X,Y).\n"
        "da_c(X) :- da_d(X), #count{Y : da_x(X,Y)} > 0.\n"
        "da_s(X) :- da_d(X), not #sum{Y : da_x(X,Y)} < 3.\n"
        "da_n(X,N) :- da_d(X), N = #count{Y : da_e(X,Y)}, N > 0.\n"
        ":- da_d(X), #max{Y : da_x(X,Y)} > 2, da_c(X).",
    };
    for (const char *p : programs)
        expectSameProgram(p);
}

// ---------------------------------------------------------------------------------------------
// The delta filter: the same walk as without it, in the same order

class DeltaFilterTest : public BackjumpingTest {
protected:
    // The program grounded without the filter and with it narrowing every range, with each
    // walk; the runs with the filter must emit what those without it emit, in the same order.
    // The runs with the filter, backjumping first.
    std::pair<OUTCOME, OUTCOME> expectSameWalk(const std::string &program) {
        std::vector<GROUNDING_SETTINGS> each;
        for (bool backjumping : {true, false})
            for (bool filter : {true, false}) {
                GROUNDING_SETTINGS s = settings;
                s.backjumping = backjumping;
                s.deltaFilter = filter;
                s.narrowFrom = 0;
                each.push_back(s);
            }
        std::vector<OUTCOME> out = runEach(program, each);
        for (size_t k = 0; k < out.size(); k += 2) {
            SCOPED_TRACE(k == 0 ? "backjumping" : "chronological walk");
            EXPECT_EQ(out[k].ok, out[k + 1].ok) << program;
            EXPECT_EQ(out[k].emitted, out[k + 1].emitted) << program;
            EXPECT_EQ(out[k].trueAtoms, out[k + 1].trueAtoms) << program;
            EXPECT_EQ(out[k].violated, out[k + 1].violated) << program;
        }
        return {out[0], out[2]};
    }
};

// A deep recursion whose order puts the relation before the delta literal: with the filter each
// iteration looks at the one candidate that the new atom can follow, not at the whole relation.
TEST_F(DeltaFilterTest, DeepRecursionLooksAtWhatDeltaCanFollow) {
    std::string text = "dd_d(1..200).\n";
    for (int i = 1; i < 200; ++i)
        text += "dd_s(" + std::to_string(i) + "," + std::to_string(i + 1) + ").\n";
    text += "dd_r(1).\ndd_r(Y) :- dd_r(X), dd_s(X,Y), dd_d(Y).\n";
    auto [filtered, chronological] = expectSameWalk(text);
    std::vector<OUTCOME> plain = runEach(text, {settings});
    EXPECT_EQ(filtered.trueAtoms.size(), 200u);
    // Without the filter every iteration compares every atom of dd_s.
    EXPECT_GT(plain[0].candidates, 199u * 199u);
    EXPECT_LT(filtered.candidates, 10u * 200u);
    EXPECT_LT(chronological.candidates, 10u * 200u);
}

// The candidates passed over would have failed further on and jumped back, leaving their
// literal's variables in the conflict set: where one of those is bound before the filtered
// literal, a later jump goes back to it, and the walk repeats an instance. Each case repeats its
// line only when the marks are taken. Written order: the filtered literal rf_e(U,V) after
// rf_a(X) and rf_b(W), then a test that fails for the candidate passed over (U = 5), then the
// delta literal rf_r(U). (Negative literals come last in the written order.)
TEST_F(DeltaFilterTest, TakesTheMarksOfWhatItPassesOver) {
    struct CASE {
        const char *name;
        const char *test; // between the filtered and the delta literal
    };
    const CASE cases[] = {
        {"a bound positive literal", "rf_t(U,W)"},
        {"a comparison", "U <= W"},
    };
    settings.reorder = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text =
            "rf_a(2). rf_b(1). rf_b(2). rf_e(1,1). rf_e(5,1). rf_t(1,1). rf_t(1,2).\n"
            "rf_s(0,1).\nrf_r(0) v rf_q(0).\n"
            "rf_r(Y) :- rf_r(X), rf_s(X,Y).\n"
            "rf_r(X) :- rf_a(X), rf_b(W), rf_e(U,V), " +
            std::string(c.test) + ", rf_r(U).\n";
        OUTCOME filtered = expectSameWalk(text).first;
        EXPECT_EQ(counts(filtered.emitted)["rf_r(2) :- rf_r(1)."], 2);
    }
}

// The argument that binds the delta literal's variable, first or not; a relation of the same
// component read from I; the delta literal bound already or not; function terms, which the
// filter leaves alone.
TEST_F(DeltaFilterTest, SameWalkOverEveryKindOfRange) {
    const char *programs[] = {
        // Reversed edges: the lists by the second argument.
        "ra_e(2,1). ra_e(3,2). ra_e(4,3). ra_e(4,1). ra_e(5,4). ra_e(6,5). ra_e(1,6).\n"
        "ra_r(1).\nra_r(Y) :- ra_r(X), ra_e(Y,X), not ra_m(Y). ra_m(3).",
        // Closure with two recursive literals: the second variant filters the first, from I.
        "rb_e(1,2). rb_e(2,3). rb_e(3,4). rb_e(4,5). rb_e(5,1). rb_e(2,5).\n"
        "rb_t(X,Y) :- rb_e(X,Y).\nrb_t(X,Z) :- rb_t(X,Y), rb_t(Y,Z).",
        // Undefined atoms in Delta and I, and a delta literal that binds a variable itself.
        "rc_e(1,2). rc_e(2,3). rc_e(3,4). rc_e(4,1). rc_k(a). rc_k(b).\n"
        "rc_v(a,1) v rc_w(a,1).\nrc_v(Z,Y) :- rc_e(X,Y), rc_v(Z,X), rc_k(Z).",
        "rd_n(z). rd_e(z,s(z)). rd_e(s(z),s(s(z))). rd_e(s(s(z)),z).\n"
        "rd_p(f(z)).\nrd_p(f(Y)) :- rd_e(X,Y), rd_p(f(X)).",
    };
    for (unsigned reorder : {0u, 2u}) {
        settings.reorder = reorder;
        for (const char *p : programs)
            expectSameWalk(p);
    }
}

// Narrowing a range in atom order: the stretches hold exactly the atoms whose term at the
// argument is one of the values, in order; by the first argument through searches, by another
// through the lists of the atoms by their term there.
TEST(DeltaFilterRanges, StretchesHoldTheAtomsWithTheValues) {
    ATOMSET set;
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 4; ++b)
            set.add(edb("nr_p", {TERM::integer(a), TERM::integer(b)}));
    std::span<const uint32_t> range = set.tuples();
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    std::vector<TERM> values = {TERM::integer(4), TERM::integer(2), TERM::integer(9)};
    for (unsigned argument : {0u, 1u}) {
        KEYED_LISTS lists;
        lists.build(
            [&](auto &&f) {
                for (uint32_t t : range)
                    f(tuples.get(t)[argument], t);
            },
            range.size());
        std::vector<POSITION_RANGE> stretches;
        ASSERT_TRUE(narrowRange(range, argument, values, &lists, 0, stretches));
        std::vector<uint32_t> walked, expected;
        for (const POSITION_RANGE &s : stretches) {
            EXPECT_LT(s.begin, s.end);
            EXPECT_TRUE(walked.empty() || s.begin > walked.back());
            for (uint32_t i = s.begin; i < s.end; ++i)
                walked.push_back(i);
        }
        for (uint32_t i = 0; i < range.size(); ++i) {
            int v = tuples.get(range[i])[argument].getInt();
            if (v == 2 || v == 4) expected.push_back(i);
        }
        EXPECT_EQ(walked, expected) << argument;
        // Short ranges, or many values, are walked whole.
        EXPECT_FALSE(narrowRange(range, argument, values, &lists, 32, stretches));
    }
}
