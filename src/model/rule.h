// Literals, bodies, heads, rules, constraints, weak constraints and component programs.
//
// One set of templates serves the non-ground program (over ATOM) and the ground program (over
// GATOM). Every body keeps its positive literals before its negative ones, with the position of
// the first negative literal stored as an index. Ground rules and constraints carry the model
// search's counters inline.
#pragma once

#include "model/atom.h"
#include "model/gatom.h"
#include "model/small_vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace kex {

template <class A>
struct TLITERAL {
    using ATOM_TYPE = A;

    A atom;                // the literal's atom
    bool negative = false; // negation as failure

    TLITERAL() = default;
    TLITERAL(const A &a, bool neg) : atom(a), negative(neg) {}
    TLITERAL(A &&a, bool neg) : atom(std::move(a)), negative(neg) {}

    const A &getAtom() const { return atom; }
    A &getAtom() { return atom; }
    bool isNegative() const { return negative; }

    bool operator==(const TLITERAL &o) const { return negative == o.negative && atom == o.atom; }
};

// Ordered sets of literals order by atom alone; the sign plays no part.
template <class A>
struct TLITERAL_LESS {
    bool operator()(const TLITERAL<A> &a, const TLITERAL<A> &b) const { return a.atom < b.atom; }
};

// Ground heads are mostly one to three atoms: they are kept inline like ground bodies.
template <class A>
using ATOM_STORAGE =
    std::conditional_t<std::is_same_v<A, GATOM>, SMALL_VECTOR<GATOM, 4>, std::vector<A>>;

template <class A>
struct TDISJUNCTION {
    ATOM_STORAGE<A> atoms; // in the order written or derived

    TDISJUNCTION() = default;
    explicit TDISJUNCTION(std::vector<A> v) {
        if constexpr (std::is_same_v<ATOM_STORAGE<A>, std::vector<A>>) {
            atoms = std::move(v);
        } else {
            atoms.reserve(v.size());
            for (const A &a : v)
                atoms.push_back(a);
        }
    }

    void add(const A &a) { atoms.push_back(a); }
    void add(A &&a) { atoms.push_back(std::move(a)); }
    size_t size() const { return atoms.size(); }
    bool empty() const { return atoms.empty(); }
    A &operator[](size_t i) { return atoms[i]; }
    const A &operator[](size_t i) const { return atoms[i]; }
    auto begin() { return atoms.begin(); }
    auto end() { return atoms.end(); }
    auto begin() const { return atoms.begin(); }
    auto end() const { return atoms.end(); }
};

// An optional value kept inside its owner, used like the owning pointer it replaces: a ground
// rule's head lives in the rule rather than in a heap block of its own.
template <class T>
class INLINE_BOX {
public:
    INLINE_BOX() = default;
    INLINE_BOX(std::nullptr_t) {}
    explicit INLINE_BOX(T &&v) : value(std::move(v)), present(true) {}
    INLINE_BOX(std::unique_ptr<T> p) {
        if (p) *this = INLINE_BOX(std::move(*p));
    }
    INLINE_BOX(INLINE_BOX &&o) noexcept : value(std::move(o.value)), present(o.present) {
        o.present = false;
    }
    INLINE_BOX &operator=(INLINE_BOX &&o) noexcept {
        value = std::move(o.value);
        present = o.present;
        o.present = false;
        return *this;
    }
    INLINE_BOX &operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    explicit operator bool() const { return present; }
    bool operator==(std::nullptr_t) const { return !present; }
    T *get() { return present ? &value : nullptr; }
    const T *get() const { return present ? &value : nullptr; }
    T &operator*() { return value; }
    const T &operator*() const { return value; }
    T *operator->() { return &value; }
    const T *operator->() const { return &value; }
    void reset() {
        value = T();
        present = false;
    }

private:
    T value{};
    bool present = false;
};

// A vector with the owner's value beside it, the form of SMALL_VECTOR's tag for the
// non-ground bodies.
template <class T>
class TAGGED_VECTOR : public std::vector<T> {
public:
    uint32_t tag() const { return t; }
    void setTag(uint32_t v) { t = v; }
    void clear() {
        std::vector<T>::clear();
        t = 0;
    }

private:
    uint32_t t = 0;
};

// Ground literals are small and plain: a body keeps up to two of them inline, so that the
// many short bodies of a large ground program need no heap block each. The storage also keeps
// the position of the first negative literal (its tag).
template <class L>
using LITERAL_STORAGE = std::conditional_t<std::is_trivially_copyable_v<L> && sizeof(L) <= 8,
                                           SMALL_VECTOR<L, 16 / sizeof(L)>, TAGGED_VECTOR<L>>;

