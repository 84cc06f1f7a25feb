// Every message the reader gives for bad input, with its exact text and line, and whether it
// counts as an error.
#include "support/parser_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

// One reader input with the exact text expected on stderr.
struct MESSAGE_CASE {
    const char *program;
    const char *stderrText;
    bool counted; // false: a warning, the input is accepted
};

class Messages : public ParserTest {
protected:
    // Resets first so that no earlier case leaks into this one. The three expectations tie the
    // exact message text to the outcome: a warning must leave ok true and parser_errors at zero,
    // and an error must do the opposite.
    void check(const MESSAGE_CASE &c) {
        clearProgram();
        EXPECT_EQ(parse(c.program), c.stderrText) << c.program;
        EXPECT_EQ(ok, !c.counted) << c.program;
        EXPECT_EQ(parser_errors > 0, c.counted) << c.program;
    }
};

// A rule, constraint, weak constraint or query over n distinct variables.
std::string variables(int n) {
    // For example, variables(3) gives "V0,V1,V2".
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? ",V" : "V") + std::to_string(i);
    return s;
}

TEST_F(Messages, LineFormat) {
    // The line of the statement's own ".", not of a later token.
    check({"a.\np(X) :- not q(X).\n\n\nb.\n", "line 2: Rule is not safe.\n", true});
    // parser_file is set after each clearProgram, since the reset clears it again, as the later
    // case without a file name shows.
    clearProgram();
    parser_file = "e.lp";
    EXPECT_EQ(parse("\n:- not q(X).\n"), "e.lp: line 2: Constraint is not safe.\n");
    clearProgram();
    parser_file = "e.lp";
    OptionVerbosity = 1;
    WhoAmI = "kx";
    // With verbosity 1 and a name set, the prefix becomes "name (file: line N):", and without a
    // file it becomes "name (line N):".
    EXPECT_EQ(parse("p(X)."), "kx (e.lp: line 1): Rule is not safe.\n");
    clearProgram(); // the reader's state, its name included, is back at the start
    OptionVerbosity = 1;
    WhoAmI = "kx";
    EXPECT_EQ(parse("p(X)."), "kx (line 1): Rule is not safe.\n");
    clearProgram();
    ParserStateInternal = true;
    // Internal invocation replaces the line prefix entirely.
    EXPECT_EQ(parse("p(X)."), "Internal parser invocation: Rule is not safe.\n");
    // A message with its own full stop gets a second one.
    check({"a.\n:~ a. [1:0]\n", "line 2: Level must be a positive integer..\n", true});
}

TEST_F(Messages, Scanner) {
    // Each scanner complaint is followed by the parser's own syntax error. Nine digits with
    // leading zeros are accepted where ten digits are refused.
    MESSAGE_CASE cases[] = {
        {"a :- b & c.", "line 1: syntax error (&).\nline 1: syntax error.\n", true},
        {"p(1234567890).",
         "line 1: numeric constant 1234567890 is too long.\nline 1: syntax error.\n", true},
        {"p($x).", "line 1: identifier starts with '$'.\nline 1: syntax error.\n", true},
        {"p(\"abc).", "line 1: syntax error (\").\nline 1: syntax error.\n", true},
        {"p(000000001).", "", false},
    };
    for (const auto &c : cases)
        check(c);
}

TEST_F(Messages, Terms) {
    MESSAGE_CASE cases[] = {
        {"p(-1).", "line 1: Cannot use true negation for terms.\n", true},
        {"p(~a).", "line 1: Cannot use true negation for terms.\n", true},
        {"p(F(1)).", "line 1: Functional terms must begin with a lowercase letter.\n", true},
        {"p(#maxint).", "line 1: #maxint used but no upper integer bound (option -N) given.\n",
         true},
        {"#maxint=10.\np(11).", "line 2: number outside of given integer range.\n", true},
        {"p(X) :- #int(X).", "line 1: arithmetics is only supported if #maxint has been set.\n",
         true},
        {"p(X) :- q(X), #maxint = X + 1.",
         "line 1: #maxint used but no upper integer bound (option -N) given.\n", true},
    };
    for (const auto &c : cases)
        check(c);
}

