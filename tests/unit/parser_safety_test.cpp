// Safety of rules, bodies and weights. Rules are checked after equality propagation; queries
// show the body check on its own.
#include "parser/safety.h"
#include "support/parser_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

class Safety : public ParserTest {};

TEST_F(Safety, Table) {
    struct {
        const char *program;
        bool safe;
    } cases[] = {
        {"p(X) :- q(X).", true},
        {"p(X) :- not q(X).", false},
        {"p(X).", false},
        {"p(f(a)).", true},
        {"p(Y) :- q(X), Y = X + 1.", true},
        {"p(Y) :- q(X), X = Y + 1.", false},
        {"p(X) :- q(Y), X < Y.", false},
        {"p(X) :- q(Y), X = Y.", false},
        {"p(X) :- q(Y), X = 3.", true}, // propagation makes it p(3) :- q(Y), 3 = 3.
        {"q(Y), X = 3?", false},        // ...which a query does not get
        {"p(X) :- q(Y), #succ(Y, X).", true},
        {"p(X) :- q(Y), #succ(X, Y).", false},
        {"q(X), not r2(X, Y)?", false},
        {"q(X), not r(X)?", true},
        {"not ns?", true},
        {"Z = Y * 2, Y = X + 1, q(X)?", true},
        {"Z = Y * 2, Y = X + 1?", false},
        {"p(X) :- q(Y), X = #count{Z : r(Z)}.", true},
        {":- q(Y), Y < #count{Z : r(Z)}.", true},
        {":- Y < #count{Z : r(Z)}.", false},
        {"p(f(g(X), Y)) :- q(X).", false},
        {"p(f(X)) :- q(g(X)).", true},
        {"p(f(X)) :- q(g(h(X))).", true},
        {"p(X) :- q(X), r(f(Y)), Y > X.", true},
        {":~ q(X). [W:1]", false},
        {":~ q(W). [W:1]", true},
        {":~ q(L). [1:L]", true},
        // A negated builtin binds nothing and needs every argument, its output included.
        {"p(X) :- q(X), not Z = X + 1.", false},
        {"p(X) :- q(X), r(Z), not Z = X + 1.", true},
        {"p(X) :- q(X), not #succ(X, Y).", false},
        {"q(X), not #int(Y)?", false},
        {"q(X), not #int(X)?", true},
    };
    MaxInteger = 10;
    for (const auto &c : cases) {
        clearProgram();
        MaxInteger = 10;
        std::string err = parse(c.program);
        EXPECT_EQ(err.find("not safe") == std::string::npos, c.safe) << c.program << "\n" << err;
    }
}

TEST_F(Safety, HeadVariablesInsideFunctionTermsOfRules) {
    parse("ph(f(X), g(h(Y))) :- q(X), r(Y).");
    ASSERT_EQ(IDB.size(), 1u);
    EXPECT_TRUE(isSafe(IDB[0]));
    EXPECT_TRUE(isSafe(*IDB[0].body));
    // The body without r(Y) leaves Y unsaved.
    RULE copy = IDB[0];
    copy.body->erase(1);
    EXPECT_FALSE(isSafe(copy));
    EXPECT_TRUE(isSafe(*copy.body));
}

} // namespace
