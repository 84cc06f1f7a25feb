#include "rewrite/inheritance.h"

#include "model/aggregate.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <utility>

namespace kex {

unsigned RuleID = 0;

namespace {

// ---------------------------------------------------------------------------------------------
// Variable numbers

void noteTerm(const TERM &t, int &largest) {
    if (t.isVar()) {
        largest = std::max(largest, static_cast<int>(t.value));
    } else if (t.isFunction() && !t.getFunction().ground) {
        for (const TERM &a : t.getFunction().getArgs())
            noteTerm(a, largest);
    }
}

void noteAtom(const ATOM &a, int &largest) {
    if (!a.isAggregate()) {
        for (const TERM &t : a.getParams())
            noteTerm(t, largest);
        return;
    }
    const AGGREGATEATOM &g = a.getAggregate();
    noteTerm(g.lowerGuard, largest);
    noteTerm(g.upperGuard, largest);
    const AGGREGATEFUNCTION &f = g.getFunction();
    for (const TERM &t : f.variables)
        noteTerm(t, largest);
    for (const LITERAL &l : f.conjunction)
        noteAtom(l.atom, largest);
}

void noteBody(const CONJUNCTION &body, int &largest) {
    for (const LITERAL &l : body)
        noteAtom(l.atom, largest);
}

// ---------------------------------------------------------------------------------------------
// The pass

// How the positive literals of one body read objects: all through one variable, so that the
// body holds within one object (rules and constraints of the program, the strong-negation
// constraint above all), or each through a variable of its own (the bodies the query handling
// made, whose literals may hold in different objects, and the conjunctions of aggregates).
enum BODY_OBJECTS { ONE_OBJECT, OBJECT_PER_LITERAL };

bool madeForTheQuery(const RULE &rule) {
    return rule.head && rule.head->size() == 1 && (*rule.head)[0].getName() == "#query";
}

// The rule the reader made for an aggregate's conjunction: its body is the aggregate's.
bool madeForAnAggregate(const RULE &rule) {
    return rule.head && rule.head->size() == 1 && (*rule.head)[0].getName().starts_with("aux#");
}

class INHERITANCE {
public:
    INHERITANCE(const std::vector<OID> &objects, OBJECT_PROGRAM &program, std::string &message)
        : objects(objects), program(program), message(message) {}

    bool run();

private:
    bool hasComplement(uint32_t predicate);
    bool hasComplement(const ATOM &a) { return !a.isAggregate() && hasComplement(a.getIndex()); }
    uint32_t complementOf(uint32_t predicate);
    // The atom of a predicate the pass makes; false after an arity clash.
    bool makeAtom(const std::string &name, std::span<const TERM> args, PREDICATE_NAMES::TYPE kind,
                  ATOM &result);

    // Rules the pass makes wait here until the rule being rewritten is done with: IDB may be
    // the vector that holds it.
    void append(DISJUNCTION &&head, CONJUNCTION &&body) {
        pending.emplace_back(std::move(head), std::move(body));
    }
    void flush() {
        for (RULE &r : pending)
            program.rules.push_back(std::move(r));
        pending.clear();
    }

    bool generateOIDPrecedence(const OID &o);
    bool generateDefeasibility(const OID &o);
    bool InheritanceRewritingRules(const OID &o);
    bool rewriteFacts(const OID &o);
    bool rewriteRule(const OID &o, RULE &rule);
    // A defeasible fact of the object becomes its guarded rule with no body of its own.
    bool guardFact(const OID &o, ATOM &&fact);
    // Moves the predicate's facts from EDB to the true part of I, as the reader does when a
    // rule first defines a predicate.
    void makeRuleDefined(uint32_t predicate);
    // The next object variable of a statement, counting up from one above every variable in
    // it; false (with the message set) when no number is left.
    bool objectVariable(int &largest, const char *what, unsigned &variable);
    // "not p(t)" and an aggregate's inner p(t) become __projp(t): some object derives p(t).
    bool project(ATOM &atom);
    // Objects for the literals of a body; largest is the highest variable number in use.
    bool addOIDParamInBody(CONJUNCTION *body, int largest, const char *what, BODY_OBJECTS mode);
    bool addOIDParamInAggregate(ATOM &aggregate);

