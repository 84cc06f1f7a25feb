// The subset-minimality test of "-FDmin" and "-FRmin", inside the same program.
//
// For every hypothesis number w the program holds a copy of the theory, world w, in which the
// assumed hypotheses other than w hold. A predicate p of the theory becomes the world predicate
// "=p" with the world number as an extra last argument; facts-only and builtin predicates are
// the same in every world and stay as they are. _notobs(w) says that world w is not a
// diagnosis. The chain
//     _isntsol(0).   _isntsol(w) :- _isntsol(w-1), (not _sol(w) or _notobs(w)).
//     :- not _isntsol(n).
// keeps the answer sets whose every assumed hypothesis has a failing world: no assumed
// hypothesis can be dropped.
//
// The world variable of a copied theory rule is the rule's next free variable number, so it
// never meets one of the rule's own variables; the generated rules use fixed numbers.
#include "frontends/diag/diagnosis.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace kex {

namespace {

// Variables of the generated rules.
constexpr TERM V = TERM::variable(26);
constexpr TERM W = TERM::variable(27);
constexpr TERM X = TERM::variable(28);
constexpr TERM Y = TERM::variable(29);

const char *const SOL = "_sol";
const char *const SOL1 = "_sol1";
const char *const HYP = "_hyp";
const char *const EQ = "_eq";
const char *const FACT = "_fact";
const char *const SUCC = "_succ";
const char *const ISNTSOL = "_isntsol";
const char *const NOTOBS = "_notobs";

constexpr uint32_t NONE = 0xffffffffu;

ATOM aux(const char *name, std::initializer_list<TERM> args) {
    return ATOM(name, std::span<const TERM>(args.begin(), args.size()), PREDICATE_NAMES::TYPE_IDB);
}
TERM number(size_t i) {
    return TERM::constant(std::to_string(i));
}
LITERAL positive(ATOM a) {
    return LITERAL(std::move(a), false);
}
LITERAL negative(ATOM a) {
    return LITERAL(std::move(a), true);
}

void addRule(RULES &rules, ATOM head, std::initializer_list<LITERAL> body) {
    DISJUNCTION h;
    h.add(std::move(head));
    if (body.size() == 0) {
        rules.emplace_back(std::move(h));
        return;
    }
    CONJUNCTION b;
    for (const LITERAL &l : body)
        b.add(l);
    rules.emplace_back(std::move(h), std::move(b));
}

// The world predicates, made on first use.
class WORLDS {
public:
    // p(t) in world w: =p(t, w).
    ATOM atom(const ATOM &a, TERM w) {
        assert(!a.isAggregate());
        const uint32_t p = a.getIndex();
        if (p >= byPredicate.size()) byPredicate.resize(ATOM::Predicates().size(), NONE);
        std::span<const TERM> params = a.getParams();
        scratch.assign(params.begin(), params.end());
        scratch.push_back(w);
        if (byPredicate[p] == NONE) {
            ATOM first("=" + a.getName(), std::span<const TERM>(scratch),
                       PREDICATE_NAMES::TYPE_IDB);
            byPredicate[p] = first.getIndex();
            copied.push_back(p);
            return first;
        }
        return ATOM(byPredicate[p], std::span<const TERM>(scratch));
    }
    // A body literal in world w: its predicate's copy unless facts alone or a builtin define it.
    LITERAL literal(const LITERAL &l, TERM w) {
        PREDICATE_NAMES::TYPE kind = l.atom.getType();
        if (kind == PREDICATE_NAMES::TYPE_EDB || kind == PREDICATE_NAMES::TYPE_BUILTIN) return l;
        return LITERAL(atom(l.atom, w), l.negative);
    }

    std::vector<uint32_t> copied; // the predicates that have a world copy, in order of use

private:
    std::vector<uint32_t> byPredicate; // predicate -> its world predicate, NONE when none yet
    std::vector<TERM> scratch;         // the arguments of the atom being made
};

// The world body of a rule or constraint body: its literals in world w, then _hyp(w).
CONJUNCTION worldBody(WORLDS &worlds, const CONJUNCTION *body, TERM w) {
    CONJUNCTION b;
    if (body) {
        b.reserve(body->size() + 1);
        for (const LITERAL &l : *body)
            b.add(worlds.literal(l, w));
    }
    b.add(positive(aux(HYP, {w})));
    return b;
}

// The worlds' versions of the observations for Reiter's diagnosis.
void createNewRule3a(WORLDS &worlds, RULES &rules, const std::vector<LITERAL> &observations) {
    for (const LITERAL &o : observations) {
        if (o.negative)
            addRule(rules, aux(NOTOBS, {W}),
                    {positive(aux(HYP, {W})), positive(worlds.atom(o.atom, W))});
        else
            addRule(rules, worlds.atom(o.atom, W), {positive(aux(HYP, {W}))});
    }
}

// The highest variable number in the term plus one, nested function terms included.
unsigned variableBound(TERM t) {
    if (t.isVar()) return t.value + 1;
    if (!t.isFunction() || t.getFunction().ground) return 0;
    // An explicit stack: terms may nest deeply.
    unsigned bound = 0;
    std::vector<TERM> pending{t};
    while (!pending.empty()) {
        TERM u = pending.back();
        pending.pop_back();
        for (TERM a : u.getFunction().getArgs()) {
            if (a.isVar())
                bound = std::max(bound, a.value + 1);
            else if (a.isFunction() && !a.getFunction().ground)
                pending.push_back(a);
        }
    }
    return bound;
}

unsigned variableBound(const ATOM &a) {
    unsigned bound = 0;
    if (a.isAggregate()) return bound; // refused before any world copy is made
    for (TERM t : a.getParams())
        bound = std::max(bound, variableBound(t));
    return bound;
}

} // namespace

