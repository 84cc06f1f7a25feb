// The text dump of dependency graphs and the "--depgraph" report.
//
// The node count and the edge-count matrix include every predicate or ground-atom index below
// the graph's last node, also those other tests interned. Each test therefore interns names of
// its own last and builds the expected matrix with the indices before them as all-zero holes.
#include "model/depgraph.h"
#include "model/output.h"
#include "model/program.h"
#include "support/builder.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

// Concatenates n copies of s; n = 0 gives the empty string, so `matrix(0, ...)` yields only the
// given rows.
std::string repeat(const std::string &s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

// The matrix rows of a graph whose own nodes follow `holes` unused numbers; each given row
// lists the counts of those nodes' columns ("0 2 ").
std::string matrix(size_t holes, std::initializer_list<std::string> rows) {
    // The hole rows come first, each `holes + rows.size()` zeros wide, so each given row must list
    // exactly `rows.size()` counts. For example, holes 2 and rows {"0 1 ", "1 0 "} give "0 0 0 0
    // \n0 0 0 0 \n0 0 0 1 \n0 0 1 0 \n".
    std::string out = repeat(repeat("0 ", holes + rows.size()) + "\n", holes);
    for (const std::string &r : rows)
        out += repeat("0 ", holes) + r + "\n";
    return out;
}

template <class G>
std::string dump(const G &g) {
    // Collects what `debug` writes, so a test can compare the whole dump as one string.
    std::ostringstream s;
    g.debug(s);
    return s.str();
}

// The count of predicates interned so far in the process. Read before a test interns its names, it
// is the number of hole indices below them.
size_t predicates() {
    return ATOM::Predicates().size();
}
// The same count for the ground-atom table, the holes of a ground graph.
size_t groundAtoms() {
    return GATOM::table().size();
}

} // namespace

TEST(DepGraphDump, EmptyProgram) {
    // Without DG_STRATIFICATION, the dump carries the isCyclic, isHCF and isStronglyHCF lines even
    // for an empty program.
    DEPGRAPH<ATOM> plain(RULES{}, CONSTRAINTS{}, DG_BY_PREDICATE);
    EXPECT_EQ(dump(plain), "DEPGRAPH: (0 atoms, 0 components)\n"
                           "DEPGRAPH::isCyclic() : false\n"
                           "DEPGRAPH::isHCF() : true\n"
                           "DEPGRAPH::isStronglyHCF() : true\n"
                           "\n"
                           "\n"
                           "\n");
    // With DG_STRATIFICATION those three property lines are absent, here and in the later tests.
    DEPGRAPH<GATOM> stratified(GRULES{}, GCONSTRAINTS{}, DG_STRATIFICATION);
    EXPECT_EQ(dump(stratified), "DEPGRAPH: (0 atoms, 0 components)\n\n\n\n");
}

TEST(DepGraphDump, HolesEdgeCountsRulesAndConstraints) {
    // Read before the first `atom` call, so that dh_p takes index base and the matrix needs
    // exactly base hole rows.
    size_t base = predicates();
    ATOM p = atom("dh_p", {i(1)});
    // dh_hole falls between dh_p and dh_q, so it appears in the matrix as a zero row and column
    // but not in the name line.
    atom("dh_hole"); // a predicate of no rule
    ATOM q = atom("dh_q"), s = atom("dh_s");
    RULES program = {rule({s}), rule({p}, {pos(q)}),
                     rule({atom("dh_p", {v(0)})}, {pos(q), pos(s)})};
    CONSTRAINTS constraints = {constraint({pos(q), neg(s)})};
    // In the expected matrix a row is a body predicate and a column a head. dh_q's row holds 2
    // under dh_p because two rules have dh_q in the body and dh_p in the head, and dh_s's row
    // holds 1. The name line shows dh_p as dh_p(1), the first dh_p atom the rules hold.
    DEPGRAPH<ATOM> g(program, constraints, DG_BY_PREDICATE);
    EXPECT_EQ(dump(g), "DEPGRAPH: (" + std::to_string(base + 4) +
                           " atoms, 3 components)\n"
                           "DEPGRAPH::isCyclic() : false\n"
                           "DEPGRAPH::isHCF() : true\n"
                           "DEPGRAPH::isStronglyHCF() : true\n"
                           "\n"
                           "dh_p(1) dh_q dh_s \n" +
                           matrix(base, {"0 0 0 0 ", "0 0 0 0 ", "2 0 0 0 ", "1 0 0 0 "}) +
                           "\n"
                           "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
                           "   { dh_s }\n"
                           "   dh_s.\n"
                           "COMPONENT 2:  hcf  strongly hcf  acyclic\n"
                           "   { dh_q }\n"
                           "   :- dh_q, not dh_s.\n"
                           "COMPONENT 3:  hcf  strongly hcf  acyclic\n"
                           "   { dh_p }\n"
                           "   dh_p(1) :- dh_q.\n"
                           "   dh_p(_0) :- dh_q, dh_s.\n");
}

