// A vector of trivially copyable elements that keeps up to N of them inside the object.
//
// Ground bodies are mostly one to three literals: a heap block of their own for each of them
// would cost more than the literals, and a large ground program holds millions of bodies.
// Only the operations the bodies use are offered; iterators are plain pointers.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace kex {

template <class T, uint32_t N>
class SMALL_VECTOR {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");
    static_assert(N > 0);

public:
    using value_type = T;
    using iterator = T *;
    using const_iterator = const T *;

    SMALL_VECTOR() = default;
    SMALL_VECTOR(const SMALL_VECTOR &o) { append(o.begin(), o.size()); }
    SMALL_VECTOR(SMALL_VECTOR &&o) noexcept { take(o); }
    SMALL_VECTOR &operator=(const SMALL_VECTOR &o) {
        if (this != &o) {
            count = 0;
            append(o.begin(), o.size());
        }
        return *this;
    }
    SMALL_VECTOR &operator=(SMALL_VECTOR &&o) noexcept {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    ~SMALL_VECTOR() { release(); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    size_t capacity() const { return cap; }
    T *data() { return onHeap() ? heap : reinterpret_cast<T *>(local); }
    const T *data() const { return onHeap() ? heap : reinterpret_cast<const T *>(local); }
    T *begin() { return data(); }
    T *end() { return data() + count; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + count; }
    T &operator[](size_t i) {
        assert(i < count);
        return data()[i];
    }
    const T &operator[](size_t i) const {
        assert(i < count);
        return data()[i];
    }

    void reserve(size_t n) {
        if (n > cap) grow(n);
    }
    void push_back(const T &v) {
        T copy = v; // v may live in this vector
        if (count == cap) grow(size_t{cap} * 2);
        data()[count++] = copy;
    }
    T *insert(const T *pos, const T &v) {
        size_t i = static_cast<size_t>(pos - begin());
        assert(i <= count);
        T copy = v;
        if (count == cap) grow(size_t{cap} * 2);
        T *p = data();
        std::memmove(static_cast<void *>(p + i + 1), p + i, (count - i) * sizeof(T));
        p[i] = copy;
        ++count;
        return p + i;
    }
    T *erase(const T *pos) {
        size_t i = static_cast<size_t>(pos - begin());
        assert(i < count);
        T *p = data();
        std::memmove(static_cast<void *>(p + i), p + i + 1, (count - i - 1) * sizeof(T));
        --count;
        return p + i;
    }
    // Removes [first, last), keeping the order of the rest.
    T *erase(const T *first, const T *last) {
        size_t i = static_cast<size_t>(first - begin());
        size_t j = static_cast<size_t>(last - begin());
        assert(i <= j && j <= count);
        T *p = data();
        std::memmove(static_cast<void *>(p + i), p + j, (count - j) * sizeof(T));
        count -= static_cast<uint32_t>(j - i);
        return p + i;
    }
    void pop_back() {
        assert(count > 0);
        --count;
    }
    void clear() { count = 0; }
    // New elements are value-initialised.
    void resize(size_t n) {
        reserve(n);
        for (size_t i = count; i < n; ++i)
            data()[i] = T();
        count = static_cast<uint32_t>(n);
    }

    bool operator==(const SMALL_VECTOR &o) const {
        return std::equal(begin(), end(), o.begin(), o.end());
    }

private:
    bool onHeap() const { return cap > N; }
    void append(const T *from, size_t n) {
        reserve(count + n);
        if (n != 0) std::memcpy(static_cast<void *>(data() + count), from, n * sizeof(T));
        count += static_cast<uint32_t>(n);
    }
    void grow(size_t n) {
        assert(n > cap && n <= UINT32_MAX);
        T *block = static_cast<T *>(::operator new(n * sizeof(T)));
        if (count != 0) std::memcpy(static_cast<void *>(block), data(), count * sizeof(T));
        release();
        heap = block;
        cap = static_cast<uint32_t>(n);
    }
    void release() {
        if (onHeap()) ::operator delete(heap);
        cap = N;
    }
    // Takes o's elements and leaves o empty.
    void take(SMALL_VECTOR &o) {
        count = o.count;
        cap = o.cap;
        if (o.onHeap())
            heap = o.heap;
        else
            std::memcpy(local, o.local, size_t{o.count} * sizeof(T));
        o.count = 0;
        o.cap = N;
    }

    uint32_t count = 0;
    uint32_t cap = N; // above N: the elements are on the heap
    union {
        T *heap;
        alignas(T) unsigned char local[N * sizeof(T)];
    };
};

} // namespace kex
