// Weak constraints with their weights and levels, the query, "#maxint" and the integer bound.
#include "support/parser_fixture.h"

using namespace kex;
using namespace kex::test;

namespace {

class Statements : public ParserTest {};

using TEXTS = std::vector<std::string>;

// Weight and level of each weak constraint, as "weight:level" with the weight in thousandths.
TEXTS weights() {
    TEXTS out;
    for (const WEAKCONSTRAINT &w : WConstraints)
        out.push_back(show(w.weight) + ":" + show(w.level));
    return out;
}

TEST_F(Statements, WeightsInThousandths) {
    EXPECT_EQ(parse(":~ a. [2.5:1]\n:~ b. [0.05:2]\n:~ c. [2.05:3]\n:~ d. [7:1]\n:~ e. [1.000:1]"),
              "");
    EXPECT_EQ(weights(), (TEXTS{"2500:1", "50:2", "2050:3", "7000:1", "1000:1"}));
    clearProgram();
    EXPECT_EQ(parse(":~ a. [1.2345:1]\n:~ b. [0.0001:1]\n"),
              "line 1: Number has more precision than supported. Truncated.\n"
              "line 2: Number has more precision than supported. Truncated.\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(weights(), (TEXTS{"1234:1", "0:1"}));
}

TEST_F(Statements, WeightFormats) {
    struct {
        const char *program;
        TEXTS stored;
    } cases[] = {
        {":~ a. :~ b.", {"1000:1", "1000:1"}},
        {":~ a. [:2] :~ b. [:3]", {"1000:2", "1000:3"}},
        {":~ a. [4:] :~ b. [5:]", {"4000:1", "5000:1"}},
        {":~ pw(X, W, L). [W:L]", {"_1:_2"}},
    };
    for (const auto &c : cases) {
        clearProgram();
        EXPECT_EQ(parse(c.program), "") << c.program;
        EXPECT_EQ(weights(), c.stored) << c.program;
    }
    EXPECT_FALSE(IsWConstraintsGround);
}

TEST_F(Statements, WeightFormatLastsForTheRun) {
    EXPECT_EQ(parse(":~ a. [2.5:1]"), "");
    EXPECT_EQ(parse(":~ b. [3:]"),
              "line 1: Weak constraint has different weight-format than others.\n");
    EXPECT_EQ(parse(":~ c. [1:2]"), "");
    EXPECT_EQ(weights(), (TEXTS{"2500:1", "1000:2"}));
}

TEST_F(Statements, EqualitiesReachWeightAndLevel) {
    // Left unreplaced, W would no longer be bound by the body: the weak constraint would be
    // refused as unsafe. A weight variable counts whole units, so 3 is 3000 thousandths.
    EXPECT_EQ(parse(":~ pw(X, W, L), W = 3, L = 2. [W:L]"), "");
    ASSERT_EQ(WConstraints.size(), 1u);
    EXPECT_EQ(show(WConstraints[0]), ":~ pw(_0,3,2), ==(3,3), ==(2,2). [3:2]");
    EXPECT_EQ(weights(), (TEXTS{"3000:2"}));
    clearProgram();
    EXPECT_EQ(parse(":~ pw(X, W, L), W = 2147484. [W:1]"), "line 1: Weight too large.\n");
    EXPECT_TRUE(WConstraints.empty());
}

TEST_F(Statements, QueryReplacesQuery) {
    EXPECT_EQ(parse("a. b. a? b?"), "");
    EXPECT_EQ(out, "Query b replaces a.\n");
    ASSERT_TRUE(Query);
    EXPECT_EQ(show(*Query), "b");
    clearProgram();
    EXPECT_EQ(parse("pq(X), X < 3, not rq(X)?\n1 < Y, pq(Y)?"), "");
    EXPECT_EQ(out, "Query <(1,_0), pq(_0) replaces pq(_0), <(_0,3), not rq(_0).\n");
}

TEST_F(Statements, QueryExistentialVariables) {
    EXPECT_EQ(parse("#exists{Y} pq(X), pq(Y)?"), "");
    ASSERT_TRUE(ExistentQuantQueryVars);
    EXPECT_EQ(printed(*ExistentQuantQueryVars), (TEXTS{"_0"}));
    EXPECT_EQ(show(*Query), "pq(_1), pq(_0)");
    EXPECT_EQ(parse("pq(Z)?"), "");
    EXPECT_EQ(ExistentQuantQueryVars, nullptr);
}

TEST_F(Statements, UnsafeQueryIsStoredAnyway) {
    EXPECT_EQ(parse("not pq(X)?"), "line 1: Query is not safe.\n");
    ASSERT_TRUE(Query);
    EXPECT_EQ(show(*Query), "not pq(_0)");
}

TEST_F(Statements, IntegerBound) {
    EXPECT_EQ(parse("#maxint = 7. pm(#maxint). pm(X) :- #int(X)."), "");
    EXPECT_EQ(MaxInteger, 7);
    EXPECT_EQ(atoms(I.positive), (std::set<std::string>{"pm(7)"}));
    // A bound given on the command line wins over "#maxint".
    clearProgram();
    MaxInteger = 5;
    EXPECT_EQ(parse("#maxint=5. a."),
              "line 1: Cannot redefine #maxint. Ignoring this definition.\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(MaxInteger, 5);
    // "#maxint" without a bound: reported, and the bound becomes 0.
    clearProgram();
    EXPECT_EQ(parse("pm(#maxint).\npm(1)."),
              "line 1: #maxint used but no upper integer bound (option -N) given.\n"
              "line 2: number outside of given integer range.\n");
    EXPECT_EQ(MaxInteger, 0);
    // The largest integer read so far.
    clearProgram();
    parse("pm(12). pm(3). :~ a. [99:1]");
    EXPECT_EQ(MaxIntegerSeen, 12);
}

TEST_F(Statements, NamedConstantInTheBound) {
    EXPECT_EQ(parse("#const nmax = 4. #maxint = nmax."), "");
    EXPECT_EQ(MaxInteger, 4);
}

} // namespace
