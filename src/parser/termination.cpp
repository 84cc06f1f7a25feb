/*
 * Carries out the two termination stages on the dependency graph and changes nothing in it.
 * checkArgRestriction records the variable occurrences inside function terms of each recursive
 * rule through NESTED_VARS. It then raises argument ranks per cyclic component until they stop
 * changing. checkIntegers scans recursive rules for builtins that can grow integers without a
 * limit. checkFinitenessSafety runs stage 1 and then stage 2, and reports the first rule either
 * stage blames.
 */
#include "parser/termination.h"

#include "model/builtin.h"
#include "model/program.h"
#include "parser/state.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <unordered_map>

namespace kex {

unsigned NESTED_VARS::addNestedVars(TERM functionTerm, TARGET &target, unsigned level,
                                    unsigned long p_index, unsigned long arg_index) const {
    // Starting at level + 1 counts a term without nested function terms as one level deep.
    // Example: f(X, g(Y)) at level 0 records X at 1 and Y at 2, and returns 2. Constants record
    // nothing.
    unsigned deepest = level + 1;
    for (const TERM &t : functionTerm.getFunction().getArgs()) {
        if (t.isVar())
            target.push_back(ENTRY{t.value, ARG_AND_NEST_LEVEL{p_index, arg_index, level + 1}});
        else if (t.isFunction())
            deepest = std::max(deepest, addNestedVars(t, target, level + 1, p_index, arg_index));
    }
    return deepest;
}

namespace {

// Held in 64 bits, so adding a nesting depth to it cannot overflow.
constexpr int64_t INFINITE = INT_MAX; // no occurrence bounds the variable

bool isOrdinary(const ATOM &a) {
    return !a.isAggregate() && !a.isBuiltin();
}

// Records the function-term arguments of the atom; returns their deepest nesting level.
unsigned recordAtom(const ATOM &a, NESTED_VARS &side) {
    unsigned deepest = 0;
    std::span<const TERM> args = a.getParams();
    for (size_t j = 0; j < args.size(); ++j) {
        if (args[j].isFunction())
            deepest =
                std::max(deepest, side.addNestedVars(args[j], side.entries, 0, a.getIndex(), j));
    }
    return deepest;
}

// The deepest nesting of function terms among the atom's arguments.
unsigned nestingOf(const ATOM &a) {
    unsigned deepest = 0;
    for (const TERM &t : a.getParams())
        if (t.isFunction()) deepest = std::max(deepest, t.getFunction().getNestingLevel());
    return deepest;
}

// The ranks of one component's test; a predicate without an entry has rank 0 everywhere.
class RANKS {
public:
    int64_t get(unsigned long p, unsigned long j) const {
        auto it = ranks.find(p);
        // j must be below the predicate's arity.
        return it == ranks.end() ? 0 : it->second[j];
    }
    void set(unsigned long p, unsigned long j, int64_t value) {
        auto &v = ranks[p];
        // The row is sized to the predicate's arity on the first write, with every other position
        // at rank 0.
        if (v.empty()) v.assign(ATOM::Predicates().arity[p], 0);
        v[j] = value;
    }

private:
    std::unordered_map<unsigned long, std::vector<int64_t>> ranks;
};

struct RECURSIVE_RULE {
    const RULE *rule;
    NESTED_VARS head; // every head atom with arguments
    NESTED_VARS body; // the positive ordinary body atoms
};

// The smallest rank the variable can come from in the rule's positive ordinary body atoms.
int64_t low(unsigned x, const RECURSIVE_RULE &r, const RANKS &ranks) {
    int64_t result = INFINITE;
    // Occurrences inside function terms count as rank minus depth. Example: X at depth 2 inside
    // q's argument 0 with rank 5 gives 3. A variable that no positive ordinary body atom holds
    // stays INFINITE.
    for (const auto &e : r.body.entries)
        if (e.variable == x)
            result = std::min(result, ranks.get(e.where.p_index, e.where.arg_index) -
                                          static_cast<int64_t>(e.where.nest_level));
    // Ranks never go below 0, so direct arguments cannot lower a result that is already 0 or less.
    // A rule without a body has no direct arguments to add.
    if (result <= 0 || !r.rule->body) return result;
    for (auto l = r.rule->body->pos_begin(); l != r.rule->body->pos_end(); ++l) {
        if (!isOrdinary(l->atom)) continue;
        std::span<const TERM> args = l->atom.getParams();
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i].isVar() && args[i].value == x)
                result = std::min(result, ranks.get(l->atom.getIndex(), i));
    }
    return result;
}