template <class L>
class TCONJUNCTION {
public:
    using LITERAL = L;
    using iterator = typename LITERAL_STORAGE<L>::iterator;
    using const_iterator = typename LITERAL_STORAGE<L>::const_iterator;

    TCONJUNCTION() = default;
    TCONJUNCTION(const TCONJUNCTION &o) : literals(o.literals) {}
    TCONJUNCTION(TCONJUNCTION &&o) noexcept = default;
    TCONJUNCTION &operator=(const TCONJUNCTION &o) {
        literals = o.literals;
        return *this;
    }
    TCONJUNCTION &operator=(TCONJUNCTION &&o) noexcept = default;

    // Appends a negative literal; inserts a positive one after the last positive literal.
    void add(const L &l) {
        if (l.negative) {
            literals.push_back(l);
        } else {
            size_t at = firstNeg();
            literals.insert(literals.begin() + static_cast<ptrdiff_t>(at), l);
            setFirstNeg(at + 1);
        }
    }
    // Adds the literal unless an equal literal is already in the part of its sign.
    void addUnique(const L &l) {
        if (!contains(l)) add(l);
    }
    // Like addUnique, keeping each part sorted by the atom order.
    void addOrderedUnique(const L &l) {
        if (contains(l)) return;
        size_t lo = l.negative ? firstNeg() : 0;
        size_t hi = l.negative ? literals.size() : firstNeg();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if ((literals[mid].atom != l.atom) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        literals.insert(literals.begin() + static_cast<ptrdiff_t>(lo), l);
        if (!l.negative) setFirstNeg(firstNeg() + 1);
    }
    // Whether an equal literal (same sign) is in the part of its sign.
    bool contains(const L &l) const {
        size_t lo = l.negative ? firstNeg() : 0;
        size_t hi = l.negative ? literals.size() : firstNeg();
        for (size_t i = lo; i < hi; ++i)
            if (literals[i].atom == l.atom) return true;
        return false;
    }
    void erase(size_t i) {
        literals.erase(literals.begin() + static_cast<ptrdiff_t>(i));
        if (i < firstNeg()) setFirstNeg(firstNeg() - 1);
    }
    void clear() { literals.clear(); }
    void reserve(size_t n) { literals.reserve(n); }

    size_t size() const { return literals.size(); }
    bool empty() const { return literals.empty(); }
    L &operator[](size_t i) { return literals[i]; }
    const L &operator[](size_t i) const { return literals[i]; }
    iterator begin() { return literals.begin(); }
    iterator end() { return literals.end(); }
    const_iterator begin() const { return literals.begin(); }
    const_iterator end() const { return literals.end(); }
    // The positive part [begin, neg_begin) and the negative part [neg_begin, end).
    iterator pos_begin() { return literals.begin(); }
    iterator pos_end() { return literals.begin() + static_cast<ptrdiff_t>(firstNeg()); }
    iterator neg_begin() { return pos_end(); }
    iterator neg_end() { return literals.end(); }
    const_iterator pos_begin() const { return literals.begin(); }
    const_iterator pos_end() const { return literals.begin() + static_cast<ptrdiff_t>(firstNeg()); }
    const_iterator neg_begin() const { return pos_end(); }
    const_iterator neg_end() const { return literals.end(); }
    size_t firstNegative() const { return firstNeg(); }
    size_t positiveSize() const { return firstNeg(); }
    size_t negativeSize() const { return literals.size() - firstNeg(); }

    bool operator==(const TCONJUNCTION &o) const { return literals == o.literals; }

private:
    // The position of the first negative literal (size() when none).
    size_t firstNeg() const { return literals.tag(); }
    void setFirstNeg(size_t i) { literals.setTag(static_cast<uint32_t>(i)); }

    // Positive literals first. A ground constraint keeps its counters in this member's tail
    // padding.
    [[no_unique_address]] LITERAL_STORAGE<L> literals;
};

// Why a ground rule, constraint or weak constraint is satisfied under the search: one bit for
// a false body literal, one for a true head atom. A rule satisfied by its head alone still
// follows its body (a body literal turning false adds the body bit); constraints, having no
// head, are unsatisfied or satisfied by the body.
enum SATISFACTION : uint32_t {
    UNSATISFIED = 0,
    SATISFIED_BY_BODY = 1,
    SATISFIED_BY_HEAD = 2,
    SATISFIED_BY_BOTH = SATISFIED_BY_BODY | SATISFIED_BY_HEAD,
};

// The counters that the model search keeps in each ground rule; the non-ground form has none.
template <class A>
struct RULE_COUNTERS {};

template <>
struct RULE_COUNTERS<GATOM> {
    uint32_t gusBodyCount = 0;        // positive in-component body atoms not yet supported
    bool gusPending = false;          // set while gusBodyCount is non-zero
    bool inHCFComponent = true;       // no head atom in a component that is not head-cycle-free
    uint32_t satisfied = UNSATISFIED; // a SATISFACTION
    uint32_t undefHead = 0;           // head atoms neither true nor false
    uint32_t undefPosBody = 0;        // positive body literals not yet true
    uint32_t undefNegBody = 0;        // negative body literals whose atom is undefined
    uint32_t mbtHead = 0;             // head atoms that are must-be-true
    uint32_t mbtPosBody = 0;          // positive body atoms that are must-be-true
    uint32_t trueHeadPos = 0;         // 1-based head position that satisfied the rule; 0 = none

