// An allocator that takes whole pages from the system and gives them back when freed.
//
// Memory freed to the heap stays with the process; a large block that is filled, moved
// elsewhere and freed would then count twice towards the peak. Blocks of this allocator do not.
#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace kex {

template <class T>
struct PAGE_ALLOCATOR {
    using value_type = T;

    PAGE_ALLOCATOR() = default;
    template <class U>
    PAGE_ALLOCATOR(const PAGE_ALLOCATOR<U> &) {}

    T *allocate(size_t n) {
        void *p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n) { munmap(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PAGE_ALLOCATOR<U> &) const {
        return true;
    }
};

} // namespace kex
