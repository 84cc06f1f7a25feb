/*
 * Keeps the process-wide interning tables for names, functors, function terms and argument tuples,
 * and builds and walks function terms. Constants and function terms become dense indices into
 * tables created on first use. FUNCTION_TERM::make first interns its argument list in the
 * TERM_TUPLES arena, then takes depth, the null mark and null nesting from the inner terms'
 * entries, which are already interned, and finally interns the entry itself. The arena packs
 * tuples into fixed blocks and finds duplicates through an open-addressing index. bindVars and the
 * isUnbound checks recurse through nested function terms, and bindVars records each result's level
 * in the shared level table.
 */
#include "model/term.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace kex {

// The tables live for the whole process; they are built on first use and never destroyed, so
// neither static construction nor destruction order can reach a dead table.
NAMESTABLE<NAMES_ITEM> &TERM::Strings() {
    static auto *table = new NAMESTABLE<NAMES_ITEM>();
    return *table;
}

NAMESTABLE<FUNCTION_TERM> &TERM::Functions() {
    static auto *table = new NAMESTABLE<FUNCTION_TERM>();
    return *table;
}

NAMESTABLE<NAMES_ITEM> &FUNCTION_TERM::Functors() {
    static auto *table = new NAMESTABLE<NAMES_ITEM>();
    return *table;
}

SKOLEM_LEVELS &FUNCTION_TERM::FunctionIndex2SkolemLevel() {
    static auto *table = new SKOLEM_LEVELS();
    return *table;
}

unsigned FUNCTION_TERM::MaxNesting = 0;

TERM::TERM(std::string_view name)
    : kind(TERM_CONSTANT), value(static_cast<uint32_t>(Strings().add(name).first)) {}

const std::string &TERM::getName() const {
    assert(kind == TERM_CONSTANT);
    return Strings()[value].name;
}

const FUNCTION_TERM &TERM::getFunction() const {
    assert(kind == TERM_FUNCTION);
    return Functions()[value];
}

bool TERM::isGround() const {
    if (kind == TERM_VARIABLE) return false;
    if (kind != TERM_FUNCTION) return true;
    return getFunction().ground;
}

int compare(std::span<const TERM> a, std::span<const TERM> b) {
    // Length decides first: a list of 2 terms orders before one of 3 whatever their terms are.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        if (int c = a[i] != b[i]) return c;
    return 0;
}

std::string NAMES_ITEM::getNegativeName() const {
    // Avoids a doubled prefix: "-p" stays "-p", while "p" becomes "-p".
    if (!name.empty() && name[0] == '-') return name;
    return "-" + name;
}

// ---------------------------------------------------------------------------------------------
// Tuples

TERM_TUPLES &TERM_TUPLES::table() {
    static auto *tuples = new TERM_TUPLES();
    return *tuples;
}

TERM_TUPLES::TERM_TUPLES() {
    // Reserves one 4096-byte page of start entries up front.
    start.reserve(4096 / sizeof(uint32_t));
    // Id 0: the empty tuple.
    place(0);
    // Builds the first 16-slot index, which enters the empty tuple as id 0.
    growIndex();
}

uint64_t TERM_TUPLES::hashOf(std::span<const TERM> terms) {
    // Seeding with the length makes the hash depend on the number of terms as well as on their
    // values.
    uint64_t h = terms.size();
    for (const TERM &t : terms)
        h = combineHash(h, t.hash());
    return h;
}

TERM *TERM_TUPLES::place(size_t n) {
    // A start entry and a fill count are 32-bit, so a longer tuple cannot be recorded.
    if (n > UINT32_MAX) throw std::bad_alloc();
    bool own = n > BLOCK;
    // Opens a block for an oversized tuple, before the first tuple, or when the current block
    // lacks room. For example, with fill 65530 and n = 10, 65540 exceeds 65536, so a new block is
    // opened. The old block's last 6 slots stay unused, and its last tuple still ends at that
    // block's fill.
    if (own || current == NO_BLOCK || fill[current] + n > BLOCK) {
        // Block numbers must fit beside a position in a start entry.
        if (blocks.size() >> (32 - POSITION_BITS) != 0) throw std::bad_alloc();
        size_t terms = own ? n : BLOCK;
        // Raw storage: no TERM constructor runs here, and internNew fills the terms with memcpy.
        blocks.emplace_back(static_cast<TERM *>(::operator new(terms * sizeof(TERM))));
        fill.push_back(0);
        current = static_cast<uint32_t>(blocks.size() - 1);
    }
    uint32_t block = current;
    uint32_t position = fill[block];
    // Packing example: block 3, position 100 gives 3 << 16 | 100 = 196708.
    start.push_back(block << POSITION_BITS | position);
    // A block of its own is full at once: the next tuple starts a new block.
    fill[block] += static_cast<uint32_t>(n);
    return blocks[block].get() + position;
}

