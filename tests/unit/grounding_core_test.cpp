// The grounder over programs built through the model API.
#include "driver/globals.h"
#include "grounding/grounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace kex;

namespace {

// Variable number n; the rules below use 0, 1 and 2 as X, Y and Z.
TERM V(unsigned n) {
    return TERM::variable(n);
}
TERM N(int v) {
    return TERM::integer(v);
}

ATOM A(const char *p, std::vector<TERM> args, PREDICATE_NAMES::TYPE type) {
    return ATOM(p, std::span<const TERM>(args), type);
}

// Empties the process-wide containers that the grounder reads and fills, so facts, rules and
// results from another test cannot leak in; it is called both at the start and at the end of the
// test.
void clearProgram() {
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    EDB.clear();
    I.positive.clear();
    I.undefined.clear();
    GroundIDB.clear();
    GroundConstraints.clear();
    GroundWConstraints.clear();
    ViolatedWConstraints.clear();
}

// Prints each atom of I.positive and sorts the strings, so the comparison does not depend on the
// order in which the set is walked.
std::vector<std::string> trueAtoms() {
    std::vector<std::string> out;
    I.positive.foreach ([&](const ATOM &a) {
        std::ostringstream s;
        s << a;
        out.push_back(s.str());
    });
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(GroundingCore, TransitiveClosure) {
    clearProgram();
    const auto E = PREDICATE_NAMES::TYPE_EDB, D = PREDICATE_NAMES::TYPE_IDB;
    // A chain of four facts: core_e(1,2), core_e(2,3), core_e(3,4), core_e(4,5).
    for (int i = 1; i < 5; ++i)
        EDB.add(A("core_e", {N(i), N(i + 1)}, E));
    // core_p(X,Y) :- core_e(X,Y).   core_p(X,Z) :- core_e(X,Y), core_p(Y,Z).
    RULE exit(DISJUNCTION({A("core_p", {V(0), V(1)}, D)}), CONJUNCTION());
    exit.body->add(LITERAL(A("core_e", {V(0), V(1)}, E), false));
    RULE rec(DISJUNCTION({A("core_p", {V(0), V(2)}, D)}), CONJUNCTION());
    rec.body->add(LITERAL(A("core_e", {V(0), V(1)}, E), false));
    rec.body->add(LITERAL(A("core_p", {V(1), V(2)}, D), false));
    IDB.push_back(exit);
    IDB.push_back(rec);

    PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    GROUNDING g(graph, false);
    g.init();
    // Starts true, so the check below passes only if Ground writes false into it.
    bool error = true;
    EXPECT_TRUE(g.Ground(error));
    EXPECT_FALSE(error);
    std::vector<std::string> expected;
    // Every pair i < j from 1 to 5, which is 4+3+2+1 = 10 atoms; core_p(1,5), for example, follows
    // the whole chain.
    for (int i = 1; i < 5; ++i)
        for (int j = i + 1; j <= 5; ++j)
            expected.push_back("core_p(" + std::to_string(i) + "," + std::to_string(j) + ")");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(trueAtoms(), expected);
    // The program has no negation or disjunction, so every derived atom is certain and no ground
    // rule is left over.
    EXPECT_TRUE(GroundIDB.empty());
    clearProgram();
}
