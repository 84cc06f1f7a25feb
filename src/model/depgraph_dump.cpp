// The text dump of a dependency graph and the "--depgraph" report.
#include "model/depgraph.h"

#include <iostream>

namespace kex {

namespace {

// A node's atom: an atom, or a ground atom as the ground printers write it.
void printNode(std::ostream &out, const ATOM &a) {
    out << a;
}
void printNode(std::ostream &out, const GATOM &a) {
    printGround(out, a);
}

// The predicate name of a node atom; a ground atom gives the name of the atom it wraps.
const std::string &predicateName(const ATOM &a) {
    return a.getName();
}
const std::string &predicateName(const GATOM &a) {
    return a.getAtom().getName();
}

const char *truth(bool b) {
    return b ? "true" : "false";
}

} // namespace

// Every line end flushes, so that the dump is complete up to wherever a run stops.
template <class A, class C, class P>
void DEPGRAPH<A, C, P>::debug(std::ostream &out) const {
    size_t n = getNodeCount();
    size_t k = components.size();
    out << "DEPGRAPH: (" << n << " atoms, " << k << " components)" << std::endl;
    // The whole-graph properties appear only when negations and head pairs are not edges; the
    // stratification graph reports per component instead.
    if (!stratification) {
        out << "DEPGRAPH::isCyclic() : " << truth(isCyclic()) << std::endl;
        out << "DEPGRAPH::isHCF() : " << truth(isHCF()) << std::endl;
        out << "DEPGRAPH::isStronglyHCF() : " << truth(isStronglyHCF()) << std::endl;
    }
    out << std::endl;

    // Holes are skipped here, so an atom's place in this line can differ from its row and column
    // in the matrix below.
    for (size_t i = 0; i < n; ++i)
        if (isNode(i)) {
            printNode(out, *nodes.atoms[i]);
            out << ' ';
        }
    out << std::endl;

    // The edge counts, holes included.
    std::vector<unsigned> counts(n);
    // Row i, column j counts the edges i -> j, duplicates included: two rules with body atom 0 and
    // head atom 2 put 2 in row 0, column 2.
    for (size_t i = 0; i < n; ++i) {
        // The one buffer is reused, so each row starts from zero.
        std::fill(counts.begin(), counts.end(), 0);
        for (unsigned j : (*adjacency)[i])
            ++counts[j];
        for (unsigned c : counts)
            out << c << ' ';
        out << std::endl;
    }
    out << std::endl;

    // unstratified stays null until computeSpecialEdges fills it, and it is read below for each
    // component.
    if (stratification && !unstratified) computeSpecialEdges();
    for (unsigned m = 0; m < k; ++m) {
        // Components print from 1, while the code numbers them from 0.
        out << "COMPONENT " << m + 1 << ":";
        if (stratification) {
            out << (unstratified[m] ? "  not stratified" : "  stratified");
            out << (disjunctive[m] ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (isHCF(m) ? "  hcf" : "  not hcf");
            out << (isStronglyHCF(m) ? "  strongly hcf" : "  not strongly hcf");
            out << (isCyclic(m) ? "  cyclic" : "  acyclic");
        }
        out << std::endl;

        out << "   { ";
        bool first = true;
        for (unsigned x : components[m]) {
            if (!first) out << " , ";
            first = false;
            // With DG_BY_PREDICATE a node shows its predicate name alone.
            if (nodes.byPredicate)
                out << predicateName(*nodes.atoms[x]);
            else
                printNode(out, *nodes.atoms[x]);
        }
        out << " }" << std::endl;

        // Exit rules come first, then the recursive ones.
        for (const auto *rule : subprograms[m])
            out << "   " << *rule << std::endl;
        // Empty for a graph built without constraints.
        for (const CONSTRAINT_T &c : getConstraints(m))
            out << "   " << c << std::endl;
    }
}

template void DEPGRAPH<ATOM>::debug(std::ostream &) const;
template void DEPGRAPH<GATOM>::debug(std::ostream &) const;

void testDEPGRAPH(const RULES &rules, const CONSTRAINTS &constraints, const GRULES &groundRules,
                  const GCONSTRAINTS &groundConstraints, std::ostream &out) {
    // Both predicate graphs name nodes by predicate; only the stratified graphs make negations and
    // head pairs edges, and only the second graph orders components by negation too.
    DEPGRAPH<ATOM> stratified(rules, constraints, DG_BY_PREDICATE | DG_STRATIFICATION);
    DEPGRAPH<ATOM> special(rules, constraints, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    DEPGRAPH<GATOM> groundStratified(groundRules, groundConstraints, DG_STRATIFICATION);
    DEPGRAPH<GATOM> ground(groundRules, groundConstraints, 0);

    out << "The nonground DG without negation and disjunction uses Marwen's ordering." << std::endl;
    auto section = [&](const char *graph, const char *with, const auto &dg) {
        out << graph << " " << with << " negations and disjunctions:" << std::endl << std::endl;
        dg.debug(out);
        out << std::endl << std::endl;
    };
    section("DG", "with", stratified);
    section("DG", "without", special);
    section("GDG", "with", groundStratified);
    section("GDG", "without", ground);
}

void testDEPGRAPH(const RULES &rules, const CONSTRAINTS &constraints, const GRULES &groundRules,
                  const GCONSTRAINTS &groundConstraints) {
    // Sends the same report to standard output.
    testDEPGRAPH(rules, constraints, groundRules, groundConstraints, std::cout);
}

} // namespace kex
