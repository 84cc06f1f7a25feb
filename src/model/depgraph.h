// The dependency graph of a program, split into strongly connected components in evaluation
// order.
//
// One template serves the predicate graph (over RULE: nodes are predicate indices, an aggregate
// literal standing for the predicate of its conjunction's first literal) and the ground graph
// (over GRULE: nodes are ground-atom indices, a ground aggregate atom being a node of its own).
// An edge u -> v means that u occurs in the body of a rule whose head contains v.
//
// Construction, in this order (the numbering it produces fixes the grounding order, so every
// step keeps one fixed visiting order and nothing is sorted or deduplicated):
//   1. nodes: per rule, its head atoms, then its body atoms; holes (numbers that are no node)
//      count in the node count but never get a component;
//   2. edges (buildGraph): body -> head, per body literal and head atom; negative dependencies
//      are recorded as EDGEs as well, and are edges themselves with DG_STRATIFICATION, which
//      also links every pair of head atoms of a rule both ways;
//   3. Tarjan's search (DEPGRAPH_SCC), iterative, nodes in increasing number and successors in
//      list order: components numbered in completion order, plus the weak edges met between
//      components;
//   4. preprocessComponents: components joined by weak edges form groups; each group gets
//      consecutive numbers, the group found last the lowest, and inside a group every component
//      follows the components it depends on. With DG_SPECIAL_ORDERING, special_ordering then
//      also respects negative dependencies between components where no cycle forbids it;
//   5. per component: its nodes, its rules (exit rules first, then the recursive ones that have
//      a positive body literal in the component) and the constraints whose last-evaluated node
//      lies in it.
// Whether a component holds two head atoms of one rule is found with its rules; the other
// component properties (stratified, head-cycle-free, cyclic) are computed on first use. The
// graph keeps pointers into the rule vector it was built from: that vector must outlive the
// graph unchanged. Constraints are copied.
#pragma once

#include "model/aggregate.h"
#include "model/atom.h"
#include "model/gatom.h"
#include "model/rule.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

namespace kex {

// Construction flags.
constexpr unsigned long DG_BY_PREDICATE = 0x1;         // nodes named by predicate in the dump
constexpr unsigned long DG_STRATIFICATION = 0x10;      // negations and head pairs are edges too
constexpr unsigned long DG_SPECIAL_ORDERING = 0x10000; // order components by negation too

// The component number of a hole, and the answer for an atom that is no node.
constexpr unsigned DG_NO_COMPONENT = ~0u;

// Successor lists: the list of u holds v once per added edge u -> v, in the order added.
class ADJACENCY_LIST {
public:
    explicit ADJACENCY_LIST(size_t n) : lists(n) {}

    void add(unsigned from, unsigned to) { lists[from].push_back(to); }
    const std::vector<unsigned> &operator[](size_t u) const { return lists[u]; }
    size_t size() const { return lists.size(); }
    void resize(size_t n) { lists.resize(n); }

    std::vector<std::vector<unsigned>> lists; // by node number
};

// Receives the result of one component search.
struct COMPONENT_FACTORY {
    struct WEAK_EDGE {
        unsigned from; // node number
        unsigned to;   // node number, in another component
        bool treeEdge; // met as a tree edge (else as an edge to a completed component)
    };

    // A factory for n nodes; nodeExists null means that every number is a node.
    COMPONENT_FACTORY(size_t n, const bool *nodeExists)
        : nodeComponent(n, DG_NO_COMPONENT), nodeCount(n), nodeExists(nodeExists) {}

    bool exists(size_t node) const { return !nodeExists || nodeExists[node]; }

    // Renumbers the components: groups joined by weak edges get consecutive numbers (the group
    // found last the lowest), and inside a group every component follows those it depends on.
    void preprocessComponents();

