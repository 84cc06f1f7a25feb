// The resumption-level program: the cheap test, the generated text, which the reader of a
// child run must always accept, and the level that a child run of kex reads off it.
#include "driver/child.h"
#include "rewrite/resumption.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kex;
using namespace kex::test;

namespace {

class Resumption : public ParserTest {
protected:
    // The program's resumption-level text; the program must read without errors.
    std::string generate(const std::string &program) {
        EXPECT_EQ(parse(program), "") << program;
        EXPECT_TRUE(Query != nullptr) << program;
        if (!Query) return "";
        return resumptionProgram({&IDB}, *Query, ExistentQuantQueryVars.get());
    }
    static size_t linesStarting(const std::string &text, const std::string &prefix) {
        std::istringstream in(text);
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

} // namespace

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
        clearProgram();
        ASSERT_EQ(parse(std::string("cp(1,1). cq(1). cr(1).\n") + row.query), "") << row.query;
        ASSERT_TRUE(Query != nullptr);
        EXPECT_EQ(computeResumptionLevel(*Query, ExistentQuantQueryVars.get()), row.needed)
            << row.query;
    }
}

TEST_F(Resumption, QueryPartListsEachTermOnce) {
    std::string text = generate("lp(1,1). lq(1,a).\n#exists{Z} lp(X,Z), lq(Z,a), lp(X,Z)?");
    // X, Z and the constant a: one line each; one existential variable joins two literals
    // (the repeated literal is the same literal).
    EXPECT_EQ(linesStarting(text, "allUnp_RSMP("), 3u) << text;
    EXPECT_EQ(linesStarting(text, "notAtomic_RSMP :- "), 1u) << text;
    EXPECT_EQ(linesStarting(text, "rsmp_RSMP(X)?"), 1u) << text;
}

TEST_F(Resumption, OneAbstractRulePerHeadAtom) {
    std::string text = generate("up(1). #exists{F} ua(X,F) v ub(F) v uc(Z,b) :- up(X), up(Z).\n"
                                "#exists{F} ua(X,F), ub(F)?");
    std::istringstream in(text.substr(0, text.find("\n\n")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << text;
    std::string body = lines[0].substr(lines[0].find(" :- "));
    body.pop_back(); // the "."
    for (const std::string &line : lines) {
        EXPECT_EQ(line.find(" v "), std::string::npos) << line;
        // The same body for every head atom; the head constant b, which it does not bind,
        // stands for the critical constant in the last rule only.
        EXPECT_EQ(line.substr(line.find(" :- "), body.size()), body) << line;
        EXPECT_EQ(line.find("const_RSMP") != std::string::npos, &line == &lines.back()) << line;
    }
}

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
        clearProgram();
        std::string text = generate(row.program);
        clearProgram();
        // The child reads the text with a fresh predicate table: any message of its reader
        // would show on standard error, and the level would be missing.
        testing::internal::CaptureStderr();
        int level = childResumptionLevel(KEX_BINARY, text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.name << "\n" << text;
        EXPECT_EQ(level, row.level) << row.name << "\n" << text;
    }
}
