// The diagnosis front-end in-process: what the reader stores, the rules and constraints each
// mode adds, the world copies of the minimal modes, and the diagnosis output.
//
// Predicate names start with "dg" so that they meet no other test's predicates in the
// process-wide table; Reiter's diagnosis needs "ab" itself.
#include "frontends/diag/diagnosis.h"
#include "search/generate.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kex::test {

namespace {

// Each test starts and ends with empty hypothesis and observation lists, so entries read by one
// test never reach the next; the rest of the parser state is set up and torn down by ParserTest.
class DiagTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        diagH.clear();
        diagO.clear();
    }
    void TearDown() override {
        diagH.clear();
        diagO.clear();
        ParserTest::TearDown();
    }

    // Reads a ".hyp" (observations false) or ".obs" text; returns its messages.
    std::string read(std::string_view text, bool observations, int variant = DIAG_PLAIN) {
        DIAG_SETTINGS settings;
        settings.variant = variant;
        // The reader works on the fixture's EDB, IDB, line counter, error count and
        // MaxIntegerSeen, so a read can move facts into IDB and raise the largest integer seen, as
        // the tests below check.
        DIAG_READER_STATE state{EDB, IDB, parser_line, parser_errors, MaxIntegerSeen};
        ::testing::internal::CaptureStderr();
        readDiagnosisText(text, observations, settings, state);
        return ::testing::internal::GetCapturedStderr();
    }

    // Reads the theory, the hypotheses and the observations and translates them; returns the
    // rules and constraints that the translation added, one per line.
    std::string translate(std::string_view theory, std::string_view hypotheses,
                          std::string_view observations, int kind, int variant) {
        EXPECT_EQ("", parse(theory));
        EXPECT_EQ("", read(hypotheses, false, variant));
        EXPECT_EQ("", read(observations, true, variant));
        // The sizes are taken before translating, so only the rules and constraints that
        // CreateDiagnosis appends are shown; weak constraints are all shown because each one here
        // comes from the translation.
        size_t rules = IDB.size(), constraints = Constraints.size();
        DIAG_SETTINGS settings;
        settings.kind = kind;
        settings.variant = variant;
        // Whether a query is present is passed as a flag, together with the interpretation's
        // positive facts and the negative atoms, which the translation reads.
        CreateDiagnosis(IDB, Constraints, WConstraints, diagH, diagO, Query != nullptr, I.positive,
                        NegativeAtoms, settings);
        std::string out;
        for (size_t i = rules; i < IDB.size(); ++i)
            out += show(IDB[i]) + "\n";
        for (size_t i = constraints; i < Constraints.size(); ++i)
            out += show(Constraints[i]) + "\n";
        for (const WEAKCONSTRAINT &w : WConstraints)
            out += show(w) + "\n";
        return out;
    }
};

// Duplicate hypotheses are kept in order, "not" before a hypothesis is dropped, and 007 prints as
// 7. Outside minimal cost every weight is 0, and the largest number read, 123456789, reaches
// MaxIntegerSeen.
TEST_F(DiagTest, ReaderStoresEntriesInOrder) {
    EXPECT_EQ("", read("dgA(c1). not dgA(\"x y\"). dgA(12_34). dgA(c1). % comment\n"
                       "dgB(007, 123456789).",
                       false));
    std::vector<std::string> hypotheses;
    for (const WEIGHTEDATOM &h : diagH) {
        hypotheses.push_back(show(h.atom));
        EXPECT_EQ(0, h.weight);
    }
    EXPECT_EQ((std::vector<std::string>{"dgA(c1)", "dgA(\"x y\")", "dgA(12_34)", "dgA(c1)",
                                        "dgB(7,123456789)"}),
              hypotheses);
    EXPECT_EQ(123456789, MaxIntegerSeen);

    // In observations "NOT", "non" and "NoN" all read as negation, while "nothing" stays an atom;
    // an observed predicate is typed as defined by rules.
    EXPECT_EQ("", read("NOT dgC. non dgC. NoN dgC. nothing. dgC.", true));
    std::vector<std::string> observations;
    for (const LITERAL &o : diagO)
        observations.push_back(show(o));
    EXPECT_EQ((std::vector<std::string>{"not dgC", "not dgC", "not dgC", "nothing", "dgC"}),
              observations);
    EXPECT_EQ(PREDICATE_NAMES::TYPE_IDB, kindOf("dgC"));
}