size_t TERM_TUPLES::slotOf(uint64_t h, std::span<const TERM> terms) const {
    // The tag is the upper hash word with the id bits cleared. With 16 slots (mask 15) it keeps
    // bits 4 to 31.
    uint32_t tag = static_cast<uint32_t>(h >> 32) & ~slotMask;
    // Linear probing ends because the load stays below 3/4, so some slot is always empty.
    for (size_t i = h & slotMask;; i = (i + 1) & slotMask) {
        uint32_t s = slots[i];
        if (s == EMPTY_SLOT) return i;
        // A tag mismatch skips the slot without reading the arena.
        if ((s & ~slotMask) != tag) continue;
        std::span<const TERM> stored = get(s & slotMask);
        if (stored.size() == terms.size() &&
            std::memcmp(stored.data(), terms.data(), terms.size() * sizeof(TERM)) == 0)
            return i;
    }
}

void TERM_TUPLES::growIndex() {
    // At most 2^31 slots: the ids stay below 3/4 of them, so a slot never equals EMPTY_SLOT.
    size_t size = slots.empty() ? 16 : slots.size() * 2;
    if (size > (size_t{1} << 31)) throw std::bad_alloc();
    // Swapping with an empty vector frees the old slots before the new ones are allocated.
    decltype(slots)().swap(slots);
    slots.assign(size, EMPTY_SLOT);
    slotMask = static_cast<uint32_t>(size - 1);
    for (uint32_t id = 0; id < start.size(); ++id) {
        std::span<const TERM> terms = get(id);
        uint64_t h = hashOf(terms);
        size_t i = h & slotMask;
        while (slots[i] != EMPTY_SLOT)
            i = (i + 1) & slotMask;
        // The ids are distinct, so rehashing needs no tuple comparisons, only a free slot.
        slots[i] = (static_cast<uint32_t>(h >> 32) & ~slotMask) | id;
    }
}

uint32_t TERM_TUPLES::find(std::span<const TERM> terms) const {
    // The empty tuple is always id 0 and needs no hashing.
    if (terms.empty()) return 0;
    uint32_t s = slots[slotOf(hashOf(terms), terms)];
    return s == EMPTY_SLOT ? ID_TABLE::NONE : s & slotMask;
}

std::pair<uint32_t, bool> TERM_TUPLES::internNew(std::span<const TERM> terms) {
    if (terms.empty()) return {0, false};
    uint64_t h = hashOf(terms);
    size_t i = slotOf(h, terms);
    if (slots[i] != EMPTY_SLOT) return {slots[i] & slotMask, false};
    uint32_t id = static_cast<uint32_t>(start.size());
    TERM *p = place(terms.size());
    std::memcpy(static_cast<void *>(p), terms.data(), terms.size() * sizeof(TERM));
    // Keeps ids under 3/4 of the slots. With 16 slots, entering id 12 gives 13 * 4 = 52 > 48, so
    // the index grows to 32 first.
    if ((size_t{id} + 1) * 4 > slots.size() * 3) {
        growIndex(); // the new tuple is placed: the rehash enters it
    } else {
        slots[i] = (static_cast<uint32_t>(h >> 32) & ~slotMask) | id;
    }
    return {id, true};
}

// ---------------------------------------------------------------------------------------------
// Function terms

const std::string &FUNCTION_TERM::getFunctorName() const {
    return Functors()[functor].name;
}

// Functors by index: true for those of Skolem terms.
static std::vector<bool> &skolemFunctors() {
    static auto *marks = new std::vector<bool>();
    return *marks;
}

uint32_t FUNCTION_TERM::addSkolemFunctor(std::string_view name) {
    // add returns the existing index for a known name, so marking twice is harmless; marks grows
    // with false for the functors in between.
    uint32_t f = static_cast<uint32_t>(Functors().add(name).first);
    std::vector<bool> &marks = skolemFunctors();
    if (f >= marks.size()) marks.resize(f + 1, false);
    marks[f] = true;
    return f;
}

bool FUNCTION_TERM::isSkolemFunctor(uint32_t functor) {
    const std::vector<bool> &marks = skolemFunctors();
    return functor < marks.size() && marks[functor];
}

