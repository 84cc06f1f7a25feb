// Unfounded-set propagation: the queue of components waiting for it.
//
// Within a recursive head-cycle-free component of the ground dependency graph, propagation
// finds the atoms that no chain of the component's rules can derive from outside it under the
// current partial interpretation (the component's greatest unfounded set) and makes them
// false. A component is examined only after one of its atoms that is not false has lost a
// potentially supporting rule; the queue below holds it at most once until Propagate takes it
// out. The computation itself is a member of MODEL_GENERATOR (unfounded.cpp).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kex {

// A FIFO of component numbers in which each component stands at most once.
class NoDupComponentQueue {
public:
    // One cleared flag per component, nothing queued.
    void resize(size_t components) {
        queued.assign(components, 0);
        fifo.clear();
        head = 0;
    }
    // Appends the component unless it is queued already.
    void push(uint32_t component) {
        assert(component < queued.size());
        if (queued[component]) return;
        queued[component] = 1;
        fifo.push_back(component);
    }
    bool empty() const { return head == fifo.size(); }
    uint32_t front() const { return fifo[head]; }
    // Removes the front component and clears its flag.
    void pop() {
        queued[fifo[head]] = 0;
        if (++head == fifo.size()) {
            fifo.clear();
            head = 0;
        }
    }
    void clear() {
        for (size_t i = head; i < fifo.size(); ++i)
            queued[fifo[i]] = 0;
        fifo.clear();
        head = 0;
    }
    size_t components() const { return queued.size(); }

private:
    std::vector<uint32_t> fifo;
    size_t head = 0;                   // fifo[head..] are waiting
    std::vector<unsigned char> queued; // per component
};

} // namespace kex
