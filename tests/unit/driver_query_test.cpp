// The strong-negation constraints and the query handling.
#include "driver/query.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace kex;
using namespace kex::test;

namespace {

// Deriving from DriverTest resets the driver state around each test.
class QueryHandling : public DriverTest {
protected:
    // Replaces any earlier query; the old conjunction is released by the unique_ptr.
    void setQuery(std::vector<LITERAL> literals) {
        Query = std::make_unique<CONJUNCTION>(conjunction(std::move(literals)));
    }
    // HandleQuery's result, the constraints it added (one per line), and its stderr.
    bool handle(unsigned &counter, std::string &err) {
        // Capturing starts before the call, so messages printed by HandleQuery land in err and not
        // in the test output. counter is passed through, and HandleQuery adds one for each
        // constraint it creates.
        testing::internal::CaptureStderr();
        bool ok = HandleQuery(counter);
        err = testing::internal::GetCapturedStderr();
        return ok;
    }
};

} // namespace

// The query is "not hq_b, hq_a". Brave and plain give one constraint per literal, each forbidding
// that literal's opposite. Cautious gives a single constraint forbidding the whole query.
TEST_F(QueryHandling, GroundQueryBecomesConstraintsByMode) {
    struct ROW {
        FRONTEND mode;
        const char *constraints;
        unsigned count;
    } rows[] = {
        {FRONTEND_BRAVE, ":- not hq_a.\n:- hq_b.\n", 2},
        {FRONTEND_CAUTIOUS, ":- hq_a, not hq_b.\n", 1},
        {FRONTEND_PLAIN, ":- not hq_a.\n:- hq_b.\n", 2},
    };
    for (const ROW &row : rows) {
        resetDriverState();
        OptionFrontend = row.mode;
        setQuery({neg(atom("hq_b")), pos(atom("hq_a"))});
        unsigned counter = 0;
        std::string err;
        EXPECT_TRUE(handle(counter, err));
        EXPECT_EQ(err, "");
        EXPECT_EQ(lines(Constraints), row.constraints) << row.mode;
        EXPECT_EQ(counter, row.count);
        for (const CONSTRAINT &c : Constraints)
            EXPECT_TRUE(c.internal);
        // A ground query adds no rule.
        EXPECT_TRUE(IDB.empty());
        EXPECT_TRUE(IsQueryGround && IsQueryBoolean);
    }
}

TEST_F(QueryHandling, BraveQueryWithVariables) {
    OptionFrontend = FRONTEND_BRAVE;
    setQuery({pos(atom("hq_q", {v(0)})), pos(atom("hq_r", {c("hq_k")}))});
    unsigned counter = 0;
    std::string err;
    EXPECT_TRUE(handle(counter, err));
    // The ground literal becomes a constraint on its own, counted once, and it also stays in the
    // #query rule body.
    EXPECT_EQ(lines(Constraints), ":- not hq_r(hq_k).\n");
    EXPECT_EQ(counter, 1u);
    // Variable 0 is the only answer column, so #query has arity 1.
    EXPECT_EQ(lines(IDB), "#query(_0) :- hq_q(_0), hq_r(hq_k).\n");
    EXPECT_FALSE(IsQueryGround);
    EXPECT_FALSE(IsQueryBoolean);
}

// Every variable number up to the largest is an answer column, the anonymous ones included.
TEST_F(QueryHandling, AnonymousVariablesAreAnswerColumns) {
    // Runs in its own process because #query gets arity 3 here, while other tests give it arity 1.
    EXPECT_IN_CHILD([] {
        OptionFrontend = FRONTEND_CAUTIOUS;
        // Only variable 2 occurs, yet the head lists _0, _1 and _2.
        Query = std::make_unique<CONJUNCTION>(conjunction({pos(atom("hq_w", {c("hq_k"), v(2)}))}));
        unsigned counter = 0;
        bool ok = HandleQuery(counter);
        std::cerr << lines(IDB);
        return ok && lines(IDB) == "#query(_0,_1,_2) :- hq_w(hq_k,_2).\n";
    }());
}

TEST_F(QueryHandling, CautiousQueryWithVariablesAddsOnlyTheRule) {
    OptionFrontend = FRONTEND_CAUTIOUS;
    // Variables inside function terms count too: p(f(X)) has variable 0.
    TERM f = FUNCTION_TERM::make("hq_f", std::vector<TERM>{v(0)});
    // Unlike brave mode, the ground literal hq_s makes no constraint here and stays only in the
    // rule body.
    setQuery({pos(atom("hq_p", {f})), pos(atom("hq_s"))});
    unsigned counter = 0;
    std::string err;
    EXPECT_TRUE(handle(counter, err));
    EXPECT_TRUE(Constraints.empty());
    EXPECT_EQ(counter, 0u);
    EXPECT_EQ(lines(IDB), "#query(_0) :- hq_p(hq_f(_0)), hq_s.\n");
}

TEST_F(QueryHandling, ExistentialVariablesAreLeftOut) {
    OptionFrontend = FRONTEND_BRAVE;
    setQuery({pos(atom("hq_e", {v(0), v(1), v(2)}))});
    // Variables 0 and 2 are listed as existential, so only variable 1 is kept as an answer column,
    // while the body keeps all three.
    ExistentQuantQueryVars = std::make_unique<std::vector<TERM>>(std::vector<TERM>{v(0), v(2)});
    unsigned counter = 0;
    std::string err;
    EXPECT_TRUE(handle(counter, err));
    EXPECT_EQ(lines(IDB), "#query(_1) :- hq_e(_0,_1,_2).\n");
    EXPECT_FALSE(IsQueryBoolean);
}