void report(const RULE &rule, const char *advice) {
    // Standard output is flushed first, so that the report comes after anything already written
    // there.
    std::cout.flush();
    std::cerr << "Termination is not guaranteed because of rule:" << std::endl;
    std::cerr << rule << std::endl;
    std::cerr << advice << std::endl;
}

// Stage 1; on false, component and rule name the rule to blame.
bool checkArgRestriction(const DEPGRAPH<ATOM> &graph, unsigned &component, unsigned &rule) {
    // A nonzero MaxNesting caps the depth of function terms during grounding, so stage 1 is
    // skipped.
    if (FUNCTION_TERM::MaxNesting != 0) return true; // the grounder bounds nesting itself
    for (unsigned m = 0; m < graph.getComponentCount(); ++m) {
        const PROGRAM &program = graph.getSubprogram(m);
        // An acyclic component, or one without recursive rules, cannot feed terms back into
        // itself, so its ranks cannot grow.
        if (!graph.isCyclic(m) || program.recursive_begin() == program.recursive_end()) continue;
        std::vector<RECURSIVE_RULE> rules;
        unsigned deepest = 0;
        for (auto it = program.recursive_begin(); it != program.recursive_end(); ++it) {
            RECURSIVE_RULE r{*it, {}, {}};
            // Every head atom is recorded. The nesting depth also counts negated body literals and
            // builtins, although only positive ordinary atoms are recorded as sources.
            for (const ATOM &h : *r.rule->head)
                deepest = std::max(deepest, recordAtom(h, r.head));
            if (r.rule->body) {
                for (const LITERAL &l : *r.rule->body) {
                    if (l.atom.isAggregate()) continue;
                    deepest = std::max(deepest, nestingOf(l.atom));
                    if (!l.negative && isOrdinary(l.atom)) recordAtom(l.atom, r.body);
                }
            }
            rules.push_back(std::move(r));
        }
        // A component without function terms has nothing for stage 1 to bound.
        if (deepest == 0) continue;
        int64_t arities = 0;
        for (unsigned node : graph.getComponent(m))
            arities += ATOM::Predicates().arity[node];
        // Example: a component with p/2 and q/1 whose deepest nesting is 2 has a bound of 3 * 2 =
        // 6.
        const int64_t bound = arities * deepest;
        if (bound == 0) continue;

        RANKS ranks;
        // Ranks only rise and never exceed the bound without an early return, so the loop ends.
        // rule is reset on each pass, so on refusal it is the index of the blamed rule among the
        // component's recursive rules.
        for (bool changed = true; changed;) {
            changed = false;
            rule = 0;
            for (const RECURSIVE_RULE &r : rules) {
                for (const ATOM &h : *r.rule->head) {
                    std::span<const TERM> args = h.getParams();
                    for (size_t j = 0; j < args.size(); ++j) {
                        int64_t need = -1;
                        bool recorded = false;
                        for (const auto &e : r.head.entries) {
                            if (e.where.p_index != h.getIndex() || e.where.arg_index != j) continue;
                            recorded = true;
                            int64_t depth = 0;
                            // The variable's depth is its deepest occurrence at this head
                            // position. Example: p(f(X)) :- p(X) gives depth 1 and low =
                            // rank(p,0), so the need rises by one on each pass until it passes the
                            // bound.
                            for (const auto &f : r.head.entries)
                                if (f.variable == e.variable && f.where.p_index == h.getIndex() &&
                                    f.where.arg_index == j)
                                    depth = std::max<int64_t>(depth, f.where.nest_level);
                            int64_t l = low(e.variable, r, ranks);
                            need = l == INFINITE ? INFINITE : std::max(need, l + depth);
                            // A variable that nothing bounds makes the whole position INFINITE,
                            // which is above any bound.
                            if (need == INFINITE) break;
                        }
                        // A function term without variables still needs rank 0. A bare variable
                        // copies its low value, so one that no positive ordinary body atom binds
                        // is refused as INFINITE. A constant argument imposes nothing.
                        if (recorded)
                            need = std::max<int64_t>(need, 0);
                        else if (args[j].isVar())
                            need = std::max<int64_t>(0, low(args[j].value, r, ranks));
                        else
                            continue;
                        if (need > bound) {
                            component = m;
                            return false;
                        }
                        if (need > ranks.get(h.getIndex(), j)) {
                            ranks.set(h.getIndex(), j, need);
                            changed = true;
                        }
                    }
                }
                ++rule;
            }
        }
    }
    return true;
}