    std::vector<unsigned> nodeComponent; // per node; DG_NO_COMPONENT for a hole
    std::vector<WEAK_EDGE> weakEdges;    // dependencies between components, in search order
    unsigned long componentCount = 0;    // components of real nodes
    unsigned long nodeCount = 0;         // n, holes included
    const bool *nodeExists = nullptr;    // per node number: not a hole (null: all exist)
    unsigned skippedNodes = 0;           // holes met so far
};

// Tarjan's strongly-connected-component search over an adjacency list; the whole search runs in
// the constructor and reports into the factory. The search keeps its own stack of open visits
// instead of recursing, so the depth of the graph does not matter; it visits in exactly the
// order of the recursive formulation.
class DEPGRAPH_SCC {
public:
    DEPGRAPH_SCC(const ADJACENCY_LIST &graph, COMPONENT_FACTORY &factory);

private:
    void visit(unsigned root, const ADJACENCY_LIST &graph);
    void open(unsigned v);
    // Closes a finished visit of v; true when v is the root of a component just completed.
    bool close(unsigned v);

    struct FRAME {
        unsigned node; // the node being visited
        size_t next;   // position of its next successor to look at
    };

    unsigned nodeCount;            // n
    unsigned componentCounter = 0; // components completed, holes included
    COMPONENT_FACTORY *factory;
    std::vector<unsigned> stack; // Tarjan's node stack
    unsigned dfsCounter = 0;
    std::vector<unsigned> dfsNumber; // 0 = not visited
    std::vector<unsigned> lowLink;
    std::vector<char> onStack;
    std::vector<FRAME> visits; // the open visits, innermost last
};

// The node of an atom: its predicate (an aggregate standing for its conjunction's first
// literal), or the ground-atom index; and the atom registered for that node.
inline const ATOM &dgNodeAtom(const ATOM &a) {
    if (!a.isAggregate()) return a;
    const CONJUNCTION &c = a.getAggregate().getFunction().conjunction;
    assert(!c.empty() && "aggregate without a conjunction");
    return c[0].atom;
}
inline const GATOM &dgNodeAtom(const GATOM &a) {
    return a;
}
inline unsigned dgNodeNumber(const ATOM &a) {
    return dgNodeAtom(a).getIndex();
}
inline unsigned dgNodeNumber(const GATOM &a) {
    return a.index;
}

// The node table: the first atom registered for each node number, null for a hole.
template <class A>
struct DG_P_ATOMS {
    bool byPredicate = false;     // DG_BY_PREDICATE
    std::vector<const A *> atoms; // by node number; its length is the node count

    // Registers the atom's node (lengthening the table as needed) and returns its number.
    unsigned insertUnique(const A &atom) {
        unsigned x = dgNodeNumber(atom);
        if (x >= atoms.size()) atoms.resize(static_cast<size_t>(x) + 1, nullptr);
        if (!atoms[x]) atoms[x] = &dgNodeAtom(atom);
        return x;
    }
};

// The nodes of every component, ascending, in one array: a ground graph has about one
// component per atom.
class COMPONENT_NODES {
public:
    // Component of each node (DG_NO_COMPONENT for a hole) and the component count.
    void build(const std::vector<unsigned> &nodeComponent, size_t count);
    size_t size() const { return start.empty() ? 0 : start.size() - 1; }
    std::span<const unsigned> operator[](size_t m) const {
        return {nodes.data() + start[m], nodes.data() + start[m + 1]};
    }

private:
    std::vector<unsigned> start; // by component, and one past the last
    std::vector<unsigned> nodes;
};

template <class A, class CONSTRAINTS_T = std::vector<TCONSTRAINT<TLITERAL<A>>>,
          class PROGRAM_T = TPROGRAM<TRULE<A, TLITERAL<A>>>>
class DEPGRAPH {
public:
    using LITERAL_T = TLITERAL<A>;
    using RULE_T = TRULE<A, LITERAL_T>;
    using RULES_T = std::vector<RULE_T>;
    using CONSTRAINT_T = typename CONSTRAINTS_T::value_type;

    // A negative dependency: from occurs negated in a rule with head to.
    struct EDGE {
        unsigned from; // node number
        unsigned to;   // node number
    };

