// Aggregate literals in rule bodies.
//
// Every aggregate is brought into the form instantiation evaluates: its integer guards are made
// inclusive, and its conjunction is replaced by one atom of an auxiliary predicate "aux#..."
// defined by an auxiliary rule aux(G, V) :- D. Here V are the aggregated variables, G the
// variables the conjunction shares with the rest of the body (its global variables), and D the
// conjunction completed with the literals of the body that bind the globals its own literals
// need bound. The name of the auxiliary predicate is a canonical text of D (variables renumbered
// in order of appearance), so an equal conjunction in another statement reuses the predicate
// and its rule.
//
// A global variable may be bound only by another aggregate in assignment form (Z = #count{..}).
// Such an aggregate is added to D, so its auxiliary rule can only be made after the one of the
// aggregate it depends on; solveAggrDep makes them in dependency order and reports a cycle.
#include "model/builtin.h"
#include "model/depgraph.h"
#include "model/program.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/safety.h"
#include "parser/state.h"

#include <algorithm>
#include <climits>

namespace kex {

namespace {

bool contains(const std::vector<TERM> &terms, const TERM &t) {
    return std::find(terms.begin(), terms.end(), t) != terms.end();
}

bool hasTopLevelArg(const ATOM &a, const TERM &t) {
    for (const TERM &p : a.getParams())
        if (p == t) return true;
    return false;
}

const BUILTIN_TYPE *builtinOf(const ATOM &a) {
    return a.isBuiltin() ? BUILTIN_TYPE::lookup(a.getIndex()) : nullptr;
}

bool needsBoundArgs(const ATOM &a) {
    const BUILTIN_TYPE *b = builtinOf(a);
    return b && b->getNeedToBeBound() != 0;
}

AGGREGATEFUNCTION &functionOf(ATOM &a) {
    return a.getAggregate().getFunction();
}
const AGGREGATEFUNCTION &functionOf(const ATOM &a) {
    return a.getAggregate().getFunction();
}

bool isAssignment(const LITERAL &l) {
    return l.atom.isAggregate() && l.atom.getAggregate().assignment;
}

// Every term is a variable that is a top-level argument of some literal of the conjunction.
bool varsOccurInConjunction(const std::vector<TERM> &terms, const CONJUNCTION &conjunction) {
    for (const TERM &t : terms) {
        if (!t.isVar()) return false;
        bool found = false;
        for (const LITERAL &l : conjunction)
            if (hasTopLevelArg(l.atom, t)) found = true;
        if (!found) return false;
    }
    return true;
}

// The variables among P's inputs that no positive, binding literal of D has as an argument.
std::vector<TERM> unboundTermsInConjunction(const LITERAL &p, const CONJUNCTION &d) {
    std::vector<TERM> unbound;
    std::span<const TERM> args = p.atom.getParams();
    size_t n = args.size();
    if (const BUILTIN_TYPE *b = builtinOf(p.atom); b && b->canProduceOutput())
        n = std::min(n, static_cast<size_t>(b->getNeedToBeBound()));
    for (size_t i = 0; i < n; ++i) {
        const TERM &t = args[i];
        if (!t.isVar() || contains(unbound, t)) continue;
        bool bound = false;
        for (const LITERAL &l : d)
            if (!l.negative && !l.atom.isAggregate() && !needsBoundArgs(l.atom) &&
                hasTopLevelArg(l.atom, t))
                bound = true;
        if (!bound) unbound.push_back(t);
    }
    return unbound;
}

struct BODY_REWRITE {
    CONJUNCTION &body;
    ADJACENCY_LIST dependencies;    // by position: the aggregates it waits for
    unsigned openCount = 0;         // dependencies not yet resolved
    std::vector<CONJUNCTION> aux;   // by position: the auxiliary conjunction
    std::vector<CONJUNCTION> saved; // by position: body literals that bind its globals
    std::vector<TERM> searching;    // variables on the current chain of searches

