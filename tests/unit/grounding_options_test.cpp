// One table of programs, each grounded under every ordering and with and without semi-naive
// evaluation: the true atoms and the residual program must not depend on the options. Orders
// change only the order of emission; naive evaluation also emits again, in later iterations,
// the rules it emitted before, so there the residual program is compared as a set.
#include "support/grounding_fixture.h"

#include <set>

using namespace kex;
using namespace kex::test;

namespace {

struct CASE {
    const char *name;
    const char *program; // predicates named "<name>_..." by the %s placeholders below
    bool builtins;       // the written and the size order do not apply to builtins
};

const CASE cases[] = {
    {"linear",
     "e(1,2). e(2,3). e(3,4). e(4,2).\n"
     "t(X,Y) :- e(X,Y). t(X,Z) :- t(X,Y), e(Y,Z).",
     false},
    {"nonlinear",
     "e(1,2). e(2,3). e(3,4). e(4,5). e(5,1).\n"
     "t(X,Y) :- e(X,Y). t(X,Z) :- t(X,Y), t(Y,Z).",
     false},
    {"idbfacts",
     "t(1,2). t(3,4). e(2,3). e(4,1).\n"
     "t(X,Y) :- e(X,Y). t(X,Z) :- t(X,Y), t(Y,Z).",
     false},
    {"undefined",
     "e(1,2). e(2,3). e(3,1). e(3,4).\n"
     "t(X,Y) v u(X,Y) :- e(X,Y).\n"
     "t(X,Z) :- t(X,Y), t(Y,Z).\n"
     ":- t(X,X), u(X,X).",
     false},
    {"negation",
     "d(1). d(2). d(3). e(1,2). e(2,3).\n"
     "a(X) :- d(X), not b(X). b(X) :- d(X), not a(X).\n"
     "r(X,Y) :- e(X,Y), a(X). r(X,Z) :- r(X,Y), e(Y,Z), not b(Z).",
     false},
    {"functions",
     "n(z). n(s(X)) :- n(X), m(X). m(z). m(s(z)).\n"
     "p(f(X,Y)) :- n(X), n(Y). q(X) :- p(f(X,X)).",
     false},
    {"builtins",
     "v(1). v(2). v(3). v(4). e(1,2). e(2,3). e(3,1). e(1,3).\n"
     "tri(X,Y,Z) :- e(X,Y), e(Y,Z), e(Z,X), X < Y, Y < Z.\n"
     "s(X,Z) :- v(X), v(Y), Z = X + Y, Z < 6.\n"
     "w(X) v w2(X) :- v(X), X > 2. :~ w(X). [X:1]",
     true},
};

// The program with every name (a word starting in lower case, keywords aside) made unique to
// the case.
std::string program(const CASE &c) {
    std::string out;
    const std::string prefix = std::string("opt_") + c.name + "_";
    std::string text = c.program;
    auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    for (size_t i = 0; i < text.size();) {
        if (!word(text[i]) || (i > 0 && word(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && word(text[j]))
            ++j;
        std::string w = text.substr(i, j - i);
        bool name = std::islower(static_cast<unsigned char>(w[0])) && w != "v" && w != "not";
        out += (name ? prefix : "") + w;
        i = j;
    }
    return out;
}

struct OPTIONS {
    unsigned reorder;
    bool semiNaive;
};

struct OptionsTest : GroundingTest {
    // (true atoms, residual lines) under the options.
    std::pair<LINES, LINES> run(const CASE &c, OPTIONS o) {
        clearAll();
        settings.reorder = o.reorder;
        settings.semiNaive = o.semiNaive;
        read(program(c));
        EXPECT_TRUE(ground()) << c.name;
        return {trueAtoms(), residual()};
    }
};

} // namespace

TEST_F(OptionsTest, ModelsAndResidualProgramsDoNotDependOnTheOptions) {
    for (const CASE &c : cases) {
        auto [atoms, rules] = run(c, {2, true});
        EXPECT_FALSE(atoms.empty() && rules.empty()) << c.name;
        for (OPTIONS o :
             {OPTIONS{1, true}, OPTIONS{0, true}, OPTIONS{2, false}, OPTIONS{1, false}}) {
            if (c.builtins && o.reorder < 2) continue;
            auto [otherAtoms, otherRules] = run(c, o);
            std::string label = std::string(c.name) + " -OGo" + std::to_string(o.reorder) +
                                (o.semiNaive ? "" : " -OGs-");
            EXPECT_EQ(otherAtoms, atoms) << label;
            if (o.semiNaive) {
                EXPECT_EQ(otherRules, rules) << label;
            } else {
                std::set<std::string> a(rules.begin(), rules.end());
                std::set<std::string> b(otherRules.begin(), otherRules.end());
                EXPECT_EQ(b, a) << label;
            }
        }
    }
}

// Spot checks that the common answer is the right one.
TEST_F(OptionsTest, ClosureIsComplete) {
    auto [atoms, rules] = run(cases[0], {2, true});
    EXPECT_EQ(atoms.size(), 12u) << ::testing::PrintToString(
        atoms); // 1 reaches 3 nodes, 2..4 all 3
    EXPECT_TRUE(rules.empty());
    auto [natoms, nrules] = run(cases[1], {2, true});
    EXPECT_EQ(natoms.size(), 25u); // a cycle through all five nodes
    auto [fatoms, frules] = run(cases[5], {2, true});
    EXPECT_NE(std::find(fatoms.begin(), fatoms.end(),
                        "opt_functions_q(opt_functions_s(opt_functions_z))"),
              fatoms.end());
}
