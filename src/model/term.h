// Terms, names and the interning tables.
//
// A TERM is a kind and a 32-bit value, 8 bytes, copied freely. Symbolic constants, function
// terms and predicates are interned once in process-wide tables and referred to by dense
// indices, so terms compare and hash in constant time. Integers keep their value in the term
// itself (they order by value, so no table is needed to compare them).
//
// Argument lists of atoms and function terms are interned as tuples in one arena
// (TERM_TUPLES): an atom holds a 32-bit tuple id instead of an owned vector, equal argument
// lists share one id, and a tuple's storage never moves once written.
#pragma once

#include "model/idtable.h"
#include "model/page_allocator.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kex {

enum TERM_KIND : uint32_t {
    TERM_VARIABLE = 0,
    TERM_CONSTANT = 1,
    TERM_INTEGER = 2,
    TERM_NULLCONST = 3,
    TERM_FUNCTION = 4,
};

struct FUNCTION_TERM;
struct NAMES_ITEM;
template <class T>
class NAMESTABLE;

// Rules, constraints and queries hold at most this many distinct variables; substitutions are
// arrays of this size indexed by variable number.
constexpr unsigned MAX_VARIABLES = 60;

struct TERM {
    uint32_t kind = TERM_NULLCONST; // one of TERM_KIND
    uint32_t value = 0;             // variable number, table index, or the int value itself

    constexpr TERM() = default;
    constexpr TERM(uint32_t k, uint32_t v) : kind(k), value(v) {}
    // A symbolic constant, interning its name in TERM::Strings.
    explicit TERM(std::string_view name);

    static constexpr TERM variable(unsigned number) { return TERM(TERM_VARIABLE, number); }
    static constexpr TERM integer(int v) { return TERM(TERM_INTEGER, static_cast<uint32_t>(v)); }
    static TERM constant(std::string_view name) { return TERM(name); }
    static constexpr TERM function(uint32_t index) { return TERM(TERM_FUNCTION, index); }
    static constexpr TERM nullconst() { return TERM(); }

    bool isVar() const { return kind == TERM_VARIABLE; }
    bool isConstant() const { return kind == TERM_CONSTANT; }
    bool isInt() const { return kind == TERM_INTEGER; }
    bool isNull() const { return kind == TERM_NULLCONST; }
    bool isFunction() const { return kind == TERM_FUNCTION; }

    int getInt() const { return static_cast<int>(value); }
    const std::string &getName() const;       // of a constant
    const FUNCTION_TERM &getFunction() const; // of a function term
    // True when no variable occurs in the term, nested function terms included.
    bool isGround() const;

    // Three-way order: kinds first, then variable numbers, interning indices of constants and
    // function terms, or integer values.
    int operator!=(const TERM &o) const {
        if (kind != o.kind) return static_cast<int>(kind) - static_cast<int>(o.kind);
        if (kind == TERM_INTEGER) {
            int a = getInt(), b = o.getInt();
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        if (kind == TERM_NULLCONST) return 0;
        return value < o.value ? -1 : (value > o.value ? 1 : 0);
    }
    bool operator==(const TERM &o) const { return kind == o.kind && value == o.value; }
    bool operator<(const TERM &o) const { return (*this != o) < 0; }

    uint64_t hash() const { return (static_cast<uint64_t>(kind) << 32) | value; }

    std::ostream &printTo(std::ostream &out) const;

    // The interning tables of names and function terms.
    static NAMESTABLE<NAMES_ITEM> &Strings();
    static NAMESTABLE<FUNCTION_TERM> &Functions();
};

// Three-way order of argument lists: shorter lists first, then term by term.
int compare(std::span<const TERM> a, std::span<const TERM> b);
inline int compare(const std::vector<TERM> *a, const std::vector<TERM> *b) {
    return compare(a ? std::span<const TERM>(*a) : std::span<const TERM>(),
                   b ? std::span<const TERM>(*b) : std::span<const TERM>());
}

// An interned name; names order bytewise as unsigned bytes.
struct NAMES_ITEM {
    std::string name;

    const char *c_str() const { return name.c_str(); }
    // "-" followed by the name, or the name itself when it already begins with "-".
    std::string getNegativeName() const;
    int operator!=(const NAMES_ITEM &o) const { return name.compare(o.name); }
};

// The hash of names used by hash maps keyed by names (h = 5h + ch over signed bytes).
struct NAMES_ITEM_hasher {
    size_t operator()(std::string_view s) const {
        uint64_t h = 0;
        for (char ch : s)
            h = 5 * h + static_cast<uint64_t>(static_cast<int64_t>(ch));
        return static_cast<size_t>(h);
    }
};

// How a NAMESTABLE hashes and compares its values, and builds one from a look-up key.
template <class T>
struct NAMESTABLE_TRAITS;

template <>
struct NAMESTABLE_TRAITS<NAMES_ITEM> {
    using KEY = std::string_view;
    static uint64_t hash(std::string_view k) { return mixHash(NAMES_ITEM_hasher()(k)); }
    static bool equal(const NAMES_ITEM &v, std::string_view k) { return v.name == k; }
    static NAMES_ITEM make(std::string_view k) { return NAMES_ITEM{std::string(k)}; }
};

// An interning table: values in a stable store indexed by a dense id (from 0, in order of first
// insertion), and a hash index from value to id. Entries never move, change or vanish.
template <class T>
class NAMESTABLE {
public:
    using TRAITS = NAMESTABLE_TRAITS<T>;
    using KEY = typename TRAITS::KEY;