// Every variable existential: the verdict depends on the "#query" atom, which a constraint
// ties to the existence of an answer set. Run apart, since it gives "#query" no arguments.
TEST_F(QueryHandling, AllExistentialQueryIsConstrained) {
    // Each mode runs in a separate child, so the process-wide state starts fresh for each one.
    auto check = [](FRONTEND mode, const char *constraint) {
        OptionFrontend = mode;
        Query = std::make_unique<CONJUNCTION>(conjunction({pos(atom("hq_x", {v(0)}))}));
        ExistentQuantQueryVars = std::make_unique<std::vector<TERM>>(std::vector<TERM>{v(0)});
        unsigned counter = 0;
        bool ok = HandleQuery(counter);
        std::cerr << lines(IDB) << lines(Constraints);
        return ok && IsQueryBoolean && !IsQueryGround && counter == 1 &&
               lines(IDB) == "#query :- hq_x(_0).\n" && lines(Constraints) == constraint &&
               Constraints[0].internal;
    };
    // Brave mode requires #query to hold, cautious mode forbids it, and each adds one internal
    // constraint.
    EXPECT_IN_CHILD(check(FRONTEND_BRAVE, ":- not #query.\n"));
    EXPECT_IN_CHILD(check(FRONTEND_CAUTIOUS, ":- #query.\n"));
}

TEST_F(QueryHandling, ModesThatCannotAnswer) {
    unsigned counter = 0;
    std::string err;
    OptionFrontend = FRONTEND_BRAVE;
    // No query under brave mode fails with a message. Plain mode accepts the missing query without
    // printing anything.
    EXPECT_FALSE(handle(counter, err));
    EXPECT_EQ(err, "No query supplied. Cannot continue.\n");
    OptionFrontend = FRONTEND_PLAIN;
    EXPECT_TRUE(handle(counter, err)); // no query, plain reasoning: nothing to do
    EXPECT_EQ(err, "");

    setQuery({pos(atom("hq_n", {v(0)}))});
    // A non-ground query in plain mode fails and leaves IDB and Constraints untouched.
    EXPECT_FALSE(handle(counter, err));
    EXPECT_EQ(err, "Non-ground queries are only supported with brave and cautious reasoning.\n");
    EXPECT_TRUE(IDB.empty() && Constraints.empty());
}

TEST_F(QueryHandling, StrongNegationConstraints) {
    ATOM positive = atom("sn_p", {c("sn_a")}, PREDICATE_NAMES::TYPE_EDB);
    ATOM negative = atom("-sn_p", {c("sn_a")}, PREDICATE_NAMES::TYPE_EDB);
    // The argument is the index of the negated predicate. Its positive twin exists with arity 1,
    // so the constraint gets one variable per argument and is therefore not ground.
    EXPECT_TRUE(createConstraint(negative.getIndex()));
    EXPECT_EQ(lines(Constraints), ":- sn_p(_0), -sn_p(_0).\n");
    EXPECT_TRUE(Constraints[0].internal);
    EXPECT_FALSE(IsConstraintsGround);
    (void)positive;

    // Propositional: the constraint is ground.
    resetDriverState();
    // Arity 0 gives a constraint without variables, so IsConstraintsGround is set.
    atom("sn_a", {}, PREDICATE_NAMES::TYPE_IDB);
    EXPECT_TRUE(createConstraint(atom("-sn_a", {}, PREDICATE_NAMES::TYPE_EDB).getIndex()));
    EXPECT_EQ(lines(Constraints), ":- sn_a, -sn_a.\n");
    EXPECT_TRUE(IsConstraintsGround);

    // Only -q is used: no constraint, but it has variables.
    resetDriverState();
    EXPECT_TRUE(createConstraint(atom("-sn_q", {c("sn_a")}, PREDICATE_NAMES::TYPE_IDB).getIndex()));
    EXPECT_TRUE(Constraints.empty());
    EXPECT_FALSE(IsConstraintsGround);

    // A twin that occurs only in bodies gives no constraint either.
    resetDriverState();
    // Interned with the default kind, matching the comment that this twin occurs only in bodies.
    atom("sn_r", {c("sn_a")});
    EXPECT_TRUE(createConstraint(atom("-sn_r", {c("sn_a")}, PREDICATE_NAMES::TYPE_EDB).getIndex()));
    EXPECT_TRUE(Constraints.empty());
}

TEST_F(QueryHandling, StrongNegationArityClash) {
    atom("sn_c", {c("sn_a")}, PREDICATE_NAMES::TYPE_EDB);
    ATOM negative = atom("-sn_c", {c("sn_a"), c("sn_b")}, PREDICATE_NAMES::TYPE_EDB);
    testing::internal::CaptureStderr();
    // Mismatched arities make createConstraint return false and print both arities, positive
    // first, and no constraint is added.
    EXPECT_FALSE(createConstraint(negative.getIndex()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sn_c and -sn_c seen with different arities (1 and 2, respectively).\n");
    EXPECT_TRUE(Constraints.empty());
}
