// A vector of trivially copyable elements that keeps up to N of them inside the object.
//
// Ground bodies are mostly one to three literals: a heap block of their own for each of them
// would cost more than the literals, and a large ground program holds millions of bodies.
// Only the operations the bodies use are offered; iterators are plain pointers.
//
// The object is the inline space plus one 32-bit word. While the elements are inline the word
// holds their count; once they move to the heap, the pointer, count and capacity take the
// inline space. Either way the word also keeps a small value for the owner (a ground body's
// first-negative position), so that a two-literal body with its search counters fits in 32
// bytes.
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
    static_assert(N > 0 && N < 128, "the inline count takes seven bits");

public:
    using value_type = T;
    using iterator = T *;
    using const_iterator = const T *;

    SMALL_VECTOR() = default;
    SMALL_VECTOR(const SMALL_VECTOR &o) {
        append(o.begin(), o.size());
        setTag(o.tag());
    }
    SMALL_VECTOR(SMALL_VECTOR &&o) noexcept { take(o); }
    SMALL_VECTOR &operator=(const SMALL_VECTOR &o) {
        if (this != &o) {
            setCount(0);
            append(o.begin(), o.size());
            setTag(o.tag());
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

    size_t size() const { return onHeap() ? store.heap.count : (word >> COUNT_SHIFT); }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return onHeap() ? store.heap.cap : N; }
    T *data() { return onHeap() ? store.heap.block : reinterpret_cast<T *>(store.local); }
    const T *data() const {
        return onHeap() ? store.heap.block : reinterpret_cast<const T *>(store.local);
    }
    T *begin() { return data(); }
    T *end() { return data() + size(); }
    const T *begin() const { return data(); }
    const T *end() const { return data() + size(); }
    T &operator[](size_t i) {
        assert(i < size());
        return data()[i];
    }
    const T &operator[](size_t i) const {
        assert(i < size());
        return data()[i];
    }

    // The owner's value (24 bits while inline, 31 on the heap), kept by every operation but
    // clear().
    uint32_t tag() const { return word & (onHeap() ? HEAP_TAG : INLINE_TAG); }
    void setTag(uint32_t t) {
        assert(t <= INLINE_TAG || (onHeap() && t <= HEAP_TAG));
        word = (word & ~(onHeap() ? HEAP_TAG : INLINE_TAG)) | t;
    }

    void reserve(size_t n) {
        if (n > capacity()) grow(n);
    }
    void push_back(const T &v) {
        T copy = v; // v may live in this vector
        size_t n = size();
        if (n == capacity()) grow(2 * n);
        data()[n] = copy;
        setCount(n + 1);
    }
    T *insert(const T *pos, const T &v) {
        size_t i = static_cast<size_t>(pos - begin());
        size_t n = size();
        assert(i <= n);
        T copy = v;
        if (n == capacity()) grow(2 * n);
        T *p = data();
        std::memmove(static_cast<void *>(p + i + 1), p + i, (n - i) * sizeof(T));
        p[i] = copy;
        setCount(n + 1);
        return p + i;
    }
    T *erase(const T *pos) {
        size_t i = static_cast<size_t>(pos - begin());
        size_t n = size();
        assert(i < n);
        T *p = data();
        std::memmove(static_cast<void *>(p + i), p + i + 1, (n - i - 1) * sizeof(T));
        setCount(n - 1);
        return p + i;
    }
    // Removes [first, last), keeping the order of the rest.
    T *erase(const T *first, const T *last) {
        size_t i = static_cast<size_t>(first - begin());
        size_t j = static_cast<size_t>(last - begin());
        size_t n = size();
        assert(i <= j && j <= n);
        T *p = data();
        std::memmove(static_cast<void *>(p + i), p + j, (n - j) * sizeof(T));
        setCount(n - (j - i));
        return p + i;
    }
    void pop_back() {
        assert(size() > 0);
        setCount(size() - 1);
    }
    // Empties the vector and resets the owner's value.
    void clear() {
        setCount(0);
        setTag(0);
    }
    // New elements are value-initialised.
    void resize(size_t n) {
        reserve(n);
        T *p = data();
        for (size_t i = size(); i < n; ++i)
            p[i] = T();
        setCount(n);
    }

    bool operator==(const SMALL_VECTOR &o) const {
        return std::equal(begin(), end(), o.begin(), o.end());
    }

private:
    static constexpr uint32_t ON_HEAP = 1u << 31;
    static constexpr uint32_t COUNT_SHIFT = 24;
    static constexpr uint32_t INLINE_TAG = (1u << COUNT_SHIFT) - 1;
    static constexpr uint32_t HEAP_TAG = ON_HEAP - 1;

    bool onHeap() const { return (word & ON_HEAP) != 0; }
    void setCount(size_t n) {
        if (onHeap()) {
            assert(n <= store.heap.cap);
            store.heap.count = static_cast<uint32_t>(n);
        } else {
            assert(n <= N);
            word = (word & INLINE_TAG) | static_cast<uint32_t>(n) << COUNT_SHIFT;
        }
    }
    void append(const T *from, size_t n) {
        size_t old = size();
        reserve(old + n);
        if (n != 0) std::memcpy(static_cast<void *>(data() + old), from, n * sizeof(T));
        setCount(old + n);
    }
    void grow(size_t n) {
        assert(n > capacity() && n <= UINT32_MAX);
        T *block = static_cast<T *>(::operator new(n * sizeof(T)));
        size_t count = size();
        uint32_t t = tag();
        if (count != 0) std::memcpy(static_cast<void *>(block), data(), count * sizeof(T));
        if (onHeap()) ::operator delete(store.heap.block);
        store.heap.block = block;
        store.heap.count = static_cast<uint32_t>(count);
        store.heap.cap = static_cast<uint32_t>(n);
        word = ON_HEAP | t;
    }
    void release() {
        if (onHeap()) ::operator delete(store.heap.block);
        word = 0;
    }
    // Takes o's elements and owner value and leaves o empty.
    void take(SMALL_VECTOR &o) {
        std::memcpy(static_cast<void *>(&store), &o.store, sizeof(store));
        word = o.word;
        o.word = 0;
    }

    struct HEAP_PART {
        T *block;
        uint32_t count;
        uint32_t cap;
    };
    union STORE {
        HEAP_PART heap;
        alignas(T) unsigned char local[N * sizeof(T)];
    } store{};
    uint32_t word = 0; // bit 31: on the heap; inline: count << 24 | tag; on the heap: tag
};

} // namespace kex