    DEPGRAPH(const RULES_T &rules, const CONSTRAINTS_T &constraints, unsigned long flags);
    DEPGRAPH(const DEPGRAPH &) = delete;
    DEPGRAPH &operator=(const DEPGRAPH &) = delete;

    // The component of the atom's node, or DG_NO_COMPONENT when it is no node.
    unsigned getAtomComponent(const A &atom) const;

    size_t getNodeCount() const { return nodes.atoms.size(); }
    bool isNode(size_t i) const { return i < nodes.atoms.size() && nodes.atoms[i]; }
    const A *getNodeAtom(size_t i) const { return nodes.atoms[i]; }
    unsigned long getComponentCount() const { return components.size(); }
    std::span<const unsigned> getComponent(unsigned m) const { return components[m]; }
    unsigned getNodeComponent(size_t i) const { return nodeComponent[i]; }
    const PROGRAM_T &getSubprogram(unsigned m) const { return subprograms[m]; }
    // A graph built without constraints keeps no list for each component.
    const CONSTRAINTS_T &getConstraints(unsigned m) const {
        static const CONSTRAINTS_T none;
        return m < componentConstraints.size() ? componentConstraints[m] : none;
    }
    bool isSelfRecursive(unsigned m) const { return selfRecursive[m] != 0; }

    // Component properties, computed on first use (depgraph_properties.cpp).
    void computeSpecialEdges() const;
    bool isHCF(unsigned m) const;
    bool isHCF() const;
    bool isCyclic() const;
    bool isStronglyHCF() const;
    bool isStronglyHCF(unsigned m) const { return isHCF(m) && !selfRecursive[m]; }
    bool isCyclic(unsigned m) const { return selfRecursive[m] || components[m].size() >= 2; }
    // Renumbers the components so that negative dependencies between components are respected
    // too; called by the constructor with DG_SPECIAL_ORDERING.
    void special_ordering(COMPONENT_FACTORY &factory, const bool *nodeExists);

    // The text dump of the graph (depgraph_dump.cpp).
    void debug(std::ostream &out) const;

    std::unique_ptr<ADJACENCY_LIST> adjacency;       // edges u -> v, duplicates kept
    DG_P_ATOMS<A> nodes;                             // the node table
    bool stratification = false;                     // DG_STRATIFICATION
    mutable std::unique_ptr<bool[]> unstratified;    // per component; null until computed
    std::unique_ptr<bool[]> disjunctive;             // per component: two head atoms of a rule
    std::vector<char> selfRecursive;                 // per component
    std::vector<char> ruleSelfReference;             // per rule of the constructor's vector
    mutable int cyclicCache = -1;                    // isCyclic(): -1 unknown, 0 false, 1 true
    mutable int hcfCache = -1;                       // isHCF(), likewise
    mutable int stronglyHcfCache = -1;               // isStronglyHCF(), likewise
    std::vector<EDGE> edges;                         // negative dependencies
    COMPONENT_NODES components;                      // per component: its nodes, ascending
    std::vector<unsigned> nodeComponent;             // per node; DG_NO_COMPONENT for a hole
    std::vector<PROGRAM_T> subprograms;              // per component: its rules
    std::vector<CONSTRAINTS_T> componentConstraints; // per component: copies of its constraints,
                                                     // or none at all without constraints

private:
    void buildGraph(const RULES_T &rules);
    void computeAllComponentSubprograms(const RULES_T &rules);
    void computeAllComponentConstraints(const CONSTRAINTS_T &constraints);
};

extern template class DEPGRAPH<ATOM>;
extern template class DEPGRAPH<GATOM>;

// "--depgraph": the predicate graph and the ground graph, each with and without negative and
// disjunctive dependencies as edges.
void testDEPGRAPH(const RULES &rules, const CONSTRAINTS &constraints, const GRULES &groundRules,
                  const GCONSTRAINTS &groundConstraints, std::ostream &out);
void testDEPGRAPH(const RULES &rules, const CONSTRAINTS &constraints, const GRULES &groundRules,
                  const GCONSTRAINTS &groundConstraints);

} // namespace kex
