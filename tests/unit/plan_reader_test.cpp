// The planning reader in-process: the laws and declarations each statement stores (shown in
// source form), the counted messages with their lines, and the settings statements change.
#include "frontends/plan/planning.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kex::test {

namespace {

// Fixture over ParserTest that clears the planning state before and after each test and names the
// input "p.plan", the prefix every expected message starts with.
class PlanReaderTest : public ParserTest {
protected:
    void SetUp() override {
        ParserTest::SetUp();
        // resetPlanning runs after the base setup so that laws, declarations and settings from an
        // earlier test cannot show up in this one.
        resetPlanning();
        parser_file = "p.plan";
    }
    void TearDown() override {
        // Cleared before the base teardown so the next test also starts from empty planning state.
        resetPlanning();
        ParserTest::TearDown();
    }

    // Reads the text; returns its messages.
    std::string read(std::string_view text) {
        // The state is built from the fixture's line counter, error count and integer bounds, and
        // successive reads share it: lines keep counting from where the previous text stopped.
        PLAN_READER_STATE state{parser_line, parser_errors, MaxIntegerSeen, MaxInteger};
        ::testing::internal::CaptureStderr();
        // Messages are written to standard error, so capturing it lets a test compare their exact
        // text and order.
        readPlanText(text, state);
        return ::testing::internal::GetCapturedStderr();
    }

