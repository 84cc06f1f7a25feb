/*
 * Decides whether a rule or body can be instantiated. savesLiteral says whether one literal binds
 * a variable, and ready says whether every argument a literal needs is saved by the literals
 * admitted so far. isSafeBody sorts the body into admitted and waiting literals, and
 * checkLiteralsSafety admits waiting ones pass by pass. Head variables are checked separately
 * through Saves, against the whole body in no particular order.
 */
#include "parser/safety.h"

#include "model/aggregate.h"
#include "model/builtin.h"

namespace kex {

namespace {

using LITERALS = std::vector<const LITERAL *>;

// Calls f for every variable in t, nested function terms included; stops when f says false.
template <class F>
bool allVars(const TERM &t, F &&f) {
    // Ground function terms hold no variable, so they are skipped without walking their arguments.
    if (t.isVar()) return f(t);
    if (!t.isFunction() || t.getFunction().ground) return true;
    for (const TERM &a : t.getFunction().getArgs())
        if (!allVars(a, f)) return false;
    return true;
}

const BUILTIN_TYPE &builtinOf(const ATOM &a) {
    // Assumes the atom's builtin has an entry in the registry; this is dereferenced without a
    // check.
    return *BUILTIN_TYPE::lookup(a.getIndex());
}

// Positive literals that bind their arguments by themselves: ordinary atoms and "#int".
bool bindsItsArguments(const LITERAL &l) {
    if (l.negative || l.atom.isAggregate()) return false;
    // A builtin with nothing to be bound beforehand, such as "#int", binds like an ordinary atom.
    return !l.atom.isBuiltin() || builtinOf(l.atom).getNeedToBeBound() == 0;
}

bool occursIn(const TERM &t, const TERM &v) {
    // includesVar covers any depth, so p(f(g(X))) saves X.
    return t == v || (t.isFunction() && t.getFunction().includesVar(v));
}

bool savesLiteral(const LITERAL &l, const TERM &v) {
    if (l.negative) return false; // a negated literal, builtin or not, binds nothing
    const ATOM &a = l.atom;
    if (bindsItsArguments(l)) {
        for (const TERM &t : a.getParams())
            if (occursIn(t, v)) return true;
        return false;
    }
    if (a.isAggregate()) {
        const AGGREGATEATOM &g = a.getAggregate();
        // Only an assignment aggregate saves anything, and only its lower guard: in X =
        // #count{...} the aggregate saves X, while its upper guard and inner variables stay
        // unsaved outside it.
        return g.assignment && g.lowerGuard == v;
    }
    const BUILTIN_TYPE &b = builtinOf(a);
    std::span<const TERM> args = a.getParams();
    // Equality saves a variable only against a constant or integer: X = a saves X, but X = Y saves
    // neither, since neither side is a value.
    if (b.getId() == BUILTIN_EQUALITY) {
        auto value = [](const TERM &t) { return t.isConstant() || t.isInt(); };
        if (args[0] == v) return value(args[1]);
        if (args[1] == v) return value(args[0]);
        return false;
    }
    // Output positions are those at or after getNeedToBeBound: with 2 needed and arguments (A, B,
    // C), only C is saved.
    if (!b.canProduceOutput()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == v) return static_cast<int>(i) >= b.getNeedToBeBound();
    return false;
}

bool saves(const LITERALS &binding, const TERM &v) {
    for (const LITERAL *l : binding)
        if (savesLiteral(*l, v)) return true;
    return false;
}

bool savesAllVars(const LITERALS &binding, const TERM &t) {
    return allVars(t, [&](const TERM &v) { return saves(binding, v); });
}

bool aggregateReady(const AGGREGATEATOM &g, const LITERALS &binding) {
    // Guards must come from the outer body. Inner literals that need bindings may take them from
    // the outer body or from any inner literal, regardless of their inner order.
    if (g.lowerGuard.isVar() && !saves(binding, g.lowerGuard)) return false;
    if (g.upperGuard.isVar() && !saves(binding, g.upperGuard)) return false;
    const CONJUNCTION &inner = g.getFunction().conjunction;
    LITERALS own;
    own.reserve(inner.size());
    for (const LITERAL &m : inner)
        own.push_back(&m);
    for (const LITERAL &m : inner) {
        bool needs =
            m.negative || (m.atom.isBuiltin() && builtinOf(m.atom).getNeedToBeBound() != 0);
        if (!needs) continue;
        for (const TERM &t : m.atom.getParams()) {
            if (t.isVar()) {
                if (!saves(binding, t) && !saves(own, t)) return false;
            } else if (t.isFunction() && !t.getFunction().ground) {
                if (!savesAllVars(binding, t) && !savesAllVars(own, t)) return false;
            }
        }
    }
    return true;
}

bool ready(const LITERAL &l, const LITERALS &binding) {
    if (l.atom.isAggregate()) return aggregateReady(l.atom.getAggregate(), binding);
    std::span<const TERM> args = l.atom.getParams();
    size_t needed = args.size();
    // Only a positive builtin with an output relaxes the check to its input positions. Negated
    // literals, aggregates aside, and builtins without output need every argument saved.
    if (!l.negative && l.atom.isBuiltin()) {
        const BUILTIN_TYPE &b = builtinOf(l.atom);
        if (b.canProduceOutput()) needed = static_cast<size_t>(b.getNeedToBeBound());
    }
    for (size_t i = 0; i < needed && i < args.size(); ++i)
        if (!savesAllVars(binding, args[i])) return false;
    return true;
}

// A literal once ready stays ready as binding grows, so each pass moves every literal ready
// by then and keeps the others in order; a pass that moves none ends the check. A body whose
// literals are ready at once costs one pass, however long it is.
bool checkLiteralsSafety(LITERALS &pending, LITERALS &binding) {
    // Each pass compacts pending in place, keeping waiting literals in their original order.
    while (!pending.empty()) {
        size_t kept = 0;
        for (const LITERAL *l : pending) {
            if (ready(*l, binding))
                binding.push_back(l);
            else
                pending[kept++] = l;
        }
        // A pass that admits nothing can never admit anything later, so the body is unsafe.
        if (kept == pending.size()) return false;
        pending.resize(kept);
    }
    return true;
}

} // namespace

// Looks at every literal of the body, whatever its position, unlike the admission order of
// isSafeBody.
bool Saves(const CONJUNCTION &body, const TERM &variable) {
    for (const LITERAL &l : body)
        if (savesLiteral(l, variable)) return true;
    return false;
}

bool isSafeBody(const CONJUNCTION &body) {
    LITERALS binding, pending;
    for (const LITERAL &l : body) {
        // A negated atom without arguments needs no variable, so it is admitted at once.
        bool binds = bindsItsArguments(l) ||
                     (!l.negative && l.atom.isAggregate() && l.atom.getAggregate().assignment) ||
                     (l.negative && !l.atom.isAggregate() && l.atom.getParams().empty());
        (binds ? binding : pending).push_back(&l);
    }
    return checkLiteralsSafety(pending, binding);
}

bool isSafeRule(const DISJUNCTION &head, const CONJUNCTION *body) {
    for (const ATOM &a : head) {
        for (const TERM &t : a.getParams()) {
            if (t.isVar() || (t.isFunction() && !t.getFunction().ground)) {
                // A head variable with no body to save it makes the statement unsafe, as for the
                // fact p(X).
                if (!body) return false;
                if (!allVars(t, [&](const TERM &v) { return Saves(*body, v); })) return false;
            }
        }
    }
    return body ? isSafeBody(*body) : true;
}

bool safeWeights(const std::pair<TERM, TERM> &weightAndLevel, const CONJUNCTION &body) {
    const auto &[weight, level] = weightAndLevel;
    return (!weight.isVar() || Saves(body, weight)) && (!level.isVar() || Saves(body, level));
}

bool isSafe(const CONJUNCTION &body) {
    return isSafeBody(body);
}

bool isSafe(const RULE &rule) {
    // Rules without a head are checked against an empty head, so only their body matters.
    static const DISJUNCTION none;
    return isSafeRule(rule.head ? *rule.head : none, rule.body.get());
}

} // namespace kex