// A bracketed weight follows each hypothesis, and 0 is a valid weight; MaxIntegerSeen stays at -1
// because weights are not counted as program integers.
TEST_F(DiagTest, ReaderWeightsUnderMinimalCost) {
    EXPECT_EQ("", read("dgR. [2] dgS. [0]\ndgT. [2147483]", false, DIAG_MINCOST));
    ASSERT_EQ(3u, diagH.size());
    EXPECT_EQ(2, diagH[0].weight);
    EXPECT_EQ(0, diagH[1].weight);
    EXPECT_EQ(2147483, diagH[2].weight);
    EXPECT_EQ(0u, parser_errors);
    // Weights are no integers of the program.
    EXPECT_EQ(-1, MaxIntegerSeen);
}

// Observing dgP(a) moves every fact of dgP, both a and b, from EDB into IDB, while dgQ stays put.
TEST_F(DiagTest, FactsMoveIntoTheRulesWhenTheirPredicateIsObserved) {
    EXPECT_EQ("", parse("dgP(a). dgP(b). dgQ(b)."));
    EXPECT_EQ("", read("dgP(a).", true));
    EXPECT_EQ((std::set<std::string>{"dgQ(b)"}), atoms(EDB));
    EXPECT_EQ((std::vector<std::string>{"dgP(a).", "dgP(b)."}), printed(IDB));
    // Facts read afterwards belong to a rule-defined predicate.
    EXPECT_EQ("", parse("dgP(c)."));
    EXPECT_EQ((std::set<std::string>{"dgP(c)"}), atoms(I.positive));
    // A predicate seen only in bodies so far moves nothing.
    EXPECT_EQ("", parse("dgS :- dgU."));
    // dgU appears only in a body, so reading it as a hypothesis moves nothing: IDB still holds the
    // two moved facts and the rule dgS :- dgU.
    EXPECT_EQ("", read("dgU.", false));
    EXPECT_EQ(3u, IDB.size());
    EXPECT_EQ(PREDICATE_NAMES::TYPE_IDB, kindOf("dgU"));
}

TEST_F(DiagTest, TheSevenTranslations) {
    const char *lawn = "dgWet :- dgRain. dgWet :- dgSprinkler.";
    const char *circuit = "dgComp(c1). dgComp(c2). dgOk(X) :- dgComp(X), not ab(X). "
                          "dgLight :- dgOk(c1), dgOk(c2).";
    // Each row gives the kind, the variant, the three inputs and the exact text the translation
    // appends, in order.
    struct ROW {
        int kind, variant;
        const char *theory, *hypotheses, *observations, *added;
    } rows[] = {
        {DIAG_ABDUCTIVE, DIAG_PLAIN, lawn, "dgRain. dgSprinkler.", "dgWet. not dgDry.",
         "dgRain :- _sol(1).\ndgSprinkler :- _sol(2).\n_sol(1) v _notsol(1).\n"
         "_sol(2) v _notsol(2).\n:- not dgWet.\n:- dgDry.\n"},
        {DIAG_ABDUCTIVE, DIAG_SINGLE, lawn, "dgRain. dgSprinkler.", "dgWet.",
         "dgRain :- _sol(1).\ndgSprinkler :- _sol(2).\n_sol(1) v _sol(2).\n:- not dgWet.\n"},
        {DIAG_ABDUCTIVE, DIAG_MINCOST, lawn, "dgRain. [2] dgSprinkler. [3]", "dgWet.",
         "dgRain :- _sol(1).\ndgSprinkler :- _sol(2).\n_sol(1) v _notsol(1).\n"
         "_sol(2) v _notsol(2).\n:- not dgWet.\n:~ dgRain. [2:1]\n:~ dgSprinkler. [3:1]\n"},
        {DIAG_REITER, DIAG_PLAIN, circuit, "ab(c1). ab(c2).", "not dgLight. dgSeen.",
         "dgSeen.\nab(c1) :- _sol(1).\nab(c2) :- _sol(2).\n_sol(1) v _notsol(1).\n"
         "_sol(2) v _notsol(2).\n:- dgLight.\n:- ab(c1), not _sol(1).\n"
         ":- ab(c2), not _sol(2).\n"},
        {DIAG_REITER, DIAG_SINGLE, circuit, "ab(c1). ab(c2).", "not dgLight.",
         "ab(c1) :- _sol(1).\nab(c2) :- _sol(2).\n_sol(1) v _sol(2).\n:- dgLight.\n"
         ":- ab(c1), not _sol(1).\n:- ab(c2), not _sol(2).\n"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.added);
        // The program and both lists are cleared for each row, so one row's theory and entries
        // neither appear in nor feed another row's translation.
        clearProgram();
        diagH.clear();
        diagO.clear();
        EXPECT_EQ(row.added,
                  translate(row.theory, row.hypotheses, row.observations, row.kind, row.variant));
    }
}