    // The counters a copied rule keeps (from satisfied on).
    void copyCounters(const RULE_COUNTERS &o) {
        satisfied = o.satisfied;
        undefHead = o.undefHead;
        undefPosBody = o.undefPosBody;
        undefNegBody = o.undefNegBody;
        mbtHead = o.mbtHead;
        mbtPosBody = o.mbtPosBody;
        trueHeadPos = o.trueHeadPos;
    }
};

template <class A, class L>
class TRULE : public RULE_COUNTERS<A> {
public:
    using HEAD = TDISJUNCTION<A>;
    using BODY = TCONJUNCTION<L>;
    using HEAD_PTR =
        std::conditional_t<std::is_same_v<A, GATOM>, INLINE_BOX<HEAD>, std::unique_ptr<HEAD>>;

    TRULE() = default;
    TRULE(const HEAD *h, const BODY *b) { init(h, b); }
    TRULE(HEAD &&h) : head(boxed(std::move(h))) {}
    TRULE(HEAD &&h, BODY &&b)
        : head(boxed(std::move(h))), body(std::make_unique<BODY>(std::move(b))) {}
    TRULE(const TRULE &o) : RULE_COUNTERS<A>() {
        init(o.head.get(), o.body.get());
        if constexpr (std::is_same_v<A, GATOM>) this->copyCounters(o);
    }
    TRULE(TRULE &&o) noexcept = default;
    TRULE &operator=(const TRULE &o) {
        if (this == &o) return *this;
        erase();
        init(o.head.get(), o.body.get());
        return *this;
    }
    TRULE &operator=(TRULE &&o) noexcept = default;

    // Deep copies of the given head and body; null stays null.
    void init(const HEAD *h, const BODY *b) {
        head = h ? boxed(HEAD(*h)) : nullptr;
        body = b ? std::make_unique<BODY>(*b) : nullptr;
    }
    void erase() {
        head.reset();
        body.reset();
    }

    bool hasHead() const { return head != nullptr; }
    bool hasBody() const { return body != nullptr; }
    HEAD *getHead() { return head.get(); }
    const HEAD *getHead() const { return head.get(); }
    BODY *getBody() { return body.get(); }
    const BODY *getBody() const { return body.get(); }
    bool isDisjunctive() const { return head && head->size() > 1; }

    HEAD_PTR head;              // null when the rule has no head
    std::unique_ptr<BODY> body; // null for a fact

private:
    static HEAD_PTR boxed(HEAD &&h) {
        if constexpr (std::is_same_v<HEAD_PTR, std::unique_ptr<HEAD>>)
            return std::make_unique<HEAD>(std::move(h));
        else
            return HEAD_PTR(std::move(h));
    }
};

// Extra fields of a constraint: the non-ground form flags system-made constraints, the ground
// form carries search counters.
template <class L>
struct CONSTRAINT_FIELDS {
    bool internal = false;        // added by the system (strong negation, query)
    bool queryConstraint = false; // added by the query handling
};

// Whether one is satisfied the model search keeps apart, a bit per constraint.
template <>
struct CONSTRAINT_FIELDS<TLITERAL<GATOM>> {
    uint32_t undefPosBody = 0; // positive body literals not yet true
    uint32_t undefNegBody = 0; // negative body literals whose atom is undefined
};

// An integrity constraint: a body, plus the form's extra fields.
template <class L>
class TCONSTRAINT : public TCONJUNCTION<L>, public CONSTRAINT_FIELDS<L> {
public:
    TCONSTRAINT() = default;
    explicit TCONSTRAINT(const TCONJUNCTION<L> &body) : TCONJUNCTION<L>(body) {}
    explicit TCONSTRAINT(TCONJUNCTION<L> &&body) : TCONJUNCTION<L>(std::move(body)) {}

