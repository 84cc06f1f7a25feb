// The termination check on parsed programs: which programs pass, and the report on the others.
#include "parser/termination.h"
#include "support/parser_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

class Termination : public ParserTest {
protected:
    // Parses the program and runs the check on its rules; returns the report (empty: passed).
    std::string check(const std::string &program) {
        clearProgram();
        EXPECT_EQ(parse(program), "") << program;
        DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        ::testing::internal::CaptureStderr();
        bool passed = checkFinitenessSafety(graph);
        std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(passed, report.empty()) << program;
        return report;
    }
};

const char *const FUNCTIONS =
    "Termination is not guaranteed because of rule:\n%s\n"
    "Use option -nofinitecheck in order to evaluate this program anyway.\n";
const char *const INTEGERS = "Termination is not guaranteed because of rule:\n%s\n"
                             "You need to set #maxint in order to evaluate this program.\n";

std::string refused(const char *format, const std::string &rule) {
    std::string s = format;
    return s.replace(s.find("%s"), 2, rule);
}

TEST_F(Termination, FunctionTerms) {
    EXPECT_EQ(check("tp(0). tp(s(X)) :- tp(X)."), refused(FUNCTIONS, "tp(s(_0)) :- tp(_0)."));
    EXPECT_EQ(check("tq(a). tp(s(X)) :- tq(X)."), "");
    EXPECT_EQ(check("tp(s(a)). tp(X) :- tp(s(X))."), "");
    EXPECT_EQ(check("tp(a). tp(f(a)) :- tp(b)."), "");
    EXPECT_EQ(check("tr(a,a). tq(a). tr(X, f(Y)) :- tr(X, Y), tq(Y)."), "");
    EXPECT_EQ(check("tr(a,a). tr(X, f(Y)) :- tr(X, Y)."),
              refused(FUNCTIONS, "tr(_0,f(_1)) :- tr(_0,_1)."));
    // Through two predicates of one component.
    EXPECT_EQ(check("ta(a). tb(f(X)) :- ta(X). ta(g(X)) :- tb(X)."),
              refused(FUNCTIONS, "tb(f(_0)) :- ta(_0)."));
}

TEST_F(Termination, NegatedLiteralsAndBuiltinsBindNothing) {
    // With the negated literal lowering the need, the nesting would grow without end unseen.
    EXPECT_EQ(check("tp(0). tp(s(X)) :- tp(X), not tn(f(f(X)))."),
              refused(FUNCTIONS, "tp(s(_0)) :- tp(_0), not tn(f(f(_0)))."));
    EXPECT_EQ(check("#maxint = 3. tp(0). tp(s(X)) :- tp(X), f(f(X)) != Y, #int(Y)."),
              refused(FUNCTIONS, "tp(s(_0)) :- tp(_0), !=(f(f(_0)),_1), #int(_1)."));
}

TEST_F(Termination, NestingLimitTurnsStageOneOff) {
    FUNCTION_TERM::MaxNesting = 3;
    EXPECT_EQ(check("tp(0). tp(s(X)) :- tp(X)."), "");
    FUNCTION_TERM::MaxNesting = 0;
}

TEST_F(Termination, DisjunctiveHeadPositionJudgedByItsRecordedVariables) {
    // Position 0 of tp is judged by Y alone (recorded inside f), so X cannot make it grow.
    EXPECT_EQ(check("tq(a). tp(X) v tp(f(Y)) :- tq(Y), tp(X)."), "");
}

TEST_F(Termination, Integers) {
    EXPECT_EQ(check("tn(0). tn(Y) :- tn(X), Y = X + 1."),
              refused(INTEGERS, "tn(_0) :- tn(_1), +(_1,1,_0)."));
    EXPECT_EQ(check("tn(0). tb(1). tn(Y) :- tn(X), tb(X), Y = X + 1."), "");
    EXPECT_EQ(check("tn(0). tn(Y) :- tn(X), Y = 1 + 2."), "");
    EXPECT_EQ(check("tn(5). tn(Y) :- tn(X), #prec(X, Y)."), "");
    EXPECT_EQ(check("tn(5). tn(Y) :- tn(X), Y = X - 1."), "");
    EXPECT_EQ(check("tn(0). tn(Y) :- tn(X), #succ(X, Y)."),
              refused(INTEGERS, "tn(_0) :- tn(_1), #succ(_1,_0)."));
    EXPECT_EQ(check("#maxint = 100. tn(0). tn(Y) :- tn(X), Y = X + 1."), "");
}

} // namespace