unsigned worldVariable(const DISJUNCTION *head, const CONJUNCTION *body) {
    unsigned bound = 0;
    if (head)
        for (const ATOM &a : *head)
            bound = std::max(bound, variableBound(a));
    if (body)
        for (const LITERAL &l : *body)
            bound = std::max(bound, variableBound(l.atom));
    return bound;
}

void RewritePos(RULES &rules, size_t theoryRules, const std::vector<WEIGHTEDATOM> &hypotheses,
                const std::vector<LITERAL> &observations, CONSTRAINTS &constraints,
                size_t theoryConstraints, const VATOMSET &facts,
                std::span<const COMPLEMENT> complements, bool reiter) {
    assert(theoryRules <= rules.size() && theoryConstraints <= constraints.size());
    WORLDS worlds;
    const size_t n = hypotheses.size();

    // 1. The theory in world w.
    rules.reserve(rules.size() + theoryRules + 4 * n + observations.size() + 8);
    for (size_t i = 0; i < theoryRules; ++i) {
        const RULE &r = rules[i];
        assert(r.head && !r.isDisjunctive());
        const unsigned free = worldVariable(r.head.get(), r.body.get());
        assert(free < MAX_VARIABLES);
        const TERM w = TERM::variable(free);
        DISJUNCTION head;
        for (const ATOM &a : *r.head)
            head.add(worlds.atom(a, w));
        CONJUNCTION body = worldBody(worlds, r.body.get(), w);
        // rules may grow: r is not used past this point.
        rules.emplace_back(std::move(head), std::move(body));
    }

    // 2.-7. Which hypotheses hold in which world, and the chain over the worlds.
    addRule(rules, aux(SOL1, {X, W}),
            {positive(aux(SOL, {X})), positive(aux(HYP, {W})), negative(aux(EQ, {X, W}))});
    addRule(rules, aux(EQ, {Y, Y}), {positive(aux(HYP, {Y}))});
    addRule(rules, aux(FACT, {number(0)}), {});
    addRule(rules, aux(ISNTSOL, {V}), {positive(aux(FACT, {V}))});
    addRule(rules, aux(ISNTSOL, {W}),
            {positive(aux(ISNTSOL, {X})), positive(aux(SUCC, {X, W})), positive(aux(NOTOBS, {W}))});
    addRule(rules, aux(ISNTSOL, {W}),
            {positive(aux(ISNTSOL, {X})), positive(aux(SUCC, {X, W})), negative(aux(SOL, {W}))});

    // 8. Every world must be passed.
    {
        CONJUNCTION body;
        body.add(negative(aux(ISNTSOL, {number(n)})));
        CONSTRAINT &c = constraints.emplace_back(std::move(body));
        c.internal = true;
    }

    // 9. When a world fails.
    if (reiter) {
        createNewRule3a(worlds, rules, observations);
        for (size_t j = 0; j < theoryConstraints; ++j) {
            const CONSTRAINT &c = constraints[j];
            const unsigned free = worldVariable(nullptr, &c);
            assert(free < MAX_VARIABLES);
            const TERM w = TERM::variable(free);
            DISJUNCTION head;
            head.add(aux(NOTOBS, {w}));
            CONJUNCTION body = worldBody(worlds, &c, w);
            rules.emplace_back(std::move(head), std::move(body));
        }
        for (size_t i = 1; i <= n; ++i)
            addRule(rules, aux(NOTOBS, {W}),
                    {positive(worlds.atom(hypotheses[i - 1].atom, W)), positive(aux(HYP, {W})),
                     negative(aux(SOL1, {number(i), W}))});
    } else {
        for (const LITERAL &o : observations)
            addRule(rules, aux(NOTOBS, {W}),
                    {positive(aux(HYP, {W})), negative(worlds.atom(o.atom, W))});
    }

    // 10. The worlds and their order.
    for (size_t i = 1; i <= n; ++i) {
        addRule(rules, aux(HYP, {number(i)}), {});
        addRule(rules, aux(SUCC, {number(i - 1), number(i)}), {});
    }

    // 11. The hypotheses a world assumes.
    for (size_t i = 1; i <= n; ++i)
        addRule(rules, worlds.atom(hypotheses[i - 1].atom, W),
                {positive(aux(SOL1, {number(i), W}))});

    // 12. A world that holds an atom and its strong negation fails: the consistency constraints
    // in world form, as those of the theory above.
    assert(reiter || complements.empty());
    std::vector<TERM> arguments;
    for (const COMPLEMENT &c : complements) {
        const unsigned arity = ATOM::Predicates().arity[c.positive];
        assert(arity == ATOM::Predicates().arity[c.negative] && arity < MAX_VARIABLES);
        arguments.clear();
        for (unsigned i = 0; i < arity; ++i)
            arguments.push_back(TERM::variable(i));
        CONJUNCTION clash;
        clash.add(positive(ATOM(c.positive, std::span<const TERM>(arguments))));
        clash.add(positive(ATOM(c.negative, std::span<const TERM>(arguments))));
        const TERM w = TERM::variable(arity);
        DISJUNCTION head;
        head.add(aux(NOTOBS, {w}));
        rules.emplace_back(std::move(head), worldBody(worlds, &clash, w));
    }

    // The facts of rule-defined predicates hold in every world.
    std::vector<uint32_t> copied = worlds.copied;
    std::sort(copied.begin(), copied.end());
    for (uint32_t p : copied) {
        const ATOMSET *set = facts.getSet(p);
        if (set == nullptr) continue;
        for (const ATOM &fact : *set)
            addRule(rules, worlds.atom(fact, W), {positive(aux(HYP, {W}))});
    }
}

} // namespace kex