    // The stored laws and declarations are rendered back as source text, so a test can compare
    // them as plain strings.
    static std::vector<std::string> laws() { return printed(PlanProblem.krules); }
    static std::vector<std::string> declarations() { return printed(PlanProblem.declarations); }
};

const char *const DECLARATIONS = "fluents: f. g. h(X) requires d(X).\n"
                                 "actions: a. b. m(X,Y) requires d(X), d(Y).\n";

// One row of the law table: a statement, the laws it should store and the exact messages it should
// print.
struct LAW_CASE {
    const char *text;              // one section after DECLARATIONS
    std::vector<std::string> laws; // stored, in source form
    const char *messages;          // on standard error
};

TEST_F(PlanReaderTest, StatementsStoreTheirLaws) {
    // Expansions seen in the rows: inertial L becomes "caused L if B,not L' after C,L", where L'
    // is the complement of L. For example, "-g if h after a" gives "caused -g if h,not g after
    // a,-g". Statements that fail a check print a message and still store a law.
    const LAW_CASE cases[] = {
        {"always: caused f if g after a.", {"caused f if g after a."}, ""},
        {"always: caused false if f.", {"caused false if f."}, ""},
        {"initially: f. -g.", {"caused f.", "caused -g."}, ""},
        {"always: inertial f, g.",
         {"caused f if not -f after f.", "caused g if not -g after g."},
         ""},
        {"always: inertial f, -g if h after a.",
         {"caused f if h,not -f after a,f.", "caused -g if h,not g after a,-g."},
         ""},
        {"always: inertial f if h(X) after a.", {"caused f if h(X),not -f after a,f."}, ""},
        {"always: default f, -g.", {"caused f if not -f.", "caused -g if not g."}, ""},
        {"always: nonexecutable a if f.", {"caused false after f,a."}, ""},
        {"always: executable a if f.", {"executable a if f."}, ""},
        {"initially: executable a if f after g.",
         {"executable a if f."},
         "p.plan: line 3: No after part allowed in executable statements.\n"},
        {"initially: total f.", {"total f."}, ""},
        {"always: forbidden f, g after a.", {"caused false if f,g after a."}, ""},
        {"always: caused f if , g.", {"caused f if g."}, ""},
        {"always: caused f if X = Y + 1, X <> Y, h(X), h(Y).",
         {"caused f if +(Y,1,X),!=(X,Y),h(X),h(Y)."},
         ""},
        {"always: caused f if #int(X), #succ(X,Y), <(X,3), *(X,Y,Z), \"a b\" == X.",
         {"caused f if #int(X),#succ(X,Y),<(X,3),*(X,Y,Z),==(\"a b\",X)."},
         ""},
        {"always: caused f if h(_) after non g.", {"caused f if h(_) after not g."}, ""},
        {"always: noConcurrency. securePlan.", {}, ""},
        {"always: inertial . default . nonexecutable if f.",
         {},
         "p.plan: line 3: Empty rules not allowed.\n"},
        // Checks and their messages; the law is stored all the same.
        {"always: caused a.", {"caused a."}, "p.plan: line 3: Only fluents can be caused.\n"},
        {"initially: caused f after a.",
         {"caused f after a."},
         "p.plan: line 3: No dynamic rules allowed in initial section.\n"},
        {"always: caused false.", {"caused false."}, "p.plan: line 3: Empty rules not allowed.\n"},
        {"always: nonexecutable f, not a after g.",
         {"caused false after f,not a."},
         "p.plan: line 3: No after part allowed in nonexecutable statements.\n"
         "p.plan: line 3: Only actions allowed for A in rule: nonexecutable A if B.\n"
         "p.plan: line 3: Negation as failure not allowed for A in rule: nonexecutable A if B.\n"},
        {"always: executable f.",
         {"total f."},
         "p.plan: line 3: Only actions allowed for A in rule: executable A if B.\n"},
        {"always: inertial not f.",
         {"caused f if not -f after not f."},
         "p.plan: line 3: Negation as failure not allowed for A in rule: inertial A if B after "
         "C.\n"},
        {"always: total -f. total a.",
         {"total -f.", "executable a."},
         "p.plan: line 3: True negation not allowed for A in rule: total A if B after C.\n"
         "p.plan: line 3: Only fluents allowed for A in rule: total A if B.\n"},
        {"always: default not f.",
         {"caused f if -f."},
         "p.plan: line 3: Negation as failure not allowed for A in rule: default A.\n"},
        {"always: caused f if time < 3.",
         {"caused f if <(T$1,3)."},
         "p.plan: line 3: Keyword 'time' not allowed here.\n"},
        {"always: caused f if h(#maxint).",
         {"caused f if h(-1)."},
         "p.plan: line 3: #maxint used but no upper integer bound (option -N) given.\n"},
        // A law used before its fluent is declared.
        {"always: caused k.\nfluents: k.",
         {"caused k."},
         "p.plan: line 3: Only fluents can be caused.\n"},
    };
    for (const LAW_CASE &c : cases) {
        SCOPED_TRACE(c.text);
        resetPlanning();
        parser_errors = 0;
        parser_line = 1;
        EXPECT_EQ("", read(DECLARATIONS));
        EXPECT_EQ(c.messages, read(c.text));
        EXPECT_EQ(c.laws, laws());
        // The error count must be nonzero exactly when the row expects a message: a silent row
        // must count no error, and a row with a message must count at least one.
        EXPECT_EQ(parser_errors != 0, c.messages[0] != '\0');
    }
}

TEST_F(PlanReaderTest, DeclarationsAndCosts) {
    // The second line continues the actions section. "costs time" and "costs 2:3" exercise the two
    // other cost forms next to a variable cost.
    EXPECT_EQ("", read("actions: move(B,L) requires block(B), place(L) costs C where d(B,L,C).\n"
                       "  wait costs time. jump costs 2:3.\n"
                       "fluents: on(B,L) requires block(B), place(L).\n"));
    // A cost without a level is stored with level 1, as in "C:1" and "T$1:1", and "time" is stored
    // as T$1.
    EXPECT_EQ((std::vector<std::string>{
                  "actions: move(B,L) requires block(B),place(L) costs C:1 where d(B,L,C).",
                  "actions: wait costs T$1:1.", "actions: jump costs 2:3.",
                  "fluents: on(B,L) requires block(B),place(L)."}),
              declarations());
    EXPECT_TRUE(PlanProblem.costsUsed);
    EXPECT_TRUE(PlanProblem.costLevelsUsed);
    // move(B,L), with two parameters, sets the arity; wait and jump have none.
    EXPECT_EQ(2u, PlanProblem.maxActionArity);
    EXPECT_EQ((std::vector<std::string>{"move", "wait", "jump"}), PlanProblem.actions.inOrder());
    EXPECT_EQ(3u, PlanProblem.fluents.byName().at("on"));
}

TEST_F(PlanReaderTest, DeclarationMessages) {
    EXPECT_EQ("p.plan: line 1: Costs not allowed for fluents.\n"
              "p.plan: line 2: Only variables allowed in action/fluent declaration.\n"
              "p.plan: line 2: Only variables allowed in action/fluent declaration.\n"
              "p.plan: line 3: Action/Fluent name already in use.\n"
              "p.plan: line 4: Action costs or cost levels should be 'time', a number, or a "
              "variable.\n",
              read("fluents: f costs 1.\n"
                   "  g(a, 1).\n"
                   "actions: f.\n"
                   "  c costs five.\n"));
    // Both declarations of f are kept.
    EXPECT_EQ(4u, PlanProblem.declarations.size());
    // One error is counted for each of the five messages.
    EXPECT_EQ(5u, parser_errors);
}

TEST_F(PlanReaderTest, LanguageCRestrictions) {
    PlanSettings.language = PLAN_LANGUAGE_C;
    // Each statement sits on its own line, so the line number in a message shows which statement
    // it refers to.
    EXPECT_EQ("p.plan: line 1: Costs not allowed inPlanning Language C.\n"
              "p.plan: line 2: Negation as failure not allowed in Planning Language C.\n"
              "p.plan: line 3: Executable not allowed in Frontend -FPc.\n"
              "p.plan: line 4: Total not allowed in Frontend -FPc.\n"
              "p.plan: line 5: inertial ... if... after ... not allowed in Frontend -FPc.\n"
              "p.plan: line 6: Secure Planning not allowed in Frontend -FPc.\n",
              read("actions: a costs 2. b.\n"
                   "fluents: f. g. always: caused f if not g.\n"
                   "executable a.\n"
                   "total f.\n"
                   "inertial f if g.\n"
                   "securePlan.\n"));
    // A "C" declaration without costs also makes its atom total: fluents initially, actions
    // at every step; "default" and "inertial" keep their literal.
    parser_errors = 0;
    // The language is set again after resetPlanning, because the reset clears the settings along
    // with the problem.
    resetPlanning();
    PlanSettings.language = PLAN_LANGUAGE_C;
    EXPECT_EQ("", read("actions: a.\nfluents: f.\nalways: default f. inertial f.\n"));
    EXPECT_EQ((std::vector<std::string>{"executable a.", "total f.", "caused f if f.",
                                        "caused f if f after f."}),
              laws());
    // krules[0] is "executable a." and krules[1] is "total f.", so only the fluent's law belongs
    // to the initial state.
    EXPECT_FALSE(PlanProblem.krules[0].init);
    EXPECT_TRUE(PlanProblem.krules[1].init);
}

TEST_F(PlanReaderTest, SettingsStatements) {
    // Starting from reset settings, noConcurrency limits plans to one action per step and
    // securePlan selects secure mode.
    EXPECT_EQ("", read("always: noConcurrency. securePlan."));
    EXPECT_EQ(1u, PlanSettings.maxActions);
    EXPECT_EQ(PLAN_SECURE, PlanSettings.mode);

    resetPlanning();
    // Values already in the settings before reading are kept, so these statements do not override
    // them.
    PlanSettings.maxActions = 3;
    PlanSettings.mode = PLAN_OPTIMISTIC;
    EXPECT_EQ("", read("always: noConcurrency. securePlan."));
    EXPECT_EQ(3u, PlanSettings.maxActions);
    EXPECT_EQ(PLAN_OPTIMISTIC, PlanSettings.mode);
}

TEST_F(PlanReaderTest, GoalReplacement) {
    // The "(3)" after the goal is stored as its plan length.
    EXPECT_EQ("", read("fluents: f. g.\ngoal: f ? (3)"));
    EXPECT_EQ(3, PlanProblem.maxPlanLengthParsed);
    // A second goal replaces the first with a warning. A goal without a length is quoted with
    // "(0)" and leaves the stored length at -1.
    EXPECT_EQ("Warning: goal: g,not f? (0) replaces goal:f? (3)\n", read("goal: g, not f ?"));
    EXPECT_EQ(-1, PlanProblem.maxPlanLengthParsed);
    ASSERT_TRUE(PlanProblem.goal);
    // The new goal has two literals, g and not f.
    EXPECT_EQ(2u, PlanProblem.goal->size());
    EXPECT_EQ("Warning: goal: f? (2) replaces goal: g,not f? (0)\n", read("goal: f ? (2)"));
    // An empty goal leaves none.
    EXPECT_EQ("Warning: goal: ? (0) replaces goal:f? (2)\n", read("goal: ?"));
    // After an empty goal, no goal remains at all.
    EXPECT_FALSE(PlanProblem.goal);
    // Replacement warnings are not counted as errors.
    EXPECT_EQ(0u, parser_errors);

    // With "-planlength=" the goal's length is not kept, and the option's length is quoted.
    resetPlanning();
    // A plan length given as an option takes precedence. The goal's own length is not stored, and
    // both goals in the warning are quoted with 4.
    PlanSettings.maxPlanLength = 4;
    EXPECT_EQ("", read("fluents: f.\ngoal: f ? (2)"));
    EXPECT_EQ(-1, PlanProblem.maxPlanLengthParsed);
    EXPECT_EQ("Warning: goal: -f? (4) replaces goal: f? (4)\n", read("goal: -f ? (1)"));
}

TEST_F(PlanReaderTest, SyntaxErrorsSkipTheRestOfTheFile) {
    struct CASE {
        const char *text;
        const char *messages;
        // The number of laws stored before reading stops.
        size_t laws; // stored before the error
    };
    const CASE cases[] = {
        {"fluents: f.\nalways: f.\ncaused f if X = Y.\nf.\n", "p.plan: line 3: syntax error.\n", 1},
        {"fluents: f.\ngoal: f ? (1234567890)\n",
         "p.plan: line 2: numeric constant 1234567890 is too long.\n"
         "p.plan: line 2: syntax error.\n",
         0},
        {"fluents: f.\nalways: f.\ncaused $ f.\n f $ ! f.",
         "p.plan: line 3: syntax error ($).\n"
         "p.plan: line 3: syntax error.\n"
         "p.plan: line 4: syntax error ($).\n"
         "p.plan: line 4: syntax error (!).\n",
         1},
        {"fluents: f.\nalways: caused f if not g < 1.", "p.plan: line 2: syntax error.\n", 0},
        {"fluents: f.\nalways: f(). ", "p.plan: line 2: syntax error.\n", 0},
        {"f.", "p.plan: line 1: syntax error.\n", 0},
        {"fluents: f.\ngoal: f ? (1).", "p.plan: line 2: syntax error.\n", 0},
        {"fluents: f.\nalways: caused f | g.", "p.plan: line 2: syntax error.\n", 0},
        {"fluents: Caused. FALSE.\nalways: caused FALSE. caused False if Caused.", "", 2},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.text);
        resetPlanning();
        parser_errors = 0;
        parser_line = 1;
        EXPECT_EQ(c.messages, read(c.text));
        EXPECT_EQ(c.laws, PlanProblem.krules.size());
        // A row with messages must count errors, and a row without messages must count none.
        EXPECT_EQ(c.messages[0] != '\0', parser_errors != 0);
    }
}

TEST_F(PlanReaderTest, NumbersAndLines) {
    // Bound set to 10: 999999999 is out of range and reported, and #maxint is stored as 10.
    MaxInteger = 10;
    EXPECT_EQ("p.plan: line 3: number outside of given integer range.\n",
              read("fluents: f(X).\r\n% a comment\n always: f(999999999). f(\"a\nb\").\n"
                   "caused f(#maxint). goal: f(1) ? (12)"));
    // The largest integer seen is recorded even though it lies outside the bound.
    EXPECT_EQ(999999999, MaxIntegerSeen);
    // The out-of-range number is still stored as written in its law.
    EXPECT_EQ(
        (std::vector<std::string>{"caused f(999999999).", "caused f(\"a\nb\").", "caused f(10)."}),
        laws());
    // -1 puts the bound back to "not given", the state in which the law table expects #maxint to
    // read as -1 along with its message.
    MaxInteger = -1;
}

} // namespace

} // namespace kex::test
