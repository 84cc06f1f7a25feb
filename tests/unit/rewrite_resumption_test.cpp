// The resumption-level program: the cheap test, the generated text, which the reader of a
// child run must always accept, and the level that a child run of kex reads off it.
#include "driver/child.h"
#include "rewrite/level_bound.h"
#include "rewrite/resumption.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kex;
using namespace kex::test;

namespace {

// A parser fixture with two helpers: one turns a parsed program and its query into
// resumption-level text, and one counts the lines of that text that begin with a given prefix.
class Resumption : public ParserTest {
protected:
    // The program's resumption-level text; the program must read without errors.
    std::string generate(const std::string &program) {
        // An empty string from parse means no errors. EXPECT rather than ASSERT lets the helper
        // still return a value; a missing query gives "", so the caller's checks fail on that row
        // instead of dereferencing null.
        EXPECT_EQ(parse(program), "") << program;
        EXPECT_TRUE(Query != nullptr) << program;
        if (!Query) return "";
        // The rule sets go in as a list of pointers, here only the parsed IDB, together with the
        // query and its existential variables.
        return resumptionProgram({&IDB}, *Query, ExistentQuantQueryVars.get());
    }
    // Counts whole lines whose start matches prefix. rfind(prefix, 0) can only match at position
    // 0, so it is a starts-with test; for the text "a(1)\nba(1)\na(2)" and the prefix "a(" the
    // count is 2.
    static size_t linesStarting(const std::string &text, const std::string &prefix) {
        std::istringstream in(text);
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

} // namespace

// Each row pairs a query with the level computeResumptionLevel must give. A variable used twice
// inside one literal gives 0, one that joins two literals gives 1, a listed but unused variable
// also gives 1 in its row, and a builtin counts as a literal.
TEST_F(Resumption, CheapTest) {
    struct ROW {
        const char *query;
        int needed;
    };
    const ROW rows[] = {
        {"cp(X,X), cq(X)?", 0},                     // no existential variable
        {"#exists{F} cp(X,F), cq(X)?", 0},          // in one literal only
        {"#exists{F} cp(F,F), cq(X)?", 0},          // twice, but in one literal
        {"#exists{F} cp(X,F), cq(F)?", 1},          // joins two literals
        {"#exists{F,G} cp(X,F), cq(X)?", 1},        // G is listed and used nowhere
        {"#exists{F,G} cp(G,F), cq(F), cr(G)?", 2}, // both join
        {"#exists{F} cp(X,F), X != F?", 1},         // a builtin counts as written
    };
    for (const ROW &row : rows) {
        // Clears the previous row's program so that predicates and the query do not carry over
        // from one row to the next.
        clearProgram();
        // The facts make cp, cq and cr known before the query names them; ASSERT ends the test at
        // the first row that fails to parse.
        ASSERT_EQ(parse(std::string("cp(1,1). cq(1). cr(1).\n") + row.query), "") << row.query;
        ASSERT_TRUE(Query != nullptr);
        EXPECT_EQ(computeResumptionLevel(*Query, ExistentQuantQueryVars.get()), row.needed)
            << row.query;
    }
}

// The repeated literal lp(X,Z) must not add lines. X, Z and a give three allUnp_RSMP lines, Z
// gives one notAtomic_RSMP rule, and there is a single rsmp_RSMP(X) query.
TEST_F(Resumption, QueryPartListsEachTermOnce) {
    std::string text = generate("lp(1,1). lq(1,a).\n#exists{Z} lp(X,Z), lq(Z,a), lp(X,Z)?");
    // X, Z and the constant a: one line each; one existential variable joins two literals
    // (the repeated literal is the same literal).
    EXPECT_EQ(linesStarting(text, "allUnp_RSMP("), 3u) << text;
    EXPECT_EQ(linesStarting(text, "notAtomic_RSMP :- "), 1u) << text;
    EXPECT_EQ(linesStarting(text, "rsmp_RSMP(X)?"), 1u) << text;
}

// The disjunctive rule with three head atoms must come out as three rules without " v ", one per
// head atom, and all of them with the body of the first one.
TEST_F(Resumption, OneAbstractRulePerHeadAtom) {
    std::string text = generate("up(1). #exists{F} ua(X,F) v ub(F) v uc(Z,b) :- up(X), up(Z).\n"
                                "#exists{F} ua(X,F), ub(F)?");
    // The rules come before the first blank line; if there is none, find returns npos and substr
    // keeps the whole text.
    std::istringstream in(text.substr(0, text.find("\n\n")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // ASSERT, because the loop below reads lines[0] and lines.back().
    ASSERT_EQ(lines.size(), 3u) << text;
    // The body runs from " :- " through the final ".", which the next line drops so that each
    // line's body can be compared by its prefix of that length.
    std::string body = lines[0].substr(lines[0].find(" :- "));
    body.pop_back(); // the "."
    for (const std::string &line : lines) {
        EXPECT_EQ(line.find(" v "), std::string::npos) << line;
        // The same body for every head atom; the head constant b, which it does not bind,
        // stands for the critical constant in the last rule only.
        EXPECT_EQ(line.substr(line.find(" :- "), body.size()), body) << line;
        // The address of the line tells whether it is the last one; only there, for uc(Z,b), may
        // const_RSMP occur.
        EXPECT_EQ(line.find("const_RSMP") != std::string::npos, &line == &lines.back()) << line;
    }
}

// Each program's generated text is handed to a child run of KEX_BINARY, and the level that run
// reports must equal the row's level.
TEST_F(Resumption, GeneratedTextsParseAndGiveTheLevel) {
    struct ROW {
        const char *name;
        const char *program;
        int level;
    };
    // Each program makes a null at level 0 that the query needs in two literals.
    const ROW rows[] = {
        {"builtin",
         "person(a). #exists{F} father(X,F) :- person(X).\n"
         "person(F) :- father(X,F), X != F.\n#exists{F} father(X,F), person(F)?",
         1},
        {"aggregate",
         "p(1). #exists{F} f(X,F) :- p(X), #count{Y : p(Y)} > 0.\n"
         "p(F) :- f(X,F).\n#exists{F} f(X,F), p(F)?",
         1},
        {"strong negation",
         "person(a). -person(z). #exists{F} father(X,F) :- person(X).\n"
         "person(F) :- father(X,F), not -person(F).\n"
         "#exists{F} father(X,F), person(F)?",
         1},
        {"head constant",
         "p(1). #exists{F} f(X,F) :- p(X). g(a,F) :- f(X,F).\n"
         "#exists{F} f(X,F), g(a,F)?",
         1},
        {"body-less rule",
         "s(g(1)) v t(1). p(X) :- t(X). p(X) :- s(X).\n"
         "#exists{F} f(X,F) :- p(X). h(F) :- f(X,F).\n"
         "#exists{F} f(X,F), h(F)?",
         1},
        {"body function term",
         "p(g(1)). #exists{F} f(X,F) :- p(g(X)). h(F) :- f(X,F).\n"
         "#exists{F} f(X,F), h(F)?",
         1},
        {"user all_RSMP",
         "all_RSMP(1). #exists{F} f(X,F) :- all_RSMP(X).\n"
         "all_RSMP(F) :- f(X,F).\n#exists{F} f(X,F), all_RSMP(F)?",
         1},
        {"two nulls deep",
         "p(1). #exists{F} f(X,F) :- p(X). #exists{G} g(F,G) :- f(X,F).\n"
         "h(G) :- g(F,G).\n#exists{F,G} f(X,F), g(F,G), h(G)?",
         2},
        {"disjunctive head",
         "person(a). #exists{F} father(X,F) v mother(X,F) :- person(X).\n"
         "person(F) :- father(X,F). person(F) :- mother(X,F).\n"
         "#exists{F,G} father(X,F), mother(F,G)?",
         2},
        {"disjunction with a shared variable",
         "p(1). #exists{F} f(X,F) v g(Y,F) :- p(X), p(Y). h(F) :- g(Y,F).\n"
         "#exists{F} f(X,F), h(F)?",
         0},
        {"joined through a negated literal",
         "na(a). #exists{F} nf(X,F) :- na(X). na(F) :- nf(X,F). ng(X) :- nf(X,F).\n"
         "#exists{F} nf(X,F), not ng(F)?",
         1},
        {"joined through a builtin",
         "ba(a). #exists{F} bf(X,F) :- ba(X).\n#exists{F} bf(X,F), F != X?", 1},
        {"negated literal over no null",
         "ea(a). ee(a). #exists{F} ef(X,F) :- ea(X). ea(F) :- ef(X,F).\n"
         "#exists{F,G} ef(X,F), ef(F,G), not ee(F)?",
         2},
        {"joined only on answers",
         "p(1). #exists{F} f(X,F) :- p(X). h(X) :- f(X,F).\n"
         "#exists{F} f(X,F), h(X)?",
         0},
    };
    for (const ROW &row : rows) {
        // The first clear gives generate a fresh parse. The second drops that program again, so
        // the state of one row never reaches the next.
        clearProgram();
        std::string text = generate(row.program);
        clearProgram();
        // The child reads the text with a fresh predicate table: any message of its reader
        // would show on standard error, and the level would be missing.
        testing::internal::CaptureStderr();
        // childResumptionLevel returns an optional; a run that reports no level gives nullopt,
        // which never equals the row's level, so the row fails.
        std::optional<int> level = childResumptionLevel(KEX_BINARY, text);
        // Anything the reader writes, even a warning, fails the row, because the captured standard
        // error must be empty.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.name << "\n" << text;
        EXPECT_EQ(level, row.level) << row.name << "\n" << text;
    }
}

// The rules' bound on the level: what the rules behind each query literal join, what negated
// literals and aggregates read, and what can remove answer sets.
TEST_F(Resumption, RulesBoundTheLevel) {
    // Everyone has a father, so everyone is a grandfather.
    const std::string fathers =
        "rblp(a). #exists{F} rblf(X,F) :- rblp(X). rblp(F) :- rblf(X,F).\n"
        "rblg(X) :- rblf(X,F), rblf(F,G). rbls(X) :- rblf(X,F), not rblg(F).\n";
    // Each row gives the level the bound must reach and the flag shown that the bound must report
    // for that program.
    struct ROW {
        const char *name;
        std::string program;
        int level;
        bool shown;
    };
    // In these rows shown is false for the recursive ancestors rule, the count over everyone, and
    // the constraints, weak constraints, strong negation and odd loop over everyone; it is true
    // for the rest.
    const ROW rows[] = {
        {"a literal derived through a join", fathers + "#exists{F} rblf(X,F), rblg(F)?", 2, true},
        {"one literal over a negation", fathers + "rbls(X)?", 2, true},
        {"a negated query literal", fathers + "#exists{F} rblf(X,F), not rblg(F)?", 2, true},
        {"a literal over a negation", fathers + "#exists{F} rblf(X,F), rbls(F)?", 3, true},
        {"two nulls down", fathers + "#exists{F,G} rblf(X,F), rblf(F,G), rbls(G)?", 4, true},
        {"a negated literal over a negation", fathers + "#exists{F} rblf(X,F), not rbls(F)?", 3,
         true},
        {"a null no literal joins", fathers + "#exists{F} rblf(X,F), rblp(X)?", 0, true},
        {"two generations in one atom",
         fathers + "rblgf(X,Z) :- rblf(X,Y), rblf(Y,Z).\n#exists{F} rblgf(X,F), rblp(F)?", 2, true},
        {"arguments in the other order",
         fathers + "rblson(Y,X) :- rblf(X,Y).\n#exists{F} rblson(F,X), rblg(F)?", 2, true},
        {"no existential rule", "rbmp(a,b). rbmq(X) :- rbmp(X,Y), rbmp(Y,X).\nrbmq(X)?", 0, true},
        {"an empty predicate",
         fathers + "rblh(X) :- rblp(X), X != X.\n#exists{F} rblf(X,F), not rblh(F)?", 1, true},
        {"ancestors: deeper with every round",
         fathers + "rbla(X,Y) :- rblf(X,Y). rbla(X,Z) :- rblf(X,Y), rbla(Y,Z).\n#exists{F} "
                   "rbla(X,F), rblp(F)?",
         0, false},
        {"a count over everyone", fathers + "rblc(N) :- N = #count{X : rblp(X)}.\nrblc(N)?", 0,
         false},
        {"a count over one person's nulls",
         fathers + "rblk(X) :- rblp(X), #count{Y : rblf(X,Y)} = 1.\nrblk(X)?", 1, true},
        {"a constraint over everyone",
         fathers + ":- rblf(X,F), not rblg(F).\n#exists{F} rblf(X,F), rblp(F)?", 1, false},
        {"a weak constraint over everyone",
         fathers + ":~ rblf(X,F), rblg(F). [1:1]\n#exists{F} rblf(X,F), rblp(F)?", 1, false},
        {"strong negation of a fact", fathers + "-rblp(z).\n#exists{F} rblf(X,F), rblp(F)?", 1,
         true},
        {"strong negation over everyone",
         fathers + "-rblg(X) :- rblp(X), not rblg(X).\n#exists{F} rblf(X,F), rblp(F)?", 1, false},
        {"an odd loop over everyone",
         fathers + "rblo(X) :- rblp(X), not rblo(X).\n#exists{F} rblf(X,F), rblp(F)?", 1, false},
        {"an even loop over everyone",
         fathers + "rblx(X) :- rblp(X), not rbly(X). rbly(X) :- rblp(X), not rblx(X).\n"
                   "#exists{F} rblf(X,F), rblx(F)?",
         1, true},
        {"a disjunctive existential head",
         "rbdp(a). #exists{F} rbdf(X,F) v rbdm(X,F) :- rbdp(X). rbdp(F) :- rbdf(X,F). rbdp(F) :- "
         "rbdm(X,F).\n"
         "#exists{F,G} rbdf(X,F), rbdm(F,G)?",
         2, true},
        {"layers: a finite chase",
         "rbwa(a). #exists{F} rbwn(X,F) :- rbwa(X). rbwb(F) :- rbwn(X,F). #exists{F} rbwm(X,F) :- "
         "rbwb(X).\n"
         "rbwc(F) :- rbwm(X,F). rbwk(N) :- N = #count{X : rbwc(X)}.\n:- rbwc(X), not rbwb(X), "
         "rbwn(X,Y).\n"
         "rbwk(N)?",
         2, true},
    };
    for (const ROW &row : rows) {
        clearProgram();
        ASSERT_EQ(parse(row.program), "") << row.name;
        ASSERT_TRUE(Query != nullptr) << row.name;
        // Builds the bound's input from the fixture's parsed parts: rules from IDB, facts from EDB
        // and I.positive, and the plain and weak constraints by pointer.
        LEVEL_PROGRAM program;
        program.rules = {&IDB};
        program.facts = {&EDB, &I.positive};
        program.constraints = &Constraints;
        program.weakConstraints = &WConstraints;
        const PREDICATE_NAMES &predicates = ATOM::Predicates();
        // Pairs each strongly negated predicate with its positive one, whose name is the negated
        // name without its first character, so "-rblp" pairs with "rblp". A negated name whose
        // positive form is not in the table adds no pair.
        for (unsigned long n : NegativeAtoms) {
            auto [p, known] = predicates.find(std::string_view(predicates.getName(n)).substr(1));
            if (known) program.complements.emplace_back(p, n);
        }
        // The level and the flag are checked separately, so a row can fail on either one alone.
        LEVEL_BOUND bound = resumptionLevelBound(program, *Query, ExistentQuantQueryVars.get());
        EXPECT_EQ(bound.level, row.level) << row.name;
        EXPECT_EQ(bound.shown, row.shown) << row.name;
    }
}
