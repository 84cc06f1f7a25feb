// Tarjan's component search and the renumbering of its components into evaluation order.
#include "model/depgraph.h"

#include <algorithm>
#include <cassert>

namespace kex {

DEPGRAPH_SCC::DEPGRAPH_SCC(const ADJACENCY_LIST &graph, COMPONENT_FACTORY &factory)
    : nodeCount(static_cast<unsigned>(graph.size())), factory(&factory), dfsNumber(nodeCount, 0),
      lowLink(nodeCount, 0), onStack(nodeCount, 0) {
    assert(factory.nodeCount == graph.size());
    for (unsigned v = 0; v < nodeCount; ++v)
        if (dfsNumber[v] == 0) visit(v, graph);
}

void DEPGRAPH_SCC::open(unsigned v) {
    ++dfsCounter;
    dfsNumber[v] = lowLink[v] = dfsCounter;
    stack.push_back(v);
    onStack[v] = 1;
    visits.push_back(FRAME{v, 0});
}

bool DEPGRAPH_SCC::close(unsigned v) {
    if (lowLink[v] != dfsNumber[v]) return false;
    ++componentCounter;
    COMPONENT_FACTORY &f = *factory;
    unsigned x;
    do {
        x = stack.back();
        stack.pop_back();
        if (f.exists(x)) {
            f.nodeComponent[x] = componentCounter - 1 - f.skippedNodes;
            f.componentCount =
                std::max<unsigned long>(f.componentCount, componentCounter - f.skippedNodes);
        } else {
            f.nodeComponent[x] = DG_NO_COMPONENT;
            ++f.skippedNodes;
        }
        onStack[x] = 0;
    } while (x != v);
    return true;
}

// The recursive visit, unrolled: each open visit is a frame holding its position in its
// successor list; returning from a child updates the parent exactly where the recursive call
// would have returned.
void DEPGRAPH_SCC::visit(unsigned root, const ADJACENCY_LIST &graph) {
    open(root);
    while (!visits.empty()) {
        FRAME &frame = visits.back();
        unsigned v = frame.node;
        const std::vector<unsigned> &successors = graph[v];
        if (frame.next < successors.size()) {
            unsigned w = successors[frame.next++];
            if (dfsNumber[w] == 0) {
                open(w); // frame is invalid from here on
            } else if (dfsNumber[w] < dfsNumber[v]) {
                if (onStack[w])
                    lowLink[v] = std::min(lowLink[v], dfsNumber[w]);
                else if (dfsNumber[w] < lowLink[v])
                    factory->weakEdges.push_back(COMPONENT_FACTORY::WEAK_EDGE{v, w, false});
            }
            // dfsNumber[w] >= dfsNumber[v], a self-loop included: nothing to do.
            continue;
        }
        bool completed = close(v);
        visits.pop_back();
        if (visits.empty()) break;
        unsigned parent = visits.back().node;
        if (completed) factory->weakEdges.push_back(COMPONENT_FACTORY::WEAK_EDGE{parent, v, true});
        lowLink[parent] = std::min(lowLink[parent], lowLink[v]);
    }
}

void COMPONENT_FACTORY::preprocessComponents() {
    unsigned long k = componentCount;
    if (k == 0) return;

    // Groups: the connected parts of the undirected graph of weak edges between components.
    ADJACENCY_LIST components(k);
    for (const WEAK_EDGE &w : weakEdges) {
        unsigned a = nodeComponent[w.from], b = nodeComponent[w.to];
        components.add(a, b);
        components.add(b, a);
    }
    COMPONENT_FACTORY groups(k, nullptr);
    DEPGRAPH_SCC search(components, groups);

    // Positions: groups in group order, inside a group its components in increasing number.
    std::vector<unsigned> start(groups.componentCount + 1, 0);
    for (unsigned long c = 0; c < k; ++c)
        ++start[groups.nodeComponent[c] + 1];
    for (size_t g = 1; g < start.size(); ++g)
        start[g] += start[g - 1];
    std::vector<unsigned> position(k);
    for (unsigned long c = 0; c < k; ++c)
        position[c] = start[groups.nodeComponent[c]]++;

    for (unsigned &c : nodeComponent)
        if (c != DG_NO_COMPONENT) c = static_cast<unsigned>(k - 1 - position[c]);
}

} // namespace kex
