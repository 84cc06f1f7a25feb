// Terms, atoms and the storage of rules and facts.
//
// newRule first propagates equalities with constants (X = a replaces X by a throughout the
// rule, inside function terms too), then checks safety and the variable limit, and stores the
// statement: a fact of a predicate that only facts define goes to the current object's fact set
// (EDB for the default object), a fact of a predicate that rules define to the true part of I,
// a rule to the current object's rules (IDB for the default object). The first rule of a
// predicate moves its facts from EDB to I, by swapping the predicate's whole set where I has
// none yet.
#include "model/builtin.h"
#include "model/program.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/safety.h"
#include "parser/state.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <unordered_set>

namespace kex {

void checkNewNumber(int value) {
    if (MaxInteger != -1 && value > MaxInteger) {
        reportError("number outside of given integer range");
    }
    if (value > MaxIntegerSeen) MaxIntegerSeen = value;
}

TERM newTERM(std::string_view name) {
    if (isCapital(name)) return TERM::variable(LocalVariables.record(std::string(name)));
    return TERM::constant(name);
}

ATOM newNegativeATOM(std::string_view name, std::span<const TERM> args) {
    static std::string negated; // reused: one name per atom read
    negated.clear();
    if (name.empty() || name[0] != '-') negated += '-';
    negated += name;
    ATOM atom(negated, args, PREDICATE_NAMES::TYPE_UNKNOWN);
    NegativeAtoms.insert(atom.getIndex());
    return atom;
}

ATOM newBuiltinATOM(BUILTIN_ID id, std::span<const TERM> args) {
    // The names of the builtins, taken once from their classes.
    static const std::array<std::string, BUILTIN_COUNT> names = [] {
        std::array<std::string, BUILTIN_COUNT> n;
        for (int i = 0; i < BUILTIN_COUNT; ++i) {
            BUILTIN_TYPE *b = BUILTIN_TYPE::create(i);
            n[static_cast<size_t>(i)] = b->getName();
            delete b;
        }
        return n;
    }();
    ATOM atom(names[static_cast<size_t>(id)], args, PREDICATE_NAMES::TYPE_BUILTIN);
    auto &registry = BUILTIN_TYPE::index_builtin_map();
    if (registry.find(atom.getIndex()) == registry.end())
        registry.emplace(atom.getIndex(), BUILTIN_TYPE::create(id));
    return atom;
}

std::vector<ATOM> handleRangeFact(bool negative, std::string_view name, TERM from, TERM to) {
    std::vector<ATOM> facts;
    if (!from.isInt() || !to.isInt()) {
        reportError("integer range boundaries must be numeric constants");
        return facts;
    }
    int64_t first = from.getInt(), last = to.getInt();
    if (first > last) return facts;
    facts.reserve(static_cast<size_t>(std::min<int64_t>(last - first + 1, 1 << 20)));
    for (int64_t i = first; i <= last; ++i) {
        TERM value = TERM::integer(static_cast<int>(i));
        std::span<const TERM> args(&value, 1);
        facts.push_back(negative ? newNegativeATOM(name, args)
                                 : ATOM(name, args, PREDICATE_NAMES::TYPE_UNKNOWN));
    }
    return facts;
}

void newOIDindex(std::vector<unsigned> &parents, std::string_view name) {
    auto [index, found] = TERM::Strings().find(name);
    if (found) {
        for (size_t i = 0; i < ObjectIDs.size(); ++i) {
            const TERM &n = ObjectIDs[i].name;
            if (n.isConstant() && n.value == index) {
                parents.push_back(static_cast<unsigned>(i));
                return;
            }
        }
    }
    reportError("Undefined object identifier");
}

// Whether the object defines the atom: as a fact or as a head atom of one of its rules.
static bool definesAtom(const OID &object, const ATOM &atom) {
    if (object.facts && object.facts->contains(atom)) return true;
    if (!object.rules) return false;
    for (const RULE &r : *object.rules)
        if (r.head)
            for (const ATOM &h : *r.head)
                if (h == atom) return true;
    return false;
}

void set_defeasible(const ATOM &atom, const std::vector<unsigned> &parents) {
    // Every ancestor once, however many lines lead to it, whatever the order of a parent list.
    // An ancestor that holds the atom already had its own ancestors marked when it was marked
    // (they were all read before it), so its line is skipped and the walk goes on with the
    // remaining parents.
    std::vector<unsigned> stack(parents.rbegin(), parents.rend());
    std::unordered_set<unsigned> seen;
    while (!stack.empty()) {
        unsigned p = stack.back();
        stack.pop_back();
        if (p >= ObjectIDs.size() || !seen.insert(p).second) continue;
        // Parents are read before their children: the ancestor's facts and rules are complete.
        assert(p < CurrentOID);
        OID &ancestor = ObjectIDs[p];
        if (ancestor.defeasible && ancestor.defeasible->count(atom)) continue;
        if (ancestor.defeasible && definesAtom(ancestor, atom)) ancestor.defeasible->insert(atom);
        if (ancestor.parents)
            stack.insert(stack.end(), ancestor.parents->rbegin(), ancestor.parents->rend());
    }
}

// ---------------------------------------------------------------------------------------------
// Equality propagation

// t with the variable replaced by the replacement at every depth; function terms that change
// are interned anew.
static TERM substituteTerm(TERM t, TERM variable, TERM replacement) {
    if (t == variable) return replacement;
    if (!t.isFunction()) return t;
    const FUNCTION_TERM &f = t.getFunction();
    if (f.ground) return t;
    std::span<const TERM> args = f.getArgs();
    std::vector<TERM> changed(args.begin(), args.end());
    bool any = false;
    for (TERM &a : changed) {
        TERM b = substituteTerm(a, variable, replacement);
        any |= !(a == b);
        a = b;
    }
    if (!any) return t;
    TERM result = FUNCTION_TERM::make(f.functor, changed);
    FUNCTION_TERM::FunctionIndex2SkolemLevel().insert(result.value, 0);
    return result;
}

static void substituteAtom(ATOM &atom, TERM variable, TERM replacement) {
    if (atom.isAggregate()) {
        AGGREGATEATOM &g = atom.getAggregate();
        if (g.lowerGuard == variable) g.lowerGuard = replacement;
        if (g.upperGuard == variable) g.upperGuard = replacement;
        substitute(g.getFunction().conjunction, replacement, variable);
        return;
    }
    std::span<const TERM> params = atom.getParams();
    size_t i = 0;
    while (i < params.size() && substituteTerm(params[i], variable, replacement) == params[i])
        ++i;
    if (i == params.size()) return;
    std::vector<TERM> changed(params.begin(), params.end());
    for (; i < changed.size(); ++i)
        changed[i] = substituteTerm(changed[i], variable, replacement);
    atom.setParams(changed);
}

void substitute(CONJUNCTION &body, TERM replacement, TERM variable) {
    for (LITERAL &l : body)
        substituteAtom(l.atom, variable, replacement);
}

// Walks the positive equalities of the body in order; an equality between a variable and a
// constant or integer replaces the variable everywhere, and later equalities see the result.
static void propagateEqualities(DISJUNCTION *head, CONJUNCTION &body, TERM *weight, TERM *level) {
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL &l = body[i];
        if (l.negative || l.atom.isAggregate() || !l.atom.isBuiltin()) continue;
        if (l.atom.getBuiltinID() != BUILTIN_EQUALITY) continue;
        TERM left = l.atom.getParam(0), right = l.atom.getParam(1);
        auto isValue = [](const TERM &t) { return t.isConstant() || t.isInt(); };
        TERM variable, value;
        if (left.isVar() && isValue(right))
            variable = left, value = right;
        else if (isValue(left) && right.isVar())
            variable = right, value = left;
        else
            continue;
        if (head)
            for (ATOM &a : *head)
                substituteAtom(a, variable, value);
        substitute(body, value, variable);
        if (weight && *weight == variable) *weight = value;
        if (level && *level == variable) *level = value;
    }
}