TEST(DepGraphDump, ComponentProperties) {
    size_t base = predicates();
    // dp_r depends on itself only through negation, so the plain matrix shows no edge for it.
    ATOM p = atom("dp_p"), q = atom("dp_q"), r = atom("dp_r");
    // {dp_r} is unstratified and self-recursive; {dp_p, dp_q} is disjunctive and cyclic.
    RULES program = {rule({p, q}), rule({p}, {pos(q)}), rule({q}, {pos(p)}), rule({r}, {neg(r)})};
    // Plain flags report the hcf, strongly hcf and cyclic properties per component: {dp_r} is hcf
    // but cyclic, and {dp_p, dp_q} is neither hcf.
    DEPGRAPH<ATOM> plain(program, {}, DG_BY_PREDICATE);
    EXPECT_EQ(dump(plain), "DEPGRAPH: (" + std::to_string(base + 3) +
                               " atoms, 2 components)\n"
                               "DEPGRAPH::isCyclic() : true\n"
                               "DEPGRAPH::isHCF() : false\n"
                               "DEPGRAPH::isStronglyHCF() : false\n"
                               "\n"
                               "dp_p dp_q dp_r \n" +
                               matrix(base, {"0 1 0 ", "1 0 0 ", "0 0 0 "}) +
                               "\n"
                               "COMPONENT 1:  hcf  not strongly hcf  cyclic\n"
                               "   { dp_r }\n"
                               "   dp_r :- not dp_r.\n"
                               "COMPONENT 2:  not hcf  not strongly hcf  cyclic\n"
                               "   { dp_p , dp_q }\n"
                               "   dp_p v dp_q.\n"
                               "   dp_p :- dp_q.\n"
                               "   dp_q :- dp_p.\n");
    // With stratification, the head pair of `dp_p v dp_q` adds one count in each direction on top
    // of the body edges, giving 2 and 2. The negation in `dp_r :- not dp_r` counts 1, and the
    // component lines report stratified and disjunctive instead.
    DEPGRAPH<ATOM> stratified(program, {}, DG_BY_PREDICATE | DG_STRATIFICATION);
    EXPECT_EQ(dump(stratified), "DEPGRAPH: (" + std::to_string(base + 3) +
                                    " atoms, 2 components)\n"
                                    "\n"
                                    "dp_p dp_q dp_r \n" +
                                    matrix(base, {"0 2 0 ", "2 0 0 ", "0 0 1 "}) +
                                    "\n"
                                    "COMPONENT 1:  not stratified  not disjunctive\n"
                                    "   { dp_r }\n"
                                    "   dp_r :- not dp_r.\n"
                                    "COMPONENT 2:  stratified  disjunctive\n"
                                    "   { dp_p , dp_q }\n"
                                    "   dp_p v dp_q.\n"
                                    "   dp_p :- dp_q.\n"
                                    "   dp_q :- dp_p.\n");
}