    // (index, inserted): the index of the value, interning it when new.
    std::pair<unsigned long, bool> add(const KEY &key) {
        uint64_t h = TRAITS::hash(key);
        uint32_t id = index.find(h, [&](uint32_t i) { return TRAITS::equal(values[i], key); });
        if (id != ID_TABLE::NONE) return {id, false};
        id = static_cast<uint32_t>(values.size());
        values.push_back(TRAITS::make(key));
        index.insert(h, id);
        return {id, true};
    }
    // (index, found) without interning.
    std::pair<unsigned long, bool> find(const KEY &key) const {
        uint32_t id = index.find(TRAITS::hash(key),
                                 [&](uint32_t i) { return TRAITS::equal(values[i], key); });
        if (id == ID_TABLE::NONE) return {0, false};
        return {id, true};
    }
    const T &operator[](size_t i) const { return values[i]; }
    size_t size() const { return values.size(); }

private:
    std::deque<T> values; // by index; a deque so that references stay valid while it grows
    ID_TABLE index;       // value -> index
};

// The arena of interned argument tuples. Id 0 is the empty tuple.
//
// A large ground program holds millions of short tuples, so each costs its terms and two
// 32-bit words besides: its place in the arena (block and position) and its slot in the hash
// index. The length of a tuple follows from where the next one starts: tuples fill a block in
// id order, and the last one of a block ends where the block's fill does. A tuple longer than a
// block gets a block of its own, and the next tuple starts a new block.
class TERM_TUPLES {
public:
    static TERM_TUPLES &table();

    // The id of the tuple, interning it when new.
    uint32_t intern(std::span<const TERM> terms) { return internNew(terms).first; }
    // (id, inserted): inserted tells that the tuple was new, so no atom can hold it yet.
    std::pair<uint32_t, bool> internNew(std::span<const TERM> terms);
    // The id of the tuple, or ID_TABLE::NONE when it was never interned.
    uint32_t find(std::span<const TERM> terms) const;
    std::span<const TERM> get(uint32_t id) const {
        uint32_t s = start[id];
        uint32_t block = s >> POSITION_BITS, from = s & POSITION_MASK;
        uint32_t to = fill[block];
        if (id + 1 < start.size() && start[id + 1] >> POSITION_BITS == block)
            to = start[id + 1] & POSITION_MASK;
        return {blocks[block].get() + from, to - from};
    }
    // Hints for walks over many tuples in an order unrelated to their ids: fetch the start
    // entry of a tuple some steps ahead, then (once that entry is in) its terms.
    void prefetchStart(uint32_t id) const { __builtin_prefetch(start.data() + id); }
    void prefetchTerms(uint32_t id) const {
        uint32_t s = start[id];
        __builtin_prefetch(blocks[s >> POSITION_BITS].get() + (s & POSITION_MASK));
    }
    size_t size() const { return start.size(); }

    static uint64_t hashOf(std::span<const TERM> terms);

private:
    TERM_TUPLES();
    // Places a tuple of n terms and returns where its terms go; start gets its entry.
    TERM *place(size_t n);
    // The index slot of the tuple with hash h: the one holding its id, or the empty slot where
    // it goes.
    size_t slotOf(uint64_t h, std::span<const TERM> terms) const;
    void growIndex();

    static constexpr unsigned POSITION_BITS = 16;
    static constexpr uint32_t BLOCK = 1u << POSITION_BITS; // terms per arena block
    static constexpr uint32_t POSITION_MASK = BLOCK - 1;
    static constexpr uint32_t NO_BLOCK = 0xffffffffu;
    static constexpr uint32_t EMPTY_SLOT = 0xffffffffu;