    TCONJUNCTION<L> &getBody() { return *this; }
    const TCONJUNCTION<L> &getBody() const { return *this; }
};

// A weak constraint: a constraint with a weight (thousandths) and a level.
template <class L>
class TWEAKCONSTRAINT : public TCONSTRAINT<L> {
public:
    TWEAKCONSTRAINT() = default;
    TWEAKCONSTRAINT(const TCONJUNCTION<L> &body, TERM w, TERM l)
        : TCONSTRAINT<L>(body), weight(w), level(l) {}
    TWEAKCONSTRAINT(TCONJUNCTION<L> &&body, TERM w, TERM l)
        : TCONSTRAINT<L>(std::move(body)), weight(w), level(l) {}

    std::pair<TERM, TERM> getWeights() const { return {weight, level}; }

    TERM weight; // an integer in thousandths, or a variable
    TERM level;  // an integer (1 or more), or a variable
};

// The rules of one component: exit rules [0, split), recursive rules [split, end). The rules
// are not owned.
template <class R>
struct TPROGRAM {
    std::vector<R *> rules;
    size_t split = 0;

    TPROGRAM() = default;
    TPROGRAM(const TPROGRAM &o) = default;

    void addExit(R *r) {
        rules.insert(rules.begin() + static_cast<ptrdiff_t>(split), r);
        ++split;
    }
    void addRecursive(R *r) { rules.push_back(r); }
    size_t size() const { return rules.size(); }
    bool empty() const { return rules.empty(); }
    auto begin() const { return rules.begin(); }
    auto end() const { return rules.end(); }
    auto exit_begin() const { return rules.begin(); }
    auto exit_end() const { return rules.begin() + static_cast<ptrdiff_t>(split); }
    auto recursive_begin() const { return exit_end(); }
    auto recursive_end() const { return rules.end(); }
};

using LITERAL = TLITERAL<ATOM>;
using GLITERAL = TLITERAL<GATOM>;
using DISJUNCTION = TDISJUNCTION<ATOM>;
using GDISJUNCTION = TDISJUNCTION<GATOM>;
using CONJUNCTION = TCONJUNCTION<LITERAL>;
using GCONJUNCTION = TCONJUNCTION<GLITERAL>;
using RULE = TRULE<ATOM, LITERAL>;
using GRULE = TRULE<GATOM, GLITERAL>;
using CONSTRAINT = TCONSTRAINT<LITERAL>;
using GCONSTRAINT = TCONSTRAINT<GLITERAL>;
using WEAKCONSTRAINT = TWEAKCONSTRAINT<LITERAL>;
using GWEAKCONSTRAINT = TWEAKCONSTRAINT<GLITERAL>;
using PROGRAM = TPROGRAM<RULE>;
using GPROGRAM = TPROGRAM<GRULE>;

using RULES = std::vector<RULE>;
using GRULES = std::vector<GRULE>;
using CONSTRAINTS = std::vector<CONSTRAINT>;
using GCONSTRAINTS = std::vector<GCONSTRAINT>;
using WEAKCONSTRAINTS = std::vector<WEAKCONSTRAINT>;
using GWEAKCONSTRAINTS = std::vector<GWEAKCONSTRAINT>;

// A large ground program is mostly two-literal constraints: their size is the program's.
static_assert(sizeof(GCONSTRAINT) <= 32, "a two-literal ground constraint fits in 32 bytes");

inline bool GINTERPRET::isFalse(const GLITERAL &l) const {
    TruthValue v = values[l.atom.index];
    return l.negative ? holds(v) : v == TV_FALSE;
}

// Printers in the program syntax.
// A ground atom as its atom, or under "-satlike" (unless an aggregate atom) as its number.
std::ostream &printGround(std::ostream &out, const GATOM &a);
std::ostream &operator<<(std::ostream &out, const LITERAL &l);
std::ostream &operator<<(std::ostream &out, const GLITERAL &l);
std::ostream &operator<<(std::ostream &out, const RULE &r);
std::ostream &operator<<(std::ostream &out, const GRULE &r);
std::ostream &operator<<(std::ostream &out, const CONSTRAINT &c);
std::ostream &operator<<(std::ostream &out, const GCONSTRAINT &c);
std::ostream &operator<<(std::ostream &out, const WEAKCONSTRAINT &c);
std::ostream &operator<<(std::ostream &out, const GWEAKCONSTRAINT &c);
std::ostream &operator<<(std::ostream &out, const CONJUNCTION &c);
std::ostream &operator<<(std::ostream &out, const GCONJUNCTION &c);

// Prints the elements of [first, last) with the separator between consecutive ones.
template <class It>
std::ostream &print_list(std::ostream &out, It first, It last, const char *separator) {
    for (It it = first; it != last; ++it) {
        if (it != first) out << separator;
        out << *it;
    }
    return out;
}

} // namespace kex