TERM FUNCTION_TERM::make(uint32_t functor, std::span<const TERM> args, bool ground) {
    const bool skolem = isSkolemFunctor(functor);
    // Depth starts at 1, and a later loop raises it. Only functor and tuple identify the entry.
    FUNCTION_TERM f{functor, TERM_TUPLES::table().intern(args), 1, ground, skolem};
    uint16_t innerNulls = 0;
    for (const TERM &t : args) {
        if (!t.isFunction()) continue;
        const FUNCTION_TERM &inner = t.getFunction();
        // For example, f(g(a)): g has depth 1, so f gets depth 2.
        f.depth = std::max(f.depth, inner.depth + 1);
        f.null = f.null || inner.null;
        innerNulls = std::max(innerNulls, inner.nullDepth);
    }
    // Counts Skolem functors along the deepest chain and saturates at 65535: sk(sk(a)) gets 2, and
    // f(sk(a)) gets 1.
    f.nullDepth =
        skolem && innerNulls < UINT16_MAX ? static_cast<uint16_t>(innerNulls + 1) : innerNulls;
    // When this functor and tuple were already interned, add returns the old entry, so its ground
    // flag and derived fields are kept.
    return TERM::function(static_cast<uint32_t>(TERM::Functions().add(f).first));
}

TERM FUNCTION_TERM::make(uint32_t functor, std::span<const TERM> args) {
    bool ground = true;
    for (const TERM &t : args)
        if (!t.isGround()) ground = false;
    return make(functor, args, ground);
}

TERM FUNCTION_TERM::make(std::string_view functorName, std::span<const TERM> args) {
    return make(static_cast<uint32_t>(Functors().add(functorName).first), args);
}

// A small argument buffer on the stack; long argument lists spill to the heap.
class TERM_BUFFER {
public:
    explicit TERM_BUFFER(size_t n) : count(n) {
        if (n > INLINE) heap.resize(n);
    }
    // More than 8 arguments use the heap vector, and up to 8 use the inline array.
    TERM *data() { return count > INLINE ? heap.data() : local; }
    std::span<const TERM> span() { return {data(), count}; }

private:
    static constexpr size_t INLINE = 8;
    size_t count;
    TERM local[INLINE];
    std::vector<TERM> heap;
};

TERM FUNCTION_TERM::bindVars(const TERM *substitution, unsigned level) const {
    std::span<const TERM> in = getArgs();
    TERM_BUFFER buffer(in.size());
    TERM *out = buffer.data();
    bool resultGround = true;
    for (size_t i = 0; i < in.size(); ++i) {
        const TERM &t = in[i];
        // The substitution is indexed by variable number. A NullConst entry leaves the variable in
        // place.
        if (t.isVar() && !substitution[t.value].isNull())
            out[i] = substitution[t.value];
        else if (t.isFunction())
            out[i] = t.getFunction().bindVars(substitution, level);
        else
            out[i] = t;
        if (!out[i].isGround()) resultGround = false;
    }
    // The flag describes the result, not the term that was bound.
    TERM result = make(functor, buffer.span(), resultGround);
    // insert keeps a level that is already recorded, so a term rebuilt later keeps its first
    // level.
    FunctionIndex2SkolemLevel().insert(result.value, level);
    return result;
}

void FUNCTION_TERM::getFunctionVars(std::set<TERM> &vars) const {
    for (const TERM &t : getArgs()) {
        if (t.isVar())
            vars.insert(t);
        else if (t.isFunction())
            t.getFunction().getFunctionVars(vars);
    }
}

bool FUNCTION_TERM::includesVar(TERM variable) const {
    if (!variable.isVar()) return false;
    for (const TERM &t : getArgs()) {
        if (t.isVar() && t.value == variable.value) return true;
        if (t.isFunction() && t.getFunction().includesVar(variable)) return true;
    }
    return false;
}

template <class Unbound>
static bool anyUnbound(const FUNCTION_TERM &f, Unbound unbound) {
    // A ground term holds no variable, so it cannot be unbound. The same test prunes ground inner
    // terms below.
    if (f.ground) return false;
    for (const TERM &t : f.getArgs()) {
        if (t.isVar()) {
            if (unbound(t.value)) return true;
        } else if (t.isFunction() && !t.getFunction().ground) {
            if (anyUnbound(t.getFunction(), unbound)) return true;
        }
    }
    return false;
}

bool FUNCTION_TERM::isUnbound(const bool *bound) const {
    // Bound here means the flag array has true at the variable's number.
    return anyUnbound(*this, [&](uint32_t v) { return !bound[v]; });
}

bool FUNCTION_TERM::isUnbound(const int *position, int count) const {
    // Bound here means the variable's position is below count.
    return anyUnbound(*this, [&](uint32_t v) { return position[v] >= count; });
}

bool FUNCTION_TERM::isUnbound(const TERM *substitution) const {
    // Bound here means the substitution holds a non-null term for the variable.
    return anyUnbound(*this, [&](uint32_t v) { return substitution[v].isNull(); });
}

} // namespace kex