    const std::vector<OID> &objects;
    OBJECT_PROGRAM &program;
    std::string &message;
    std::vector<signed char> complement; // by predicate: 1 has a complement, 0 not, -1 unknown
    RULES pending;                       // made, not yet appended to IDB
};

bool INHERITANCE::hasComplement(uint32_t predicate) {
    if (predicate >= complement.size()) complement.resize(ATOM::Predicates().size(), -1);
    if (complement[predicate] < 0) {
        ATOM probe(predicate, std::span<const TERM>());
        complement[predicate] = probe.occursComplementary() ? 1 : 0;
    }
    return complement[predicate] == 1;
}

uint32_t INHERITANCE::complementOf(uint32_t predicate) {
    ATOM probe(predicate, std::span<const TERM>());
    auto [index, found] = ATOM::Predicates().find(probe.complementaryName());
    assert(found);
    return static_cast<uint32_t>(index);
}

bool INHERITANCE::makeAtom(const std::string &name, std::span<const TERM> args,
                           PREDICATE_NAMES::TYPE kind, ATOM &result) {
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    auto [index, found] = predicates.find(name);
    if (found && predicates.arity[index] != args.size()) {
        message = name + ", first used with arity " + std::to_string(predicates.arity[index]) +
                  ", now seen with arity " + std::to_string(args.size()) + ".";
        return false;
    }
    if (!found) {
        // A new name may be the complement of an earlier predicate.
        complement.assign(complement.size(), -1);
    }
    result = ATOM(name, args, kind);
    return true;
}

bool INHERITANCE::run() {
    for (const OID &o : objects) {
        if (!generateOIDPrecedence(o) || !generateDefeasibility(o)) return false;
        flush();
        if (!InheritanceRewritingRules(o)) return false;
    }
    for (CONSTRAINT &c : program.constraints) {
        int largest = -1;
        noteBody(c, largest);
        BODY_OBJECTS mode = c.queryConstraint ? OBJECT_PER_LITERAL : ONE_OBJECT;
        if (!addOIDParamInBody(&c.getBody(), largest, "Constraint", mode)) return false;
    }
    for (WEAKCONSTRAINT &w : program.weakConstraints) {
        int largest = -1;
        noteBody(w, largest);
        noteTerm(w.weight, largest);
        noteTerm(w.level, largest);
        if (!addOIDParamInBody(&w.getBody(), largest, "Weak constraint", ONE_OBJECT)) return false;
    }
    flush();
    return true;
}

bool INHERITANCE::generateOIDPrecedence(const OID &o) {
    // Each proper ancestor once, however many paths lead to it.
    std::vector<unsigned> stack;
    if (o.parents) stack.assign(o.parents->rbegin(), o.parents->rend());
    std::vector<char> seen(objects.size(), 0);
    while (!stack.empty()) {
        unsigned a = stack.back();
        stack.pop_back();
        if (a >= objects.size() || seen[a]) continue;
        seen[a] = 1;
        TERM args[] = {o.name, objects[a].name};
        ATOM fact;
        if (!makeAtom("__prec", args, PREDICATE_NAMES::TYPE_EDB, fact)) return false;
        program.facts.add(fact);
        if (const std::vector<unsigned> *up = objects[a].parents)
            for (auto it = up->rbegin(); it != up->rend(); ++it)
                stack.push_back(*it);
    }
    return true;
}

bool INHERITANCE::generateDefeasibility(const OID &o) {
    if (!o.defeasible) return true;
    std::set<std::pair<uint32_t, size_t>> done; // equal rules for atoms of one predicate
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    for (const ATOM &d : *o.defeasible) {
        uint32_t p = d.getIndex();
        size_t n = d.getArity();
        if (!done.emplace(p, n).second) continue;
        std::vector<TERM> headArgs{o.name};
        std::vector<TERM> twinArgs{TERM::variable(static_cast<unsigned>(n))};
        for (size_t k = 0; k < n; ++k) {
            headArgs.push_back(TERM::variable(static_cast<unsigned>(k)));
            twinArgs.push_back(TERM::variable(static_cast<unsigned>(k)));
        }
        ATOM head;
        if (!makeAtom("__ovr" + d.getName(), headArgs, PREDICATE_NAMES::TYPE_IDB, head))
            return false;
        uint32_t twin = complementOf(p);
        if (predicates.arity[twin] < n + 1) predicates.arity[twin] = static_cast<unsigned>(n + 1);
        TERM precArgs[] = {TERM::variable(static_cast<unsigned>(n)), o.name};
        ATOM prec;
        if (!makeAtom("__prec", precArgs, PREDICATE_NAMES::TYPE_EDB, prec)) return false;
        CONJUNCTION body;
        body.add(LITERAL(ATOM(twin, twinArgs), false));
        body.add(LITERAL(std::move(prec), false));
        DISJUNCTION h;
        h.add(std::move(head));
        append(std::move(h), std::move(body));
    }
    return true;
}

bool INHERITANCE::rewriteFacts(const OID &o) {
    const bool isDefault = o.facts == &program.facts;
    VATOMSET &facts = *o.facts;
    std::vector<ATOM> atoms;
    for (size_t p = 0; p < facts.predicates(); ++p) {
        const ATOMSET *set = facts.getSet(static_cast<uint32_t>(p));
        if (set == nullptr || set->empty()) continue;
        atoms.assign(set->begin(), set->end());
        bool extend = hasComplement(static_cast<uint32_t>(p));
        if (isDefault) {
            // Extended in place: the set is rebuilt from its extended atoms.
            if (!extend) continue;
            ATOMSET &target = facts.setOf(static_cast<uint32_t>(p));
            target.clear();
            for (ATOM &a : atoms) {
                addOIDParam(a, o.name);
                target.add(a);
            }
            continue;
        }
        for (ATOM &a : atoms) {
            if (o.defeasible && o.defeasible->count(a)) {
                // A fact is a rule whose body always holds: guarded as the object's rules are.
                if (!guardFact(o, std::move(a))) return false;
                continue;
            }
            if (extend) addOIDParam(a, o.name);
            // A fact of a predicate that rules define is looked up in the true part of I.
            if (a.getType() == PREDICATE_NAMES::TYPE_IDB)
                program.interpretation.positive.add(a);
            else
                program.facts.add(a);
        }
    }
    if (!isDefault) return true;
    // The default object's facts of rule-defined predicates, which the reader put into I.
    VATOMSET &truePart = program.interpretation.positive;
    for (size_t p = 0; p < truePart.predicates(); ++p) {
        const ATOMSET *set = truePart.getSet(static_cast<uint32_t>(p));
        if (set == nullptr || set->empty() || !hasComplement(static_cast<uint32_t>(p))) continue;
        atoms.assign(set->begin(), set->end());
        ATOMSET &target = truePart.setOf(static_cast<uint32_t>(p));
        target.clear();
        for (ATOM &a : atoms) {
            addOIDParam(a, o.name);
            target.add(a);
        }
    }
    return true;
}

void INHERITANCE::makeRuleDefined(uint32_t predicate) {
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    if (predicates.type[predicate] == PREDICATE_NAMES::TYPE_IDB) return;
    assert(predicates.type[predicate] == PREDICATE_NAMES::TYPE_EDB);
    predicates.type[predicate] = PREDICATE_NAMES::TYPE_IDB;
    // Instantiation looks the facts of a rule-defined predicate up in the true part of I.
    ATOMSET &from = program.facts.setOf(predicate);
    ATOMSET &to = program.interpretation.positive.setOf(predicate);
    for (const ATOM &a : from)
        to.add(a);
    from.clear();
}

bool INHERITANCE::guardFact(const OID &o, ATOM &&fact) {
    makeRuleDefined(fact.getIndex());
    RULE rule;
    rule.head = std::make_unique<DISJUNCTION>();
    rule.head->add(std::move(fact));
    if (!rewriteRule(o, rule)) return false;
    assert(rule.body && rule.body->size() == 1);
    pending.push_back(std::move(rule));
    flush();
    return true;
}

bool INHERITANCE::objectVariable(int &largest, const char *what, unsigned &variable) {
    if (largest + 1 >= static_cast<int>(MAX_VARIABLES)) {
        message = std::string(what) + " contains too many variables.";
        return false;
    }
    variable = static_cast<unsigned>(++largest);
    return true;
}

bool INHERITANCE::project(ATOM &atom) {
    uint32_t p = atom.getIndex();
    size_t n = atom.getArity();
    const std::string name = "__proj" + atom.getName();
    if (!ATOM::Predicates().find(name).second) {
        std::vector<TERM> headArgs, bodyArgs{TERM::variable(static_cast<unsigned>(n))};
        for (size_t k = 0; k < n; ++k) {
            headArgs.push_back(TERM::variable(static_cast<unsigned>(k)));
            bodyArgs.push_back(TERM::variable(static_cast<unsigned>(k)));
        }
        ATOM head;
        if (!makeAtom(name, headArgs, PREDICATE_NAMES::TYPE_IDB, head)) return false;
        unsigned &arity = ATOM::Predicates().arity[p];
        if (arity == n) arity = static_cast<unsigned>(n + 1);
        CONJUNCTION projected;
        projected.add(LITERAL(ATOM(p, bodyArgs), false));
        DISJUNCTION h;
        h.add(std::move(head));
        append(std::move(h), std::move(projected));
    }
    ATOM renamed;
    if (!makeAtom(name, atom.getParams(), PREDICATE_NAMES::TYPE_IDB, renamed)) return false;
    atom = std::move(renamed);
    return true;
}

bool INHERITANCE::addOIDParamInAggregate(ATOM &aggregate) {
    // The reader leaves an atom in the conjunction only when its variables are the aggregated
    // ones; an object variable there would make each object's atom an element of its own, and
    // a value held in two objects would count twice. The projection keeps one element per
    // value. Longer conjunctions went to a rule of their own, rewritten as such.
    for (LITERAL &inner : aggregate.getAggregate().getFunction().conjunction) {
        assert(!inner.atom.isAggregate());
        if (!inner.atom.isBuiltin() && hasComplement(inner.atom) && !project(inner.atom))
            return false;
    }
    return true;
}

bool INHERITANCE::addOIDParamInBody(CONJUNCTION *body, int largest, const char *what,
                                    BODY_OBJECTS mode) {
    if (body == nullptr) return true;
    bool variableMade = false;
    unsigned variable = 0;
    for (LITERAL &l : *body) {
        if (l.atom.isAggregate()) {
            if (!addOIDParamInAggregate(l.atom)) return false;
            continue;
        }
        if (l.atom.isBuiltin() || !hasComplement(l.atom)) continue;
        if (l.negative) {
            // not p(t) reads: no object derives p(t).
            if (!project(l.atom)) return false;
            continue;
        }
        if (mode == OBJECT_PER_LITERAL || !variableMade) {
            if (!objectVariable(largest, what, variable)) return false;
            variableMade = true;
        }
        addOIDParam(l.atom, TERM::variable(variable));
    }
    return true;
}

bool INHERITANCE::rewriteRule(const OID &o, RULE &rule) {
    assert(rule.head);
    bool guarded = o.defeasible && !o.defeasible->empty();
    for (const ATOM &a : *rule.head)
        if (guarded && !o.defeasible->count(a)) guarded = false;

    int largest = -1;
    for (const ATOM &a : *rule.head)
        noteAtom(a, largest);
    if (rule.body) noteBody(*rule.body, largest);
    for (ATOM &a : *rule.head)
        if (hasComplement(a)) addOIDParam(a, o.name);
    BODY_OBJECTS mode =
        madeForTheQuery(rule) || madeForAnAggregate(rule) ? OBJECT_PER_LITERAL : ONE_OBJECT;
    if (!addOIDParamInBody(rule.body.get(), largest, "Rule", mode)) return false;
    if (!guarded) return true;

    std::vector<TERM> guardArgs{o.name};
    CONJUNCTION overridden;
    for (const ATOM &a : *rule.head) {
        std::span<const TERM> params = a.getParams();
        // Every head atom is defeasible, so its predicate has a complement and an object.
        guardArgs.insert(guardArgs.end(), params.begin() + (params.empty() ? 0 : 1), params.end());
        ATOM over;
        if (!makeAtom("__ovr" + a.getName(), params, PREDICATE_NAMES::TYPE_IDB, over)) return false;
        overridden.add(LITERAL(std::move(over), false));
    }
    ATOM guard;
    if (!makeAtom("__ovr" + std::to_string(RuleID), guardArgs, PREDICATE_NAMES::TYPE_IDB, guard))
        return false;
    ++RuleID;
    if (!rule.body) rule.body = std::make_unique<CONJUNCTION>();
    rule.body->add(LITERAL(guard, true));
    DISJUNCTION h;
    h.add(std::move(guard));
    append(std::move(h), std::move(overridden));
    return true;
}

bool INHERITANCE::InheritanceRewritingRules(const OID &o) {
    if (o.facts && !rewriteFacts(o)) return false;
    if (!o.rules) return true;
    RULES &rules = *o.rules;
    const bool isDefault = &rules == &program.rules;
    // The end is fixed here: rules the pass appends are not rewritten again.
    const size_t end = rules.size();
    for (size_t i = 0; i < end; ++i) {
        // By index: appending to IDB may move its rules.
        if (!rules[i].head) continue;
        if (!rewriteRule(o, rules[i])) return false;
        if (!isDefault) pending.push_back(rules[i]);
        flush();
    }
    return true;
}

} // namespace

void addOIDParam(ATOM &atom, const TERM &term) {
    std::span<const TERM> params = atom.getParams();
    std::vector<TERM> extended;
    extended.reserve(params.size() + 1);
    extended.push_back(term);
    extended.insert(extended.end(), params.begin(), params.end());
    unsigned &arity = ATOM::Predicates().arity[atom.getIndex()];
    if (arity == params.size()) ++arity;
    atom.setParams(extended);
}

INHERITANCE_RESULT InheritanceRewriting(const std::vector<OID> &objects, OBJECT_PROGRAM &program,
                                        std::string &message) {
    INHERITANCE pass(objects, program, message);
    return pass.run() ? INHERITANCE_DONE : INHERITANCE_FAILED;
}

} // namespace kex