TEST(DepGraphDump, GroundGraphNamesNodesByAtomAndHonoursSatlike) {
    size_t base = groundAtoms();
    // Ground atoms are interned after `base` is read, so gd_a, gd_b and gd_c are the last three
    // table entries.
    GATOM a = gatom(atom("gd_a")), b = gatom(atom("gd_b")), c = gatom(atom("gd_c"));
    GRULES program = {grule({a, b}, {gneg(c)}), grule({c})};
    GCONSTRAINTS constraints = {gconstraint({gpos(a), gpos(b)})};
    std::string n = std::to_string(base + 3);

    // Under stratification, the head pair gives gd_a and gd_b an edge each way, and `not gd_c`
    // gives gd_c's row a count under both heads. This joins gd_a and gd_b into one component that
    // also holds the constraint.
    DEPGRAPH<GATOM> stratified(program, constraints, DG_STRATIFICATION);
    EXPECT_EQ(dump(stratified), "DEPGRAPH: (" + n +
                                    " atoms, 2 components)\n"
                                    "\n"
                                    "gd_a gd_b gd_c \n" +
                                    matrix(base, {"0 1 0 ", "1 0 0 ", "1 1 0 "}) +
                                    "\n"
                                    "COMPONENT 1:  stratified  not disjunctive\n"
                                    "   { gd_c }\n"
                                    "   gd_c.\n"
                                    "COMPONENT 2:  stratified  disjunctive\n"
                                    "   { gd_a , gd_b }\n"
                                    "   gd_a v gd_b :- not gd_c.\n"
                                    "   :- gd_a, gd_b.\n");

    // While this setting is on, the dump names ground atoms by their table indices, which the next
    // line turns into strings.
    SCOPED_SETTING satlike(OptionPrintSATlike, true);
    std::string A = std::to_string(a.index), B = std::to_string(b.index),
                C = std::to_string(c.index);
    // With flags 0 there are no positive body literals, so every count is zero and each atom is a
    // component of its own. The disjunctive rule is listed under both head components, and the
    // constraint only under gd_a's.
    DEPGRAPH<GATOM> plain(program, constraints, 0);
    EXPECT_EQ(dump(plain), "DEPGRAPH: (" + n +
                               " atoms, 3 components)\n"
                               "DEPGRAPH::isCyclic() : false\n"
                               "DEPGRAPH::isHCF() : true\n"
                               "DEPGRAPH::isStronglyHCF() : true\n"
                               "\n" +
                               A + " " + B + " " + C + " \n" +
                               matrix(base, {"0 0 0 ", "0 0 0 ", "0 0 0 "}) +
                               "\n"
                               "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
                               "   { " +
                               C + " }\n   " + C +
                               ".\n"
                               "COMPONENT 2:  hcf  strongly hcf  acyclic\n"
                               "   { " +
                               B + " }\n   " + A + " v " + B + " :- not " + C +
                               ".\n"
                               "COMPONENT 3:  hcf  strongly hcf  acyclic\n"
                               "   { " +
                               A + " }\n   " + A + " v " + B + " :- not " + C + ".\n   :- " + A +
                               ", " + B + ".\n");
}

TEST(DepGraphDump, FourGraphsOfTheDepgraphOption) {
    size_t base = predicates();
    ATOM a = atom("dd_a"), b = atom("dd_b");
    // A two-predicate cycle with a disjunctive head, used for both the nonground and the ground
    // graph.
    RULES program = {rule({a, b}), rule({a}, {pos(b)}), rule({b}, {pos(a)})};
    // Read after the predicates are interned but before `gatom` adds ga and gb, so it counts the
    // ground holes.
    size_t gbase = groundAtoms();
    GATOM ga = gatom(a), gb = gatom(b);
    // `matrix` puts the test's rows after the holes, so ga and gb must be adjacent in the table
    // for the expected text to hold.
    ASSERT_EQ(gb.index, ga.index + 1);
    GRULES ground = {grule({ga, gb}), grule({ga}, {gpos(gb)}), grule({gb}, {gpos(ga)})};

    std::ostringstream out;
    // Writes the note line, then two graphs each for the nonground and the ground program.
    testDEPGRAPH(program, CONSTRAINTS{}, ground, GCONSTRAINTS{}, out);

    // Builds one kind's pair of dumps: first the stratified layout with counts 2, then the plain
    // layout with counts 1 and the property lines. Each dump is followed by two blank lines.
    auto graphs = [](size_t holes, const char *component) {
        std::string n = std::to_string(holes + 2);
        std::string rules = "   dd_a v dd_b.\n"
                            "   dd_a :- dd_b.\n"
                            "   dd_b :- dd_a.\n";
        return std::string(component) + " with negations and disjunctions:\n\n" + "DEPGRAPH: (" +
               n +
               " atoms, 1 components)\n"
               "\n"
               "dd_a dd_b \n" +
               matrix(holes, {"0 2 ", "2 0 "}) +
               "\n"
               "COMPONENT 1:  stratified  disjunctive\n"
               "   { dd_a , dd_b }\n" +
               rules + "\n\n" + component + " without negations and disjunctions:\n\n" +
               "DEPGRAPH: (" + n +
               " atoms, 1 components)\n"
               "DEPGRAPH::isCyclic() : true\n"
               "DEPGRAPH::isHCF() : false\n"
               "DEPGRAPH::isStronglyHCF() : false\n"
               "\n"
               "dd_a dd_b \n" +
               matrix(holes, {"0 1 ", "1 0 "}) +
               "\n"
               "COMPONENT 1:  not hcf  not strongly hcf  cyclic\n"
               "   { dd_a , dd_b }\n" +
               rules + "\n\n";
    };
    // Only the nonground report is preceded by the single note line; the ground pair follows
    // directly.
    EXPECT_EQ(out.str(),
              "The nonground DG without negation and disjunction uses Marwen's ordering.\n" +
                  graphs(base, "DG") + graphs(gbase, "GDG"));
}