    explicit BODY_REWRITE(CONJUNCTION &b)
        : body(b), dependencies(b.size()), aux(b.size()), saved(b.size()) {}
};

// Finds the body literals that bind V for the aggregate at position n.
bool addLitsToSaveAuxBody(BODY_REWRITE &rw, const TERM &v, CONJUNCTION &saved, unsigned n) {
    const CONJUNCTION &body = rw.body;
    int aggregateCandidate = -1, builtinCandidate = -1;
    for (size_t j = 0; j < body.size(); ++j) {
        const LITERAL &l = body[j];
        const ATOM &a = l.atom;
        if (!l.negative && !a.isAggregate() && (!a.isBuiltin() || !needsBoundArgs(a)) &&
            hasTopLevelArg(a, v)) {
            saved.addOrderedUnique(l);
            return true;
        }
        if (a.isAggregate()) {
            if (j != n && isAssignment(l) && a.getAggregate().lowerGuard == v)
                aggregateCandidate = static_cast<int>(j);
        } else if (builtinCandidate < 0 && a.isBuiltin()) {
            const BUILTIN_TYPE *b = builtinOf(a);
            if (b->canProduceOutput() && a.isBuiltinOutputVar(v))
                builtinCandidate = static_cast<int>(j);
        }
    }
    if (aggregateCandidate >= 0) {
        rw.dependencies.add(n, static_cast<unsigned>(aggregateCandidate));
        ++rw.openCount;
        return true;
    }
    if (builtinCandidate < 0) return false;
    const LITERAL &b = body[static_cast<size_t>(builtinCandidate)];
    for (const TERM &x : unboundTermsInConjunction(b, saved)) {
        if (contains(rw.searching, x)) return false;
        rw.searching.push_back(x);
        bool ok = addLitsToSaveAuxBody(rw, x, saved, n);
        rw.searching.pop_back();
        if (!ok) return false;
    }
    saved.addOrderedUnique(b);
    return true;
}

// One token of the canonical name of an auxiliary conjunction.
void identToToken(const TERM &t, std::string &name, LOCAL_VARIABLES &renumbering) {
    switch (t.kind) {
    case TERM_VARIABLE:
        name += '_';
        name += std::to_string(renumbering.record(std::to_string(t.value)));
        break;
    case TERM_CONSTANT:
        name += '$' + std::to_string(t.value);
        break;
    case TERM_INTEGER:
        name += '#' + std::to_string(t.getInt());
        break;
    case TERM_FUNCTION:
        name += '&' + std::to_string(t.value);
        break;
    default:
        break;
    }
}

void literalToTokens(const LITERAL &l, std::string &name, LOCAL_VARIABLES &renumbering) {
    if (l.negative) name += '!';
    name += '~' + std::to_string(l.atom.getIndex());
    if (!l.atom.isAggregate()) {
        for (const TERM &t : l.atom.getParams())
            identToToken(t, name, renumbering);
        return;
    }
    // An aggregate in an auxiliary conjunction (one that binds a global variable) is written
    // out in full: two conjunctions that differ only in such an aggregate must not share a name.
    const AGGREGATEATOM &g = l.atom.getAggregate();
    const AGGREGATEFUNCTION &f = g.getFunction();
    name += '{';
    for (const TERM &t : f.variables)
        identToToken(t, name, renumbering);
    name += ':';
    for (const LITERAL &inner : f.conjunction)
        literalToTokens(inner, name, renumbering);
    name += g.lowerInclusive ? "}[" : "}(";
    identToToken(g.lowerGuard, name, renumbering);
    name += ',';
    identToToken(g.upperGuard, name, renumbering);
    name += g.upperInclusive ? "]" : ")";
}

void buildAuxRule(ATOM &aggregate, const CONJUNCTION &body, const CONJUNCTION &d) {
    AGGREGATEFUNCTION &f = functionOf(aggregate);
    // The global variables, in order of first occurrence in the aggregate's own conjunction.
    std::vector<TERM> args;
    for (const LITERAL &l : f.conjunction) {
        for (const TERM &t : l.atom.getParams()) {
            if (!t.isVar() || contains(args, t) || contains(f.variables, t)) continue;
            bool global = false;
            for (const LITERAL &b : body) {
                if (b.atom.isAggregate()) {
                    if (isAssignment(b) && b.atom.getAggregate().lowerGuard == t) global = true;
                } else if (hasTopLevelArg(b.atom, t)) {
                    global = true;
                }
            }
            if (global) args.push_back(t);
        }
    }
    args.insert(args.end(), f.variables.begin(), f.variables.end());

    std::string name = "aux#";
    LOCAL_VARIABLES renumbering;
    for (const TERM &t : args)
        identToToken(t, name, renumbering);
    for (const LITERAL &l : d)
        literalToTokens(l, name, renumbering);
    name += '|' + std::to_string(args.size());

    bool known = ATOM::Predicates().find(name).second;
    ATOM auxAtom(name, args, PREDICATE_NAMES::TYPE_IDB);
    if (!known) {
        DISJUNCTION head;
        head.add(auxAtom);
        newRule(head, std::make_unique<CONJUNCTION>(d));
    }
    f.conjunction.clear();
    f.conjunction.add(LITERAL(std::move(auxAtom), false));
}

bool solveAggrDep(BODY_REWRITE &rw) {
    auto &deps = rw.dependencies.lists;
    while (rw.openCount != 0) {
        size_t i = 0;
        for (; i < deps.size(); ++i) {
            if (deps[i].empty()) continue;
            bool allResolved = true;
            for (unsigned j : deps[i])
                if (!deps[j].empty()) allResolved = false;
            if (allResolved) break;
        }
        if (i == deps.size()) return false;
        for (unsigned j : deps[i]) {
            rw.aux[i].addOrderedUnique(rw.body[j]);
            rw.saved[i].addOrderedUnique(rw.body[j]);
            for (const LITERAL &l : rw.saved[j]) {
                rw.aux[i].addOrderedUnique(l);
                rw.saved[i].addOrderedUnique(l);
            }
            --rw.openCount;
        }
        deps[i].clear();
        buildAuxRule(rw.body[i].atom, rw.body, rw.aux[i]);
    }
    return true;
}

} // namespace

GUARD standardizeGuard(TERM term, bool inclusive, bool isLower) {
    const char *error = nullptr;
    if (!term.isVar() && !term.isInt())
        error = "A guard should be a number or a variable";
    else if (isLower && term.isInt() && term.getInt() < 0)
        error = "Lower guard should be greater-or-equal than 0";
    else if (!isLower && term.isInt() && term.getInt() < 0)
        error = "Upper guard should be greater-or-equal than 0";
    else if (!isLower && !inclusive && term.isInt() && term.getInt() == 0)
        error = "Upper guard should be greater than 0";
    else if (isLower && !inclusive && term.isInt() && term.getInt() == INT_MAX)
        error = "Lower guard should be less than MAXINT";
    if (error) {
        reportError(error);
        return {TERM::constant("#invalid_guard#"), true};
    }
    if (term.isVar() || inclusive) return {term, inclusive};
    return {TERM::integer(term.getInt() + (isLower ? 1 : -1)), true};
}

ATOM newAggregate(GUARD lower, GUARD upper, AGGREGATEPRED &&aggregate) {
    if (aggregate.kind == AGGREGATE_ANY || aggregate.kind == AGGREGATE_AVG) {
        const char *name = aggregateName(aggregate.kind);
        reportError(std::string("Unsupported aggregate predicate ") + name);
        return ATOM(name, std::span<const TERM>(), PREDICATE_NAMES::TYPE_UNKNOWN);
    }
    AGGREGATEFUNCTION *function = AGGREGATEFUNCTION::create(aggregate);
    // An assignment binds its variable to the value; X < #count{..} < X binds nothing.
    bool assignment =
        lower.first.isVar() && lower.first == upper.first && lower.second && upper.second;
    unsigned long predicate =
        ATOM::Predicates()
            .add(aggregateName(aggregate.kind), 0, PREDICATE_NAMES::TYPE_AGGREGATE)
            .first;
    return ATOM(static_cast<uint32_t>(predicate),
                new AGGREGATEATOM(function, lower.first, lower.second, upper.first, upper.second,
                                  assignment));
}

void standardizeBody(CONJUNCTION &body) {
    // No variable is aggregated over in two aggregates of one body.
    std::vector<TERM> aggregated;
    bool anyAggregate = false;
    for (const LITERAL &l : body) {
        if (!l.atom.isAggregate()) continue;
        anyAggregate = true;
        for (const TERM &t : functionOf(l.atom).variables) {
            if (contains(aggregated, t))
                reportError(
                    "Variables to be aggregated over can not be used in a different aggregate "
                    "atom");
            else
                aggregated.push_back(t);
        }
    }
    if (!anyAggregate) return;

    // The auxiliary rules go through newRule, which empties the statement's numbering.
    LOCAL_VARIABLES statementVariables = LocalVariables;
    BODY_REWRITE rw(body);
    for (unsigned n = 0; n < body.size(); ++n) {
        if (!body[n].atom.isAggregate()) continue;
        ATOM &a = body[n].atom;
        AGGREGATEFUNCTION &f = functionOf(a);
        if (!varsOccurInConjunction(f.variables, f.conjunction)) {
            reportError("Terms to be aggregated over must be free variables");
            continue;
        }
        bool bound = false;
        for (const TERM &t : f.variables) {
            for (const LITERAL &l : body) {
                if (l.atom.isAggregate()) {
                    const AGGREGATEATOM &g = l.atom.getAggregate();
                    if (g.lowerGuard == t || g.upperGuard == t) bound = true;
                } else if (hasTopLevelArg(l.atom, t)) {
                    bound = true;
                }
            }
        }
        if (bound) {
            reportError("Terms to be aggregated over must be free variables");
            continue;
        }
        for (const TERM &t : aggregated) {
            if (contains(f.variables, t)) continue;
            bool used = false;
            for (const LITERAL &l : f.conjunction)
                if (hasTopLevelArg(l.atom, t)) used = true;
            if (used)
                reportError(
                    "Variables to be aggregated over can not be used in a different aggregate "
                    "atom");
        }

        CONJUNCTION d;
        for (const LITERAL &l : f.conjunction)
            d.addOrderedUnique(l);
        bool failed = false;
        CONJUNCTION &saved = rw.saved[n];
        for (size_t k = 0; k < d.size(); ++k) {
            const LITERAL &p = d[k];
            bool bindsItself = !p.negative && (!p.atom.isBuiltin() || !needsBoundArgs(p.atom)) &&
                               (!p.atom.isAggregate() || isAssignment(p));
            if (bindsItself) continue;
            for (const TERM &v : unboundTermsInConjunction(p, d)) {
                rw.searching.assign(1, v);
                if (!addLitsToSaveAuxBody(rw, v, saved, n)) failed = true;
            }
        }
        for (const LITERAL &l : saved)
            d.addOrderedUnique(l);
        if (failed && !isSafe(d)) {
            reportError("Aggregate conjunction is not safe");
            rw.aux[n].clear();
            continue;
        }
        rw.aux[n] = d;
        if (!rw.dependencies[n].empty()) continue; // made by solveAggrDep
        if (d.size() == 1) {
            bool needsRule = false;
            for (const TERM &t : d[0].atom.getParams())
                if (t.isVar() && !contains(f.variables, t)) needsRule = true;
            if (!needsRule) continue;
        }
        buildAuxRule(a, body, d);
    }
    if (!solveAggrDep(rw)) reportError("Cyclic dependency among aggregates");
    LocalVariables = statementVariables;
}

} // namespace kex
