/*
 * Implements atoms: a predicate index into a process-wide name table, an interned argument tuple,
 * and for aggregate predicates an owned AGGREGATEATOM. PREDICATE_NAMES assigns dense indices to
 * names and keeps arity, type and a hidden flag per index in parallel vectors. Atoms are built by
 * name, deep-copied together with their aggregate, substituted under a variable binding, ordered,
 * hashed, filtered for output, and paired with their strong-negation twin through a leading '-'.
 */
#include "model/atom.h"

#include "model/aggregate.h"
#include "model/failure.h"
#include "model/output.h"

#include <cstdlib>
#include <iostream>

namespace kex {

// ---------------------------------------------------------------------------------------------
// Predicate table

PREDICATE_NAMES &ATOM::Predicates() {
    static auto *table = new PREDICATE_NAMES();
    return *table;
}

// Names with these prefixes are left out of output; builtins are exempt, as the add method below
// shows.
bool PREDICATE_NAMES::isHiddenName(std::string_view n) {
    return n.starts_with("\"_") || n.starts_with("aux#") || n.starts_with("#") ||
           n.starts_with("__") || n.starts_with("magic#");
}

std::pair<unsigned long, bool> PREDICATE_NAMES::add(std::string_view name, unsigned ar, TYPE kind) {
    // A new name gets the next index, and every parallel vector grows by one. For a known name, a
    // different arity fails, and a type can change only from TYPE_UNKNOWN. Example: "p" added with
    // arity 2 and later with arity 3 gives {index, false}.
    auto [key, inserted] = keys.add(name);
    if (inserted) {
        uint32_t index = static_cast<uint32_t>(type.size());
        keyToIndex.push_back(index);
        nameKey.push_back(static_cast<uint32_t>(key));
        type.push_back(kind);
        arity.push_back(ar);
        hidden.push_back(kind != TYPE_BUILTIN && isHiddenName(name));
        return {index, true};
    }
    uint32_t index = keyToIndex[key];
    if (arity[index] != ar) return {index, false};
    if (kind != TYPE_UNKNOWN && kind != type[index]) {
        if (type[index] != TYPE_UNKNOWN) return {index, false};
        type[index] = kind;
    }
    return {index, true};
}

std::pair<unsigned long, bool> PREDICATE_NAMES::find(std::string_view name) const {
    auto [key, found] = keys.find(name);
    if (!found) return {0, false};
    return {keyToIndex[key], true};
}

void PREDICATE_NAMES::rename(unsigned long index, std::string_view newName) {
    // The new name's key maps to the same index while the old key keeps its mapping, so both names
    // find the predicate; getName follows nameKey to the new one.
    auto [key, inserted] = keys.add(newName);
    if (inserted)
        keyToIndex.push_back(static_cast<uint32_t>(index));
    else
        keyToIndex[key] = static_cast<uint32_t>(index);
    nameKey[index] = static_cast<uint32_t>(key);
}

// ---------------------------------------------------------------------------------------------
// Construction and copying

ATOM::ATOM(std::string_view name, std::span<const TERM> terms, PREDICATE_NAMES::TYPE kind) {
    unsigned ar = static_cast<unsigned>(terms.size());
    auto [index, ok] = Predicates().add(name, ar, kind);
    // TYPE_LOOKUP accepts a mismatch silently. An equal arity here means a type conflict, which is
    // reported as an internal error; a different arity ends the run with a message naming both
    // arities.
    if (!ok && kind != PREDICATE_NAMES::TYPE_LOOKUP) {
        unsigned stored = Predicates().arity[index];
        if (stored == ar) InternalError("ATOM constructor");
        endWithMessage(EXIT_STATUS_ERROR, name, ", first used with arity ", stored,
                       ", now seen with arity ", ar, ".");
    }
    predicate = static_cast<uint32_t>(index);
    args = TERM_TUPLES::table().intern(terms);
}

ATOM::ATOM(const ATOM &o) : predicate(o.predicate), args(o.args) {
    if (o.aggregate) aggregate = new AGGREGATEATOM(*o.aggregate);
}

ATOM &ATOM::operator=(const ATOM &o) {
    if (this == &o) return *this;
    // The copy is made before the old aggregate is deleted, so a failing allocation leaves this
    // atom unchanged.
    AGGREGATEATOM *copy = o.aggregate ? new AGGREGATEATOM(*o.aggregate) : nullptr;
    delete aggregate;
    predicate = o.predicate;
    args = o.args;
    aggregate = copy;
    return *this;
}

ATOM &ATOM::operator=(ATOM &&o) noexcept {
    if (this == &o) return *this;
    delete aggregate;
    predicate = o.predicate;
    args = o.args;
    aggregate = o.aggregate;
    // Nulling the source's pointer leaves exactly one owner to delete the aggregate.
    o.aggregate = nullptr;
    return *this;
}

ATOM::~ATOM() {
    delete aggregate;
}

// A small buffer for building argument lists without touching the heap.
namespace {
class ARG_BUFFER {
public:
    // Up to 16 terms live in the local array and more go to the vector; the count is fixed at
    // construction.
    explicit ARG_BUFFER(size_t n) : count(n) {
        if (n > INLINE) heap.resize(n);
    }
    TERM *data() { return count > INLINE ? heap.data() : local; }
    std::span<const TERM> span() { return {data(), count}; }

private:
    static constexpr size_t INLINE = 16;
    size_t count;
    TERM local[INLINE];
    std::vector<TERM> heap;
};
} // namespace

ATOM::ATOM(const ATOM &o, const TERM *substitution, unsigned level) : predicate(o.predicate) {
    // An aggregate atom keeps its default args and carries only the substituted aggregate.
    if (o.aggregate) {
        aggregate = new AGGREGATEATOM(*o.aggregate, substitution, level);
        return;
    }
    std::span<const TERM> in = o.getParams();
    if (in.empty()) return;
    ARG_BUFFER buffer(in.size());
    TERM *out = buffer.data();
    bool changed = false;
    // A bound variable takes its value and function terms rebind their variables. The tuple is
    // re-interned only when some term changed. Example: p(X,a) with X bound to 3 interns p(3,a),
    // while p(a,b) reuses o.args.
    for (size_t i = 0; i < in.size(); ++i) {
        const TERM &t = in[i];
        if (t.isVar() && !substitution[t.value].isNull())
            out[i] = substitution[t.value];
        else if (t.isFunction())
            out[i] = t.getFunction().bindVars(substitution, level);
        else
            out[i] = t;
        changed |= !(out[i] == t);
    }
    args = changed ? TERM_TUPLES::table().intern(buffer.span()) : o.args;
}

void ATOM::setParam(size_t i, const TERM &t) {
    // Tuples are interned, so one changed argument means building and interning a whole new tuple;
    // i must be below the arity.
    std::span<const TERM> in = getParams();
    ARG_BUFFER buffer(in.size());
    std::copy(in.begin(), in.end(), buffer.data());
    buffer.data()[i] = t;
    args = TERM_TUPLES::table().intern(buffer.span());
}

bool ATOM::isGround() const {
    // For aggregates only the guards count; variables inside the function are not checked.
    if (aggregate) return !aggregate->lowerGuard.isVar() && !aggregate->upperGuard.isVar();
    for (const TERM &t : getParams())
        if (!t.isGround()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Order and hash

static int flagOrder(bool a, bool b) {
    if (a == b) return 0;
    return a ? 1 : -1;
}

int operator!=(const ATOM &a, const ATOM &b) {
    // Three-way order: predicate index, then non-aggregate before aggregate, then arguments, with
    // equal tuple ids matching at once. Aggregates compare flags, guards and assignment, then
    // their functions.
    if (a.getIndex() != b.getIndex()) return a.getIndex() < b.getIndex() ? -1 : 1;
    if (!a.isAggregate() || !b.isAggregate()) {
        if (a.isAggregate() != b.isAggregate()) return a.isAggregate() ? 1 : -1;
        if (a.getTuple() == b.getTuple()) return 0;
        return compare(a.getParams(), b.getParams());
    }
    const AGGREGATEATOM &x = a.getAggregate(), &y = b.getAggregate();
    if (int c = flagOrder(x.lowerInclusive, y.lowerInclusive)) return c;
    if (int c = x.lowerGuard != y.lowerGuard) return c;
    if (int c = flagOrder(x.upperInclusive, y.upperInclusive)) return c;
    if (int c = x.upperGuard != y.upperGuard) return c;
    if (x.assignment != y.assignment) return x.assignment ? 1 : -1;
    return x.getFunction() != y.getFunction();
}

uint64_t ATOM::hash() const {
    // Predicate index in the high 32 bits, tuple id in the low 32.
    uint64_t h = mixHash((static_cast<uint64_t>(predicate) << 32) | args);
    if (aggregate) h = combineHash(h, aggregate->hash());
    return h;
}

// ---------------------------------------------------------------------------------------------
// Output filter and strong-negation twins

bool ATOM::isCensored() const {
    // Hidden predicates are always censored. With no filters, nothing else is. A '-' name is kept
    // only when its positive name is in PredFilter; any other name is kept when it is in
    // PredFilter or PredPFilter.
    if (Predicates().hidden[predicate]) return true;
    if (PredFilter.empty() && PredPFilter.empty()) return false;
    const std::string &name = getName();
    if (!name.empty() && name[0] == '-') return PredFilter.count(name.substr(1)) == 0;
    if (PredFilter.count(name)) return false;
    return PredPFilter.count(name) == 0;
}

std::string ATOM::complementaryName() const {
    // Example: "-p" gives "p" and "p" gives "-p".
    const std::string &name = getName();
    if (!name.empty() && name[0] == '-') return name.substr(1);
    return "-" + name;
}

bool ATOM::getAtomByPredName(std::string_view name, std::span<const TERM> arguments, ATOM &result) {
    // Finds only names already in the table and never adds one; arity is not checked against the
    // arguments.
    auto [index, found] = Predicates().find(name);
    if (!found) return false;
    result = ATOM(static_cast<uint32_t>(index), arguments);
    return true;
}

bool ATOM::getComplementary(std::span<const TERM> arguments, ATOM &result) const {
    return getAtomByPredName(complementaryName(), arguments, result);
}

bool ATOM::occursComplementary() const {
    // True when the twin's name is known, whatever its arity.
    return Predicates().find(complementaryName()).second;
}

} // namespace kex