TEST_F(Messages, Statements) {
    // 61 distinct variables exceed the limit for every statement kind.
    std::string rule61 = "big(" + variables(61) + ") :- big(" + variables(61) + ").";
    // Each "_" counts as a variable of its own: 61 of them are refused although none is named.
    std::string anonymous61 = "a :- big(_";
    for (int i = 1; i < 61; ++i)
        anonymous61 += ",_";
    anonymous61 += ").";
    std::string constraint61 = ":- big(" + variables(61) + ").";
    std::string weak61 = ":~ big(" + variables(61) + ").";
    std::string query61 = "big(" + variables(61) + ")?";
    // 61 arguments but only 60 variables, since the extra place holds a constant. It is accepted,
    // which shows the limit counts variables, not arguments.
    std::string rule60 = "big(" + variables(60) + ",a) :- big(" + variables(60) + ",b).";
    // The weight cases pin the bounds: 2147483.647 passes, 2147483.648 and 999999999 are too
    // large, and four decimal places only draw a warning.
    MESSAGE_CASE cases[] = {
        {rule61.c_str(), "line 1: Rule contains too many variables.\n", true},
        {anonymous61.c_str(), "line 1: Rule contains too many variables.\n", true},
        {rule60.c_str(), "", false},
        {constraint61.c_str(), "line 1: Constraint contains too many variables.\n", true},
        {weak61.c_str(), "line 1: Weak constraint contains too many variables.\n", true},
        {query61.c_str(), "line 1: Query contains too many variables.\n", true},
        {"p(X).", "line 1: Rule is not safe.\n", true},
        {":- not q(X).", "line 1: Constraint is not safe.\n", true},
        {":~ p(X). [W:1]", "line 1: Weak constraint is not safe.\n", true},
        {"not q(X)?", "line 1: Query is not safe.\n", true},
        {":~ a. [1:1]\n:~ b. [2:]\n",
         "line 2: Weak constraint has different weight-format than others.\n", true},
        {":~ a. [w:1]", "line 1: A weight should be a number or a variable.\n", true},
        {"#const cw = 2. a. :~ a. [cw:1]", "line 1: A weight should be a number or a variable.\n",
         true},
        {":~ a. [1:l]", "line 1: A level should be a number or a variable.\n", true},
        {":~ a. [2147483.648:1]", "line 1: Weight too large.\n", true},
        {":~ a. [999999999:1]", "line 1: Weight too large.\n", true},
        {":~ a. [2147483.647:1]", "", false},
        {":~ a. [1.2345:1]", "line 1: Number has more precision than supported. Truncated.\n",
         false},
        // Names of constants are unique to each case: "already used" looks at every name
        // the process ever interned.
        {"#const ca = 3. #const ca = 4.", "line 1: cannot redefine named constant 'ca'.\n", true},
        {"p(cb).\n#const cb = 1.", "line 2: constant term 'cb' already used.\n", true},
        {"#const cc = cd. #const cd = 1.", "line 1: constant term 'cd' already used.\n", true},
        {"#const K = 1.", "line 1: a constant name cannot start with a capital letter.\n", true},
        {"#const \"k\" = 1.", "line 1: a constant name cannot be a quoted string.\n", true},
        {"#const k = X.", "line 1: a variable cannot be assigned to a named constant.\n", true},
        {"p(11).\n#maxint=10.",
         "line 2: #maxint must not be less than the maximum integer (11) occurring in input.\n",
         true},
        {"#maxint=X.", "line 1: syntax error in #maxint statement.\n", true},
        {"#maxint=5. #maxint=5.", "line 1: Cannot redefine #maxint. Ignoring this definition.\n",
         false},
        // The number of a second definition is checked against the first like any number.
        {"#maxint=5. #maxint=6.",
         "line 1: number outside of given integer range.\n"
         "line 1: Cannot redefine #maxint. Ignoring this definition.\n",
         true},
        {"q(a..3).", "line 1: integer range boundaries must be numeric constants.\n", true},
        {"o2 : o1 { a. }", "line 1: Undefined object identifier.\n", true},
        {"#exists{a} p(X) :- q(X).", "line 1: only variables can be existentially quantified.\n",
         true},
    };
    for (const auto &c : cases)
        check(c);
}

