// Component properties of the dependency graph and the special ordering of its components.
#include "model/depgraph.h"

#include <unordered_set>

namespace kex {

template <class A, class C, class P>
void DEPGRAPH<A, C, P>::computeSpecialEdges() const {
    size_t k = components.size();
    unstratified.reset(new bool[k]());
    for (const EDGE &e : edges) {
        unsigned m = nodeComponent[e.from];
        if (m == nodeComponent[e.to]) unstratified[m] = true;
    }
}

template <class A, class C, class P>
bool DEPGRAPH<A, C, P>::isHCF(unsigned m) const {
    if (!unstratified) computeSpecialEdges();
    // A single node is head-cycle-free unless one of its rules refers to its own head.
    if (!selfRecursive[m] && components[m].size() <= 1) return true;
    return !disjunctive[m];
}

// Memoises in cache (-1 unknown, 0 false, 1 true) whether test holds for every one of the k
// components (every) or for some component (!every); the walk stops at the first that decides.
template <class Test>
static bool overComponents(int &cache, size_t k, bool every, Test test) {
    if (cache == -1) {
        cache = every;
        for (unsigned m = 0; m < k; ++m)
            if (test(m) != every) {
                cache = !every;
                break;
            }
    }
    return cache == 1;
}

template <class A, class C, class P>
bool DEPGRAPH<A, C, P>::isHCF() const {
    return overComponents(hcfCache, components.size(), true, [&](unsigned m) { return isHCF(m); });
}

template <class A, class C, class P>
bool DEPGRAPH<A, C, P>::isCyclic() const {
    return overComponents(cyclicCache, components.size(), false,
                          [&](unsigned m) { return isCyclic(m); });
}

template <class A, class C, class P>
bool DEPGRAPH<A, C, P>::isStronglyHCF() const {
    return overComponents(stronglyHcfCache, components.size(), true,
                          [&](unsigned m) { return isStronglyHCF(m); });
}

template <class A, class C, class P>
void DEPGRAPH<A, C, P>::special_ordering(COMPONENT_FACTORY &factory, const bool *nodeExists) {
    unsigned long k = factory.componentCount;
    ADJACENCY_LIST graph(k);

    // Negative dependencies between components; of two opposite ones between the same two
    // components only the first enters, so mutual negation forms no cycle here.
    std::unordered_set<uint64_t> present; // (a, b) pairs entered, a hash in place of list scans
    auto key = [](unsigned a, unsigned b) { return (static_cast<uint64_t>(a) << 32) | b; };
    bool added = false;
    for (const EDGE &e : edges) {
        unsigned a = nodeComponent[e.from], b = nodeComponent[e.to];
        if (a == b || present.count(key(a, b)) || present.count(key(b, a))) continue;
        graph.add(a, b);
        present.insert(key(a, b));
        added = true;
    }
    if (!added) return;

    // The weak edges: their transitive closure holds every positive dependency between
    // components.
    for (const COMPONENT_FACTORY::WEAK_EDGE &w : factory.weakEdges)
        graph.add(nodeComponent[w.from], nodeComponent[w.to]);

    COMPONENT_FACTORY blocks(k, nullptr);
    DEPGRAPH_SCC search(graph, blocks);

    // Positions: blocks in completion order, inside a block in decreasing current number.
    std::vector<std::vector<unsigned>> members(blocks.componentCount);
    for (unsigned c = 0; c < k; ++c)
        members[blocks.nodeComponent[c]].push_back(c);
    std::vector<unsigned> position(k);
    unsigned next = 0;
    for (const std::vector<unsigned> &block : members)
        for (auto it = block.rbegin(); it != block.rend(); ++it)
            position[*it] = next++;

    for (size_t x = 0; x < nodeComponent.size(); ++x)
        if (nodeExists[x])
            nodeComponent[x] = static_cast<unsigned>(k - 1 - position[nodeComponent[x]]);
}

template void DEPGRAPH<ATOM>::computeSpecialEdges() const;
template bool DEPGRAPH<ATOM>::isHCF(unsigned) const;
template bool DEPGRAPH<ATOM>::isHCF() const;
template bool DEPGRAPH<ATOM>::isCyclic() const;
template bool DEPGRAPH<ATOM>::isStronglyHCF() const;
template void DEPGRAPH<ATOM>::special_ordering(COMPONENT_FACTORY &, const bool *);
template void DEPGRAPH<GATOM>::computeSpecialEdges() const;
template bool DEPGRAPH<GATOM>::isHCF(unsigned) const;
template bool DEPGRAPH<GATOM>::isHCF() const;
template bool DEPGRAPH<GATOM>::isCyclic() const;
template bool DEPGRAPH<GATOM>::isStronglyHCF() const;
template void DEPGRAPH<GATOM>::special_ordering(COMPONENT_FACTORY &, const bool *);

} // namespace kex
