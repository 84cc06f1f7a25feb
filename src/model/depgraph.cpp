// Construction of the dependency graph: nodes, edges, components, and the rules and constraints
// of each component.
#include "model/depgraph.h"

#include <type_traits>

namespace kex {

namespace {

template <class A>
constexpr bool IS_GROUND = std::is_same_v<A, GATOM>;

// Whether the literal's own atom is an aggregate atom.
inline bool isAggregateLiteral(const TLITERAL<ATOM> &l) {
    return l.atom.isAggregate();
}
inline bool isAggregateLiteral(const TLITERAL<GATOM> &l) {
    return l.atom.getAtom().isAggregate();
}

} // namespace

template <class A, class C, class P>
DEPGRAPH<A, C, P>::DEPGRAPH(const RULES_T &rules, const C &constraints, unsigned long flags) {
    nodes.byPredicate = (flags & DG_BY_PREDICATE) != 0;
    stratification = (flags & DG_STRATIFICATION) != 0;

    for (const RULE_T &r : rules) {
        if (r.head)
            for (const A &h : *r.head)
                nodes.insertUnique(h);
        if (r.body)
            for (const LITERAL_T &l : *r.body)
                nodes.insertUnique(l.atom);
    }
    adjacency = std::make_unique<ADJACENCY_LIST>(nodes.atoms.size());
    buildGraph(rules);

    // buildGraph may have registered atoms of ground aggregate sets as further nodes.
    size_t n = nodes.atoms.size();
    std::unique_ptr<bool[]> nodeExists(new bool[n]);
    for (size_t i = 0; i < n; ++i)
        nodeExists[i] = nodes.atoms[i] != nullptr;

    COMPONENT_FACTORY factory(n, nodeExists.get());
    DEPGRAPH_SCC search(*adjacency, factory);
    factory.preprocessComponents();
    nodeComponent = std::move(factory.nodeComponent);
    if (flags & DG_SPECIAL_ORDERING) special_ordering(factory, nodeExists.get());

    components.build(nodeComponent, factory.componentCount);

    computeAllComponentSubprograms(rules);
    computeAllComponentConstraints(constraints);
}

template <class A, class C, class P>
void DEPGRAPH<A, C, P>::buildGraph(const RULES_T &rules) {
    ruleSelfReference.assign(rules.size(), 0);
    ADJACENCY_LIST &adj = *adjacency;
    // Registers a node, giving a new one its (empty) successor list.
    auto node = [&](const A &a) {
        unsigned x = nodes.insertUnique(a);
        if (x >= adj.size()) adj.resize(static_cast<size_t>(x) + 1);
        return x;
    };

    for (size_t i = 0; i < rules.size(); ++i) {
        const RULE_T &r = rules[i];
        if (!r.head) continue; // no head atom: no head pair, no body edge
        const auto &head = *r.head;

        // Head pairs are edges only in the stratification graph, whose dump lists them one by
        // one; elsewhere they matter only as "two head atoms in one component", which
        // computeAllComponentSubprograms reads off the heads without building the pairs.
        if (stratification)
            for (size_t a = 0; a < head.size(); ++a)
                for (size_t b = a + 1; b < head.size(); ++b) {
                    unsigned x = node(head[a]), y = node(head[b]);
                    adj.add(y, x);
                    adj.add(x, y);
                }

        if (!r.body) continue;
        for (const LITERAL_T &l : *r.body) {
            bool aggregate = isAggregateLiteral(l);
            unsigned ln = dgNodeNumber(l.atom);
            for (const A &h : head) {
                unsigned hn = dgNodeNumber(h);
                // Predicates in the predicate graph, ground atoms in the ground graph; the sign
                // plays no part.
                if (ln == hn) ruleSelfReference[i] = 1;

                bool edge = !l.negative || stratification;
                if constexpr (!IS_GROUND<A>) edge = edge || aggregate;
                if (edge) adj.add(ln, hn);
                if (l.negative) edges.push_back(EDGE{ln, hn});

                if constexpr (IS_GROUND<A>) {
                    if (aggregate) {
                        // Each element's atom feeds the aggregate atom. An element atom that is
                        // no node yet becomes one before its edge is added.
                        const AGGREGATESET &set =
                            l.atom.getAtom().getAggregate().getFunction().getGroundSet();
                        for (const AGGREGATE_ELEMENT &e : set)
                            adj.add(node(e.atom), ln);
                    }
                }
            }
        }
    }
}

template <class A, class C, class P>
void DEPGRAPH<A, C, P>::computeAllComponentSubprograms(const RULES_T &rules) {
    size_t k = components.size();
    subprograms.assign(k, P());
    selfRecursive.assign(k, 0);
    disjunctive.reset(new bool[k]());

    // Exit rules go straight into each program; recursive ones are collected apart and
    // appended once all exit rules are in, which gives the same lists as inserting each exit
    // rule at the split, without moving the recursive ones every time.
    std::vector<std::vector<RULE_T *>> recursive(k);
    std::vector<size_t> headStamp(k, 0), recursiveStamp(k, 0); // rule index + 1 that set them
    std::vector<unsigned> headComponents;

    for (size_t i = 0; i < rules.size(); ++i) {
        const RULE_T &r = rules[i];
        if (!r.head) continue;
        size_t stamp = i + 1;
        headComponents.clear();
        for (const A &h : *r.head) {
            unsigned m = nodeComponent[dgNodeNumber(h)];
            if (headStamp[m] != stamp) {
                headStamp[m] = stamp;
                headComponents.push_back(m);
            } else {
                disjunctive[m] = true; // a second head atom of the rule in m (or a repeat)
            }
            if (ruleSelfReference[i]) selfRecursive[m] = 1;
        }
        if (r.body)
            for (auto it = r.body->pos_begin(); it != r.body->pos_end(); ++it)
                if (!isAggregateLiteral(*it))
                    recursiveStamp[nodeComponent[dgNodeNumber(it->atom)]] = stamp;

        // The graph hands out the rules of the vector it was given; it never changes them
        // itself, but the search keeps its counters in the ground rules it reaches this way.
        RULE_T *rule = const_cast<RULE_T *>(&r);
        for (unsigned m : headComponents) {
            if (recursiveStamp[m] == stamp)
                recursive[m].push_back(rule);
            else
                subprograms[m].rules.push_back(rule);
        }
    }
    for (size_t m = 0; m < k; ++m) {
        P &program = subprograms[m];
        program.split = program.rules.size();
        program.rules.insert(program.rules.end(), recursive[m].begin(), recursive[m].end());
    }
}

template <class A, class C, class P>
void DEPGRAPH<A, C, P>::computeAllComponentConstraints(const C &constraints) {
    size_t k = components.size();
    componentConstraints.clear();
    if (k == 0 || constraints.empty()) return;
    componentConstraints.assign(k, C());
    for (const CONSTRAINT_T &c : constraints) {
        unsigned best = 0;
        bool found = false, dropped = false;
        for (const LITERAL_T &l : c) {
            unsigned x = dgNodeNumber(l.atom);
            if (isNode(x)) {
                best = std::max(best, nodeComponent[x]);
                found = true;
            } else if (!l.negative) {
                // A positive literal on no node: the constraint belongs to no component.
                dropped = true;
                break;
            }
        }
        if (found && !dropped) componentConstraints[best].push_back(c);
    }
}

void COMPONENT_NODES::build(const std::vector<unsigned> &nodeComponent, size_t count) {
    start.assign(count + 1, 0);
    for (unsigned m : nodeComponent)
        if (m != DG_NO_COMPONENT) ++start[m + 1];
    for (size_t m = 0; m < count; ++m)
        start[m + 1] += start[m];
    nodes.assign(start[count], 0);
    std::vector<unsigned> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < nodeComponent.size(); ++i)
        if (nodeComponent[i] != DG_NO_COMPONENT)
            nodes[fill[nodeComponent[i]]++] = static_cast<unsigned>(i);
}

template <class A, class C, class P>
unsigned DEPGRAPH<A, C, P>::getAtomComponent(const A &atom) const {
    unsigned x = dgNodeNumber(atom);
    if (!isNode(x)) return DG_NO_COMPONENT;
    return nodeComponent[x];
}

template class DEPGRAPH<ATOM>;
template class DEPGRAPH<GATOM>;

} // namespace kex