TEST_F(Messages, LongNamesAreEchoedWhole) {
    // The 5001-character name shows no message cuts a name short. The second #const reports
    // "already used" before "cannot redefine".
    std::string name = "c" + std::string(5000, 'x');
    check({("lp(" + name + ").\n#const " + name + " = 1. #const " + name + " = 2.").c_str(),
           ("line 2: constant term '" + name + "' already used.\nline 2: constant term '" + name +
            "' already used.\nline 2: cannot redefine named constant '" + name + "'.\n")
               .c_str(),
           true});
}

// Guard cases: an upper bound below 1, and a guard that is a constant or a functional term, are
// refused. #avg and #any are scanned but unsupported, and variables are checked across aggregates
// and against nesting and cycles.
TEST_F(Messages, Aggregates) {
    MESSAGE_CASE cases[] = {
        {"a :- #count{X : p(X)} < 0.", "line 1: Upper guard should be greater than 0.\n", true},
        {"a :- b < #count{X : p(X)}.", "line 1: A guard should be a number or a variable.\n", true},
        {"a :- #count{X : p(X)} > f(1).", "line 1: A guard should be a number or a variable.\n",
         true},
        {"a :- #avg{X : p(X)} > 1.", "line 1: Unsupported aggregate predicate #avg.\n", true},
        {"a :- #any{X : p(X)} > 1.", "line 1: Unsupported aggregate predicate #any.\n", true},
        {"r(X) :- X = #count{X : p(X)}.",
         "line 1: Terms to be aggregated over must be free variables.\n", true},
        {"a :- #count{3 : p(X)} > 1.",
         "line 1: Terms to be aggregated over must be free variables.\n", true},
        {"a :- #count{X : p(X)} > 1, #sum{X : q(X)} > 1.",
         "line 1: Variables to be aggregated over can not be used in a different aggregate "
         "atom.\n",
         true},
        {"a :- #count{X : p(X), not q(Y)} > 1.",
         "line 1: Aggregate conjunction is not safe.\nline 1: Rule is not safe.\n", true},
        {"a :- Z = #count{X : p(X), not u(X, W)}, W = #sum{V : q(V), not t(V, Z)}.",
         "line 1: Cyclic dependency among aggregates.\n", true},
        {"a :- #count{X : p(X), #count{Y : q(Y)} > 1} > 1.",
         "line 1: Aggregates cannot be nested.\n", true},
        {"#count{X : p(X)} > 1?", "line 1: Aggregates are not allowed in queries.\n", true},
    };
    for (const auto &c : cases)
        check(c);
}

TEST_F(Messages, DatabaseStatements) {
    // Each string argument of the database directives must be quoted. A directive that does not
    // start its line is a syntax error at "#".
    MESSAGE_CASE cases[] = {
        {"#import(db, u, \"p\", \"s\", q).\n",
         "line 1: user string must be enclosed by double quotes.\n", true},
        {"#import(db, \"u\", p, \"s\", q).\n",
         "line 1: password string must be enclosed by double quotes.\n", true},
        {"#import(db, \"u\", \"p\", s, q).\n",
         "line 1: select string must be enclosed by double quotes.\n", true},
        {"#import(db, \"u\", \"p\", \"s\", q, types: U_INT).\n",
         "line 1: type definition must be start with keyword 'type'.\n", true},
        {"#export(db, \"u\", \"p\", t, q, c).\n",
         "line 1: delete condition must be enclosed by double quotes.\n", true},
        {"#exportQueryResult(db, \"u\", \"p\", t).\n", "", false},
        {" #import(db, \"u\", \"p\", \"s\", q).\n",
         "line 1: syntax error (#).\nline 1: syntax error.\n", true},
    };
    for (const auto &c : cases)
        check(c);
}

} // namespace
