// Predicates and atoms.
//
// Every predicate (user predicates, their strong-negation twins "-p", builtins, aggregate
// function names and the auxiliary predicates of rewriting) is interned once in
// ATOM::Predicates with its arity, kind and hidden flag. An ATOM is a predicate index and its
// payload: the interned argument tuple, or for an aggregate predicate an owned AGGREGATEATOM.
// Plain atoms copy in constant time (the tuple is shared and immutable); aggregate atoms copy
// deeply.
#pragma once

#include "model/builtin_id.h"
#include "model/term.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kex {

class AGGREGATEATOM;

class PREDICATE_NAMES {
public:
    enum TYPE : uint32_t {
        TYPE_UNKNOWN = 0,   // not known yet; the first definite kind replaces it
        TYPE_EDB = 1,       // defined by facts only
        TYPE_IDB = 2,       // defined by rules
        TYPE_BUILTIN = 3,   // a builtin predicate; never hidden
        TYPE_AGGREGATE = 4, // an aggregate function name
        TYPE_LOOKUP = 5,    // look-up without the clash checks
    };

    // (index, ok): interns the name; ok is false on an arity clash, or when the given and the
    // recorded kind are both definite and differ.
    std::pair<unsigned long, bool> add(std::string_view name, unsigned arity, TYPE kind);
    // (index, found) without interning.
    std::pair<unsigned long, bool> find(std::string_view name) const;
    // Enters a further name for an existing predicate and makes it the predicate's name; the
    // old name still finds the predicate. Kind, arity and hidden flag do not change.
    void rename(unsigned long index, std::string_view newName);

    const std::string &getName(size_t index) const { return keys[nameKey[index]].name; }
    size_t size() const { return type.size(); }

    static bool isHiddenName(std::string_view name);

    std::vector<TYPE> type;      // by predicate index: its kind
    std::vector<unsigned> arity; // by predicate index: its arity
    std::vector<char> hidden;    // by predicate index: left out of printed models

private:
    NAMESTABLE<NAMES_ITEM> keys;      // every name ever given to a predicate
    std::vector<uint32_t> keyToIndex; // key id -> predicate index
    std::vector<uint32_t> nameKey;    // predicate index -> key id of its current name
};

class ATOM {
public:
    static PREDICATE_NAMES &Predicates();

    ATOM() = default; // predicate 0 without arguments; a placeholder to be assigned
    // Interns the predicate with the given kind; an arity clash ends the run.
    ATOM(std::string_view name, std::span<const TERM> args, PREDICATE_NAMES::TYPE kind);
    ATOM(std::string_view name, const std::vector<TERM> *args, PREDICATE_NAMES::TYPE kind)
        : ATOM(name, args ? std::span<const TERM>(*args) : std::span<const TERM>(), kind) {}
    // An atom of a known predicate index; no table checks.
    ATOM(uint32_t predicate, std::span<const TERM> args)
        : predicate(predicate), args(TERM_TUPLES::table().intern(args)) {}
    // An atom of a known predicate index over an interned tuple.
    static ATOM fromTuple(uint32_t predicate, uint32_t tuple) {
        ATOM a;
        a.predicate = predicate;
        a.args = tuple;
        return a;
    }
    // An aggregate atom; takes ownership of the payload.
    ATOM(uint32_t predicate, AGGREGATEATOM *aggregate)
        : predicate(predicate), aggregate(aggregate) {}
    // Substituting copy: variables bound in the substitution are replaced, function terms are
    // bound (recording their level).
    ATOM(const ATOM &atom, const TERM *substitution, unsigned level);

    ATOM(const ATOM &o);
    ATOM(ATOM &&o) noexcept : predicate(o.predicate), args(o.args), aggregate(o.aggregate) {
        o.aggregate = nullptr;
    }
    ATOM &operator=(const ATOM &o);
    ATOM &operator=(ATOM &&o) noexcept;
    ~ATOM();

    uint32_t getIndex() const { return predicate; }
    const std::string &getName() const { return Predicates().getName(predicate); }
    PREDICATE_NAMES::TYPE getType() const { return Predicates().type[predicate]; }
    bool isBuiltin() const { return getType() == PREDICATE_NAMES::TYPE_BUILTIN; }
    bool isAggregate() const { return aggregate != nullptr; }
    AGGREGATEATOM &getAggregate() { return *aggregate; }
    const AGGREGATEATOM &getAggregate() const { return *aggregate; }

    std::span<const TERM> getParams() const { return TERM_TUPLES::table().get(args); }
    const TERM &getParam(size_t i) const { return getParams()[i]; }
    size_t getArity() const { return getParams().size(); }
    bool hasParams() const { return args != 0; }
    uint32_t getTuple() const { return args; }
    void setParams(std::span<const TERM> terms) { args = TERM_TUPLES::table().intern(terms); }
    void setParam(size_t i, const TERM &t);

    // No variable occurs in the arguments (an aggregate atom answers from its guards).
    bool isGround() const;

    // Whether printed models leave this atom out (hidden predicate, "-filter=", "-pfilter=").
    bool isCensored() const;
    // The atom of the strong-negation twin with the given arguments; false when the twin was
    // never interned (the result is then untouched).
    bool getComplementary(std::span<const TERM> arguments, ATOM &result) const;
    static bool getAtomByPredName(std::string_view name, std::span<const TERM> arguments,
                                  ATOM &result);
    bool occursComplementary() const;
    // The name of the strong-negation twin of this atom's predicate.
    std::string complementaryName() const;

    // Builtin atoms only: whether t occurs first at an output position; the builtin's id.
    bool isBuiltinOutputVar(const TERM &t) const;
    BUILTIN_ID getBuiltinID() const;

    std::ostream &printWithoutObjectID(std::ostream &out) const;

    uint64_t hash() const;

private:
    uint32_t predicate = 0;             // index into ATOM::Predicates
    uint32_t args = 0;                  // argument tuple; 0 = no arguments
    AGGREGATEATOM *aggregate = nullptr; // owned payload of an aggregate atom
};

// Three-way order of atoms: predicate index, then arguments (or the aggregate fields).
int operator!=(const ATOM &a, const ATOM &b);
inline bool operator==(const ATOM &a, const ATOM &b) {
    if (a.getIndex() != b.getIndex()) return false;
    if (!a.isAggregate() && !b.isAggregate()) return a.getTuple() == b.getTuple();
    return (a != b) == 0;
}
inline bool operator<(const ATOM &a, const ATOM &b) {
    return (a != b) < 0;
}

struct ATOM_hasher {
    size_t operator()(const ATOM &a) const { return static_cast<size_t>(a.hash()); }
};

std::ostream &operator<<(std::ostream &out, const ATOM &a);

} // namespace kex