// Minimal mode copies rule-defined atoms into worlds ("=" names with a last argument limited by
// _hyp), while dgE and "<" keep their form. The _isntsol chain starts at _fact(0) and walks _succ
// up to the last hypothesis number, here 1, which the final constraint demands.
TEST_F(DiagTest, AbductiveWorlds) {
    // A facts-only literal and a builtin stay as they are in the worlds.
    EXPECT_EQ("dgRainX(1) :- _sol(1).\n"
              "_sol(1) v _notsol(1).\n"
              "=dgWetX(_0,_1) :- =dgRainX(_0,_1), dgE(_0), <(_0,3), _hyp(_1).\n"
              "_sol1(_28,_27) :- _sol(_28), _hyp(_27), not _eq(_28,_27).\n"
              "_eq(_29,_29) :- _hyp(_29).\n"
              "_fact(0).\n"
              "_isntsol(_26) :- _fact(_26).\n"
              "_isntsol(_27) :- _isntsol(_28), _succ(_28,_27), _notobs(_27).\n"
              "_isntsol(_27) :- _isntsol(_28), _succ(_28,_27), not _sol(_27).\n"
              "_notobs(_27) :- _hyp(_27), not =dgWetX(1,_27).\n"
              "_hyp(1).\n"
              "_succ(0,1).\n"
              "=dgRainX(1,_27) :- _sol1(1,_27).\n"
              ":- not dgWetX(1).\n"
              ":- not _isntsol(1).\n",
              translate("dgE(1). dgWetX(X) :- dgRainX(X), dgE(X), X < 3.", "dgRainX(1).",
                        "dgWetX(1).", DIAG_ABDUCTIVE, DIAG_MINIMAL));
}

// With two hypotheses the last number is 2, so the closing constraint names _isntsol(2).
TEST_F(DiagTest, WorldCopiesOfRuleDefinedFacts) {
    // "dgF." stands beside "dgF :- dgG.", so it is a fact in I that every world needs.
    std::string added = translate("dgF. dgF :- dgG. dgO :- dgF, dgH1. dgO :- dgF, dgH2.",
                                  "dgH1. dgH2.", "dgO.", DIAG_ABDUCTIVE, DIAG_MINIMAL);
    EXPECT_NE(std::string::npos, added.find("\n=dgF(_27) :- _hyp(_27).\n")) << added;
    EXPECT_NE(std::string::npos, added.find("\n:- not _isntsol(2).\n")) << added;
}