// Whether the variable is bound, in the recursive rule, by a positive body literal outside the
// recursion: an ordinary atom or "#int" with it as a direct argument, or an assignment
// aggregate over a conjunction outside the recursion that assigns it.
bool boundOutsideRecursion(const DEPGRAPH<ATOM> &graph, const RULE &rule, const TERM &x) {
    // rule.body must not be null. A builtin binds only when it needs no bound inputs, and an
    // aggregate binds only the lower guard of an assignment.
    for (auto l = rule.body->pos_begin(); l != rule.body->pos_end(); ++l) {
        const ATOM &a = l->atom;
        bool binds = false;
        if (a.isAggregate()) {
            binds = a.getAggregate().assignment && a.getAggregate().lowerGuard == x;
        } else if (!a.isBuiltin() || BUILTIN_TYPE::lookup(a.getIndex())->getNeedToBeBound() == 0) {
            for (const TERM &t : a.getParams())
                if (t == x) binds = true;
        }
        if (!binds) continue;
        unsigned c = graph.getAtomComponent(a);
        // A binding literal counts only when its component differs from the component of every
        // head atom.
        bool outside = true;
        for (const ATOM &h : *rule.head)
            if (graph.getAtomComponent(h) == c) outside = false;
        if (outside) return true;
    }
    return false;
}

// Stage 2; the rule to blame, or null.
const RULE *checkIntegers(const DEPGRAPH<ATOM> &graph) {
    // With #maxint set, integers are bounded, so the stage passes.
    if (MaxInteger != -1) return nullptr;
    for (unsigned m = 0; m < graph.getComponentCount(); ++m) {
        const PROGRAM &program = graph.getSubprogram(m);
        for (auto it = program.recursive_begin(); it != program.recursive_end(); ++it) {
            const RULE &rule = **it;
            // Assumes that each recursive rule has a body.
            for (auto l = rule.body->pos_begin(); l != rule.body->pos_end(); ++l) {
                if (!l->atom.isBuiltin()) continue;
                const BUILTIN_TYPE *b = BUILTIN_TYPE::lookup(l->atom.getIndex());
                // Only builtins that can produce output and whose output can grow without limit
                // are examined.
                if (!b->canProduceOutput() || !b->couldGrowUnlimited()) continue;
                std::span<const TERM> args = l->atom.getParams();
                for (size_t i = 0; i < args.size(); ++i) {
                    if (!args[i].isVar()) continue;
                    size_t first = 0;
                    // Finds the variable's first position, so a repeated variable is checked once.
                    // Only positions below getNeedToBeBound are inputs.
                    while (!(args[first] == args[i]))
                        ++first;
                    if (first != i || static_cast<int>(i) >= b->getNeedToBeBound()) continue;
                    if (!boundOutsideRecursion(graph, rule, args[i])) return &rule;
                }
            }
        }
    }
    return nullptr;
}

} // namespace

bool checkFinitenessSafety(const DEPGRAPH<ATOM> &graph) {
    unsigned component = 0, rule = 0;
    if (!checkArgRestriction(graph, component, rule)) {
        const PROGRAM &program = graph.getSubprogram(component);
        // rule indexes the component's recursive rules in order, as the stage 1 loop counted them.
        report(**(program.recursive_begin() + rule),
               "Use option -nofinitecheck in order to evaluate this program anyway.");
        return false;
    }
    if (const RULE *blamed = checkIntegers(graph)) {
        report(*blamed, "You need to set #maxint in order to evaluate this program.");
        return false;
    }
    return true;
}

} // namespace kex