    struct FREE_TERMS {
        void operator()(TERM *p) const { ::operator delete(p); }
    };
    // The blocks stay untouched until written, so their unused ends cost no memory.
    std::vector<std::unique_ptr<TERM[], FREE_TERMS>> blocks;
    std::vector<uint32_t> fill;  // by block: terms written into it
    uint32_t current = NO_BLOCK; // the block being filled
    // The two tables by tuple id come from the system: their unwritten ends cost nothing, and
    // each one outgrown goes back at once.
    std::vector<uint32_t, PAGE_ALLOCATOR<uint32_t>>
        start; // id -> block << POSITION_BITS | position
    // The hash index, power-of-two sized. A slot holds a tuple id in its low bits (the ids are
    // fewer than the slots) and, above them, the same bits of the tuple's hash, which tell
    // most other tuples apart without reading them. Grown by rehashing every tuple from the
    // arena, so the old and the new table are never held together.
    std::vector<uint32_t, PAGE_ALLOCATOR<uint32_t>> slots;
    uint32_t slotMask = 0;
};

// Level table of function terms: the level at which each function term was first built.
class SKOLEM_LEVELS {
public:
    // Records the level unless the index already has one; true when recorded.
    bool insert(uint32_t functionIndex, unsigned level) {
        if (functionIndex >= levels.size()) levels.resize(functionIndex + 1, NONE);
        if (levels[functionIndex] != NONE) return false;
        levels[functionIndex] = level;
        order.push_back(functionIndex);
        return true;
    }
    bool find(uint32_t functionIndex, unsigned &level) const {
        if (functionIndex >= levels.size() || levels[functionIndex] == NONE) return false;
        level = levels[functionIndex];
        return true;
    }
    bool contains(uint32_t functionIndex) const {
        unsigned l;
        return find(functionIndex, l);
    }
    // The number of function terms with a level; it grows whenever a term gets its first one.
    size_t recorded() const { return order.size(); }
    // Forgets the levels recorded after the first `count`, as if those terms had not been
    // built: an instance that the grounder drops leaves no null behind, and a term that is
    // built again later is recorded then.
    void forgetAfter(size_t count) {
        while (order.size() > count) {
            levels[order.back()] = NONE;
            order.pop_back();
        }
    }

private:
    static constexpr unsigned NONE = 0xffffffffu;
    std::vector<unsigned> levels; // by function-term index, NONE when absent
    std::vector<uint32_t> order;  // the indices with a level, in the order they got it
};

// An interned function term: functor, argument tuple and ground flag. The flag is not part of
// its identity: the entry keeps the flag with which it was first interned. Depth, the null
// mark and the nesting of nulls follow from functor and arguments; they are set when the term
// is interned, so no walk over a deep term is ever needed to find them.
struct FUNCTION_TERM {
    uint32_t functor = 0;   // index into FUNCTION_TERM::Functors
    uint32_t args = 0;      // argument tuple in TERM_TUPLES
    uint32_t depth = 1;     // 1 + the deepest function argument's depth
    bool ground = false;    // no variable inside, nested terms included
    bool null = false;      // a Skolem functor occurs in it: the term names a null, not a value
    uint16_t nullDepth = 0; // Skolem functors nested in it, at most 65535

    std::span<const TERM> getArgs() const { return TERM_TUPLES::table().get(args); }
    const std::string &getFunctorName() const;

    // Interns f(args) and returns its term.
    static TERM make(std::string_view functorName, std::span<const TERM> args);
    static TERM make(uint32_t functor, std::span<const TERM> args, bool ground);
    static TERM make(uint32_t functor, std::span<const TERM> args);

    // Applies the substitution (NullConst = unbound) and interns the result, recording the
    // level of the result unless it has one already.
    TERM bindVars(const TERM *substitution, unsigned level) const;
    unsigned getNestingLevel() const { return depth; }
    void getFunctionVars(std::set<TERM> &vars) const;
    // Whether the variable occurs in the term at any depth.
    bool includesVar(TERM variable) const;
    bool isUnbound(const bool *bound) const;
    bool isUnbound(const int *position, int count) const;
    bool isUnbound(const TERM *substitution) const;

    static NAMESTABLE<NAMES_ITEM> &Functors();
    // Interns the functor of an existential variable's Skolem terms and marks it as such.
    static uint32_t addSkolemFunctor(std::string_view name);
    static bool isSkolemFunctor(uint32_t functor);
    static SKOLEM_LEVELS &FunctionIndex2SkolemLevel();
    static unsigned MaxNesting; // "-maxfuncnesting=", 0 = no limit
};

template <>
struct NAMESTABLE_TRAITS<FUNCTION_TERM> {
    using KEY = FUNCTION_TERM;
    static uint64_t hash(const FUNCTION_TERM &k) {
        return mixHash((static_cast<uint64_t>(k.functor) << 32) | k.args);
    }
    static bool equal(const FUNCTION_TERM &v, const FUNCTION_TERM &k) {
        return v.functor == k.functor && v.args == k.args;
    }
    static FUNCTION_TERM make(const FUNCTION_TERM &k) { return k; }
};

// Variable numbering of the statement being parsed: dense from 0 in order of first occurrence.
struct LOCAL_VARIABLES {
    unsigned next = 0;
    std::map<std::string, unsigned> numbers;

    unsigned record(const std::string &name) {
        auto [it, inserted] = numbers.emplace(name, next);
        if (inserted) ++next;
        return it->second;
    }
    void clear() {
        numbers.clear();
        next = 0;
    }
};

std::ostream &operator<<(std::ostream &out, const TERM &t);

} // namespace kex