// The rule's 28 variables take _0 to _27, so the world argument of its copy must be _28, the next
// free number.
TEST_F(DiagTest, WorldVariableIsTheRulesNextFreeNumber) {
    std::string vars, ones;
    for (int i = 0; i < 28; ++i) {
        vars += (i ? "," : "") + std::string("X") + std::to_string(i);
        ones += i ? ",1" : "1";
    }
    std::string added = translate("dgW(" + ones + "). dgO :- dgH, dgW(" + vars + ").", "dgH.",
                                  "dgO.", DIAG_ABDUCTIVE, DIAG_MINIMAL);
    std::string inner;
    for (int i = 0; i < 28; ++i)
        inner += (i ? ",_" : "_") + std::to_string(i);
    EXPECT_NE(std::string::npos,
              added.find("=dgO(_28) :- =dgH(_28), dgW(" + inner + "), _hyp(_28).\n"))
        << added;
}

// In Reiter's worlds "not ab(X)" keeps its world argument. The negative observation fires _notobs
// when dgLight holds in a world, the positive one is a fact in every world, the theory's
// constraint becomes a _notobs rule, and ab(c1) holds in a world only through _sol1.
TEST_F(DiagTest, ReiterWorlds) {
    std::string added =
        translate("dgComp(c1). dgOk(X) :- dgComp(X), not ab(X). dgLight :- dgOk(c1). "
                  ":- ab(X), dgSpare(X).",
                  "ab(c1).", "not dgLight. dgSeen.", DIAG_REITER, DIAG_MINIMAL);
    for (const char *rule : {
             "=dgOk(_0,_1) :- dgComp(_0), _hyp(_1), not =ab(_0,_1).\n",
             "=dgLight(_0) :- =dgOk(c1,_0), _hyp(_0).\n",
             "_notobs(_27) :- _hyp(_27), =dgLight(_27).\n",
             "=dgSeen(_27) :- _hyp(_27).\n",
             "_notobs(_1) :- =ab(_0,_1), =dgSpare(_0,_1), _hyp(_1).\n",
             "_notobs(_27) :- =ab(c1,_27), _hyp(_27), not _sol1(1,_27).\n",
             "=ab(c1,_27) :- _sol1(1,_27).\n",
         })
        EXPECT_NE(std::string::npos, added.find(rule)) << rule << "in\n" << added;
}

// Each world fails when it holds an atom and its strong negation; a facts-only side stays as it
// is, and a pair that only a body names, or only facts define, gets no world rule.
TEST_F(DiagTest, ReiterWorldsOfStrongNegation) {
    // dgNP has facts beside a rule for -dgNP, dgNQ and -dgNQ are both rule-defined, dgNF and -dgNF
    // are facts only, and -dgNR appears only in a body.
    const char *theory = "dgNE(a). dgNP(a). -dgNP(X) :- dgNE(X), not ab(X). dgNQ :- not ab(c1). "
                         "-dgNQ :- dgNP(b). -dgNF(a). dgNF(b). dgNU :- -dgNR, not ab(a).";
    // The expected pair rules cover dgNP, whose facts-only side keeps its form, and dgNQ, where
    // both sides are world copies; neither dgNF nor =dgNR appears.
    std::string added = translate(theory, "ab(a). ab(c1).", "", DIAG_REITER, DIAG_MINIMAL);
    for (const char *rule : {
             "_notobs(_1) :- dgNP(_0), =-dgNP(_0,_1), _hyp(_1).\n",
             "_notobs(_0) :- =dgNQ(_0), =-dgNQ(_0), _hyp(_0).\n",
         })
        EXPECT_NE(std::string::npos, added.find(rule)) << rule << "in\n" << added;
    EXPECT_EQ(std::string::npos, added.find("dgNF")) << added;
    EXPECT_EQ(std::string::npos, added.find("=dgNR")) << added;

    // Without worlds the driver's constraints are enough.
    clearProgram();
    diagH.clear();
    diagO.clear();
    added = translate(theory, "ab(a). ab(c1).", "", DIAG_REITER, DIAG_PLAIN);
    EXPECT_EQ(std::string::npos, added.find("_notobs")) << added;
}