void bindTermOfBuiltinEquality(CONJUNCTION &body, TERM *weight, TERM *level) {
    propagateEqualities(nullptr, body, weight, level);
}

// ---------------------------------------------------------------------------------------------
// Storage

// The facts of a predicate that has just become rule-defined move from EDB to I.
static void moveFactsToI(uint32_t predicate) {
    ATOMSET &from = EDB.setOf(predicate);
    if (from.empty()) return;
    ATOMSET &to = I.positive.setOf(predicate);
    if (to.empty()) {
        std::swap(from, to);
    } else {
        for (const ATOM &a : from)
            to.add(a);
        from.clear();
    }
}

// Marks the strong-negation twins of the atom as defeasible in the object's parents.
static void markDefeasible(const OID &object, const ATOM &atom) {
    if (!object.parents || !atom.occursComplementary()) return;
    ATOM twin;
    if (atom.getComplementary(atom.getParams(), twin)) set_defeasible(twin, *object.parents);
}

void newRule(DISJUNCTION &head, std::unique_ptr<CONJUNCTION> body) {
    if (body) propagateEqualities(&head, *body, nullptr, nullptr);
    OID *object =
        CurrentOID != 0 && CurrentOID < ObjectIDs.size() ? &ObjectIDs[CurrentOID] : nullptr;
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    if (!isSafeRule(head, body.get())) {
        reportError("Rule is not safe");
    } else if (LocalVariables.next > MAX_VARIABLES) {
        reportError("Rule contains too many variables");
    } else if (head.size() >= 2 || body) {
        for (const ATOM &a : head) {
            uint32_t p = a.getIndex();
            PREDICATE_NAMES::TYPE kind = predicates.type[p];
            if (kind == PREDICATE_NAMES::TYPE_IDB) continue;
            predicates.type[p] = PREDICATE_NAMES::TYPE_IDB;
            if (kind == PREDICATE_NAMES::TYPE_EDB) moveFactsToI(p);
        }
        if (LocalVariables.next > 0) IsIDBGround = false;
        RULES &rules = object ? *object->rules : IDB;
        RULE &rule = rules.emplace_back();
        rule.head = std::make_unique<DISJUNCTION>(std::move(head));
        rule.body = std::move(body);
        if (object)
            for (const ATOM &a : *rule.head)
                markDefeasible(*object, a);
    } else {
        ATOM &fact = head[0];
        uint32_t p = fact.getIndex();
        PREDICATE_NAMES::TYPE kind = predicates.type[p];
        if (kind == PREDICATE_NAMES::TYPE_UNKNOWN || kind == PREDICATE_NAMES::TYPE_EDB) {
            predicates.type[p] = PREDICATE_NAMES::TYPE_EDB;
            if (object) markDefeasible(*object, fact);
            (object ? *object->facts : EDB).add(std::move(fact));
        } else if (object) {
            // Kept with its object, whose argument the object rewriting gives it before it
            // moves it to I.
            predicates.type[p] = PREDICATE_NAMES::TYPE_IDB;
            markDefeasible(*object, fact);
            object->facts->add(std::move(fact));
        } else {
            predicates.type[p] = PREDICATE_NAMES::TYPE_IDB;
            I.positive.add(std::move(fact));
        }
    }
    head.atoms.clear();
    LocalVariables.clear();
}

} // namespace kex