// Twelve hypotheses check numbering past one digit: _sol(12), _succ(11,12) and _isntsol(12) all
// use the number written out.
TEST_F(DiagTest, HypothesisNumbersAreConstants) {
    std::string theory, hypotheses;
    for (int i = 1; i <= 12; ++i) {
        theory += "dgO :- dgN" + std::to_string(i) + ". ";
        hypotheses += "dgN" + std::to_string(i) + ". ";
    }
    std::string added = translate(theory, hypotheses, "dgO.", DIAG_ABDUCTIVE, DIAG_MINIMAL);
    EXPECT_NE(std::string::npos, added.find("dgN12 :- _sol(12).\n")) << added;
    EXPECT_NE(std::string::npos, added.find("_succ(11,12).\n")) << added;
    EXPECT_NE(std::string::npos, added.find(":- not _isntsol(12).\n")) << added;
    auto [sol, found] = ATOM::Predicates().find("_sol");
    ASSERT_TRUE(found);
    const std::string &name = ATOM::Predicates().getName(sol);
    EXPECT_EQ("_sol", name);
    // Every head atom of _sol in IDB must carry a constant argument, never a variable.
    for (const RULE &r : IDB)
        for (const ATOM &a : *r.head)
            if (a.getIndex() == sol) {
                EXPECT_TRUE(a.getParam(0).isConstant()) << show(a);
            }
}

// The output: the hypotheses that instantiation decided first, then those of the model in
// ground-atom order; the callback contract with a generator.
TEST_F(DiagTest, CallbackPrintsDecidedThenModelHypotheses) {
    translate("dgO :- dgK1. dgO :- dgK2. dgO :- dgK3.", "dgK1. dgK2. dgK3.", "dgO.", DIAG_ABDUCTIVE,
              DIAG_PLAIN);
    DIAG_SETTINGS settings;
    settings.kind = DIAG_ABDUCTIVE;
    prepareDiagnosisOutput(diagH, settings);
    auto sol = [](const char *k) {
        TERM t = TERM::constant(k);
        return ATOM("_sol", std::span<const TERM>(&t, 1), PREDICATE_NAMES::TYPE_IDB);
    };
    // Ground atoms _sol(3) before _sol(1); _sol(2) decided.
    GATOM three(sol("3")), one(sol("1"));
    // The interpretation sizes follow the ground-atom table so the model covers both atoms; they
    // are reset to 0 at the end.
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
    GINTERPRET model(0, TV_FALSE);
    model.values[three.index] = TV_TRUE_FROM_UNDEFINED;
    model.values[one.index] = TV_TRUE_FROM_MUST_BE_TRUE;
    INTERPRET facts;
    facts.positive.add(sol("2"));

    MODEL_GENERATOR generator;
    generator.maxModels = 2;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(DiagCallback(&generator, &facts, &model));
    // dgK2, from the decided facts, comes first, then dgK3 and dgK1 in ground-atom order. Both
    // true values count as true.
    EXPECT_EQ("Diagnosis: dgK2 dgK3 dgK1\n\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(1u, generator.answerSetsPrinted);
    EXPECT_FALSE(generator.firstAnswerTimer.running);
    // With maxModels 2, the first answer keeps the search going and stops the first-answer timer;
    // the second answer switches the search state to stop.
    EXPECT_EQ(MODEL_GENERATOR::SEARCH_CONTINUE, generator.searchState);

    model.values[three.index] = TV_FALSE;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(DiagCallback(&generator, nullptr, &model));
    EXPECT_EQ("Diagnosis: dgK1\n\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(2u, generator.answerSetsPrinted);
    EXPECT_EQ(MODEL_GENERATOR::SEARCH_STOP, generator.searchState);

    // Without a generator nothing is counted; "-silent" drops the empty line.
    settings.silent = true;
    prepareDiagnosisOutput(diagH, settings);
    ::testing::internal::CaptureStdout();
    // Without a generator or a model, only the decided facts are printed, and no count is kept.
    EXPECT_TRUE(DiagCallback(nullptr, &facts, nullptr));
    EXPECT_EQ("Diagnosis: dgK2\n", ::testing::internal::GetCapturedStdout());
    GINTERPRET::SIZE = GATOMSET::SIZE = 0;
}

} // namespace

} // namespace kex::test
