#include "rewrite/level_bound.h"

#include "model/aggregate.h"
#include "model/term.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace kex {

namespace {

using VALUE = int32_t;
constexpr VALUE NONE = std::numeric_limits<VALUE>::min() / 4; // no atom: below every value
constexpr VALUE INF = std::numeric_limits<VALUE>::max() / 4;  // unbounded
// Far beyond any level that could be instantiated: a value that reaches it is unbounded.
constexpr VALUE CAP = 1 << 20;

VALUE plus(VALUE a, VALUE b) {
    if (a == NONE || b == NONE) return NONE;
    if (a >= INF || b >= INF) return INF;
    VALUE s = a + b;
    if (s >= CAP) return INF;
    return std::max(s, -CAP); // a bound that is looser still
}

enum LIT_KIND : uint8_t {
    LIT_POSITIVE, // binds its variables
    LIT_NEGATIVE, // needs its atom decided
    LIT_BUILTIN,  // binds only the variables nothing else binds: to integers or to its other terms
};

struct LIT {
    uint32_t predicate = 0;
    std::vector<TERM> args;
    LIT_KIND kind = LIT_POSITIVE;
    uint32_t group = 0; // the aggregate it ranges in, numbered from 1; 0 outside aggregates
    bool counts = true; // an occurrence for the joins (a guard of an aggregate is not one)
};

// A rule, constraint or query in the form the analysis reads.
struct CLAUSE {
    std::vector<LIT> head;
    std::vector<LIT> body;
    unsigned variables = 0;        // one more than the largest variable number
    std::vector<uint8_t> joined;   // by variable: occurs in two body literals or more
    std::vector<uint32_t> scope;   // by variable: the aggregate it is local to, or 0
    std::vector<uint8_t> bound;    // by variable: a positive literal of its scope binds it
    std::vector<uint8_t> anchored; // by variable: a constant (a query's answer variable)
    bool prepared = false;         // the offsets below are computed
    // The offsets of every (head atom, anchor) once the deltas are final: per head atom, its
    // arity + 1 anchors of `variables` values each; alive tells whether the anchor's instance
    // can exist at all.
    std::vector<VALUE> offsets;
    std::vector<uint8_t> alive;
    std::vector<size_t> firstAnchor; // by head atom: its first anchor's number
};

void collectVariables(const TERM &t, std::vector<unsigned> &out) {
    if (t.isVar()) {
        out.push_back(t.value);
    } else if (t.isFunction()) {
        for (const TERM &a : t.getFunction().getArgs())
            collectVariables(a, out);
    }
}

// The least depth a term can have: its nesting of function terms.
VALUE nesting(const TERM &t) {
    return t.isFunction() ? static_cast<VALUE>(t.getFunction().depth) : 0;
}

class ANALYSIS {
public:
    explicit ANALYSIS(const LEVEL_PROGRAM &p) : program(p) {}

    LEVEL_BOUND run(const CONJUNCTION &query, const std::vector<TERM> *existVars);

private:
    const LEVEL_PROGRAM &program;
    std::vector<uint32_t> arity;
    std::vector<size_t> deltaAt, needAt;
    std::vector<VALUE> delta, need;
    std::vector<CLAUSE> clauses;                   // rules with a head
    std::vector<CLAUSE> checks;                    // what is read from the constants alone
    std::vector<std::vector<uint32_t>> components; // in the order of their dependencies
    std::vector<uint32_t> componentOf;             // by predicate
    std::vector<std::vector<uint32_t>> clausesOf;  // by component
    std::vector<uint8_t> odd;                      // by component: an odd cycle through negation
    std::vector<uint32_t> deltaRaised, needRaised; // by value: how often it rose
    std::vector<std::vector<uint32_t>> readers;    // by predicate, for one component at a time
    std::vector<uint8_t> queued;                   // by clause: waiting to be evaluated
    std::vector<VALUE> solveFrom;                  // solve: the offsets of a literal's terms

    VALUE &d(uint32_t p, unsigned i, unsigned j) {
        assert(p < arity.size() && i <= arity[p] && j <= arity[p]);
        return delta[deltaAt[p] + i * (arity[p] + 1) + j];
    }
    VALUE &n(uint32_t p, unsigned i) {
        assert(p < arity.size() && i <= arity[p]);
        return need[needAt[p] + i];
    }
    VALUE &loose(uint32_t p, unsigned i) {
        assert(p < arity.size() && i <= arity[p]);
        return need[needAt[p] + arity[p] + 1 + i];
    }
    bool derivable(uint32_t p) const { return delta[deltaAt[p]] != NONE; }

    void allocate();
    void addLiteral(CLAUSE &c, const LITERAL &l);
    void finish(CLAUSE &c) const;
    CLAUSE clauseOf(const RULE &r);
    CLAUSE bodyClause(const CONJUNCTION &body);
    void seedFacts(const VATOMSET &facts);
    void buildComponents();

    // Offsets of the clause's variables from the anchor: false when no instance can exist.
    bool solve(const CLAUSE &c, int headAtom, unsigned anchor, VALUE constOff, VALUE *off);
    VALUE termOff(const TERM &t, const VALUE *off, VALUE constOff) const;
    bool tighten(const CLAUSE &c, const TERM &t, VALUE x, uint32_t group, VALUE *off) const;
    VALUE contribution(const LIT &l, const VALUE *off, VALUE constOff, bool upToNulls);
    VALUE requirement(const CLAUSE &c, int headAtom, const VALUE *off, VALUE constOff);
    VALUE headDepth(const CLAUSE &c, int headAtom, const VALUE *off, VALUE constOff) const;

    void evaluate(CLAUSE &c, bool needs);
    void fixpoint(uint32_t component, bool needs);
};

void ANALYSIS::allocate() {
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    const size_t count = predicates.size();
    arity.assign(count, 0);
    deltaAt.assign(count, 0);
    needAt.assign(count, 0);
    size_t deltas = 0, needs = 0;
    for (size_t p = 0; p < count; ++p) {
        arity[p] = predicates.arity[p];
        deltaAt[p] = deltas;
        needAt[p] = needs;
        deltas += static_cast<size_t>(arity[p] + 1) * (arity[p] + 1);
        needs += 2 * (arity[p] + 1);
    }
    delta.assign(deltas, NONE);
    need.assign(needs, NONE);
    deltaRaised.assign(deltas, 0);
    needRaised.assign(needs, 0);
    readers.assign(count, {});
}

void ANALYSIS::addLiteral(CLAUSE &c, const LITERAL &l) {
    if (l.atom.isAggregate()) {
        const AGGREGATEATOM &aggregate = l.atom.getAggregate();
        uint32_t group = 1;
        for (const LIT &b : c.body)
            group = std::max(group, b.group + 1);
        for (const LITERAL &inner : aggregate.getFunction().conjunction) {
            LIT x;
            x.predicate = inner.atom.getIndex();
            std::span<const TERM> params = inner.atom.getParams();
            x.args.assign(params.begin(), params.end());
            x.kind = inner.atom.isBuiltin() ? LIT_BUILTIN
                     : inner.negative       ? LIT_NEGATIVE
                                            : LIT_POSITIVE;
            if (inner.atom.isBuiltin() && inner.negative) continue;
            x.group = group;
            c.body.push_back(std::move(x));
        }
        // A guard variable that nothing else binds takes the aggregate's value, an integer.
        for (const TERM &g : {aggregate.lowerGuard, aggregate.upperGuard}) {
            if (!g.isVar()) continue;
            LIT guard;
            guard.kind = LIT_BUILTIN;
            guard.counts = false;
            guard.args.push_back(g);
            c.body.push_back(std::move(guard));
        }
        return;
    }
    // A negated builtin binds nothing and needs nothing.
    if (l.atom.isBuiltin() && l.negative) return;
    LIT x;
    x.predicate = l.atom.getIndex();
    std::span<const TERM> params = l.atom.getParams();
    x.args.assign(params.begin(), params.end());
    x.kind = l.atom.isBuiltin() ? LIT_BUILTIN : l.negative ? LIT_NEGATIVE : LIT_POSITIVE;
    c.body.push_back(std::move(x));
}

void ANALYSIS::finish(CLAUSE &c) const {
    std::vector<unsigned> vars;
    auto each = [&](const LIT &l, auto &&f) {
        vars.clear();
        for (const TERM &t : l.args)
            collectVariables(t, vars);
        std::sort(vars.begin(), vars.end());
        vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
        for (unsigned v : vars)
            f(v);
    };
    unsigned largest = 0;
    for (const std::vector<LIT> *part : {&c.head, &c.body})
        for (const LIT &l : *part)
            each(l, [&](unsigned v) { largest = std::max(largest, v + 1); });
    c.variables = std::max(c.variables, largest);
    std::vector<unsigned> occurrences(c.variables, 0);
    // The scope of a variable: the one aggregate it occurs in, when it occurs nowhere else.
    std::vector<int64_t> scope(c.variables, -1);
    auto enter = [&](unsigned v, uint32_t group) {
        if (scope[v] == -1)
            scope[v] = group;
        else if (scope[v] != static_cast<int64_t>(group))
            scope[v] = 0;
    };
    // A null that goes from one body literal to the head need not be an ordinary term: the
    // head atom is made with it, and a rule that joins the head on it asks for more itself.
    for (const LIT &l : c.head)
        each(l, [&](unsigned v) { enter(v, 0); });
    for (const LIT &l : c.body)
        each(l, [&](unsigned v) {
            occurrences[v] += l.counts;
            enter(v, l.group);
        });
    c.joined.assign(c.variables, 0);
    c.scope.assign(c.variables, 0);
    c.bound.assign(c.variables, 0);
    c.anchored.resize(c.variables, 0);
    for (unsigned v = 0; v < c.variables; ++v) {
        c.joined[v] = occurrences[v] >= 2;
        c.scope[v] = scope[v] > 0 ? static_cast<uint32_t>(scope[v]) : 0;
    }
    for (const LIT &l : c.body)
        if (l.kind == LIT_POSITIVE)
            each(l, [&](unsigned v) { c.bound[v] |= c.scope[v] == l.group; });
}

CLAUSE ANALYSIS::clauseOf(const RULE &r) {
    CLAUSE c;
    if (r.head)
        for (const ATOM &a : *r.head) {
            if (a.isAggregate() || a.isBuiltin()) continue;
            LIT h;
            h.predicate = a.getIndex();
            std::span<const TERM> params = a.getParams();
            h.args.assign(params.begin(), params.end());
            c.head.push_back(std::move(h));
        }
    if (r.body)
        for (const LITERAL &l : *r.body)
            addLiteral(c, l);
    finish(c);
    return c;
}

CLAUSE ANALYSIS::bodyClause(const CONJUNCTION &body) {
    CLAUSE c;
    for (const LITERAL &l : body)
        addLiteral(c, l);
    finish(c);
    return c;
}

void ANALYSIS::seedFacts(const VATOMSET &facts) {
    std::vector<VALUE> depth;
    for (uint32_t p : facts.touchedPredicates()) {
        const ATOMSET *set = facts.getSet(p);
        if (!set || p >= arity.size()) continue;
        const unsigned m = arity[p];
        for (uint32_t t : set->tuples()) {
            std::span<const TERM> params = ATOM::fromTuple(p, t).getParams();
            assert(params.size() == m);
            depth.assign(m + 1, 0);
            for (unsigned i = 0; i < m && i < params.size(); ++i)
                depth[i + 1] = nesting(params[i]);
            for (unsigned i = 0; i <= m; ++i) {
                n(p, i) = std::max(n(p, i), -depth[i]);
                loose(p, i) = std::max(loose(p, i), -depth[i]);
                for (unsigned j = 0; j <= m; ++j)
                    d(p, i, j) = std::max(d(p, i, j), depth[j] - depth[i]);
            }
        }
    }
}

VALUE ANALYSIS::termOff(const TERM &t, const VALUE *off, VALUE constOff) const {
    if (t.isVar()) return off[t.value];
    if (!t.isFunction()) return constOff;
    VALUE deepest = constOff;
    for (const TERM &a : t.getFunction().getArgs())
        deepest = std::max(deepest, termOff(a, off, constOff));
    return plus(deepest, 1);
}

// Lowers the offsets of t's variables in the given scope to what a depth of x allows.
bool ANALYSIS::tighten(const CLAUSE &c, const TERM &t, VALUE x, uint32_t group, VALUE *off) const {
    if (x >= INF) return false;
    if (t.isVar()) {
        if (c.scope[t.value] != group || x >= off[t.value]) return false;
        off[t.value] = x;
        return true;
    }
    if (!t.isFunction()) return false;
    bool changed = false;
    for (const TERM &a : t.getFunction().getArgs())
        changed |= tighten(c, a, plus(x, -1), group, off);
    return changed;
}

bool ANALYSIS::solve(const CLAUSE &c, int headAtom, unsigned anchor, VALUE constOff, VALUE *off) {
    std::fill(off, off + c.variables, INF);
    for (unsigned v = 0; v < c.variables; ++v)
        if (c.anchored[v]) off[v] = 0;
    if (headAtom >= 0 && anchor > 0) {
        const TERM &t = c.head[static_cast<size_t>(headAtom)].args[anchor - 1];
        if (t.isVar())
            off[t.value] = 0;
        else
            tighten(c, t, 0, 0, off);
    }
    for (const LIT &l : c.body)
        if (l.kind == LIT_POSITIVE && l.group == 0 && !derivable(l.predicate)) return false;
    // Shortest paths: a round lowers every offset the literals allow, and the rounds end when
    // nothing moves. Offsets that keep falling after one round per variable sit on a cycle of
    // bounds no instance can meet.
    for (unsigned round = 0; round <= c.variables + 2; ++round) {
        bool changed = false;
        for (const LIT &l : c.body) {
            if (l.kind == LIT_POSITIVE) {
                if (!derivable(l.predicate)) continue; // an empty aggregate set binds nothing
                const unsigned m = static_cast<unsigned>(l.args.size());
                assert(m == arity[l.predicate]);
                // Each argument's bound is the least over the literal's other arguments.
                std::vector<VALUE> &from = solveFrom;
                from.resize(m + 1);
                from[0] = constOff;
                for (unsigned a = 1; a <= m; ++a)
                    from[a] = termOff(l.args[a - 1], off, constOff);
                const VALUE *rows = &d(l.predicate, 0, 0);
                for (unsigned b = 1; b <= m; ++b) {
                    VALUE x = INF;
                    for (unsigned a = 0; a <= m; ++a)
                        if (a != b && from[a] < INF)
                            x = std::min(x, plus(from[a], rows[a * (m + 1) + b]));
                    changed |= tighten(c, l.args[b - 1], x, l.group, off);
                }
            } else if (l.kind == LIT_BUILTIN) {
                for (const TERM &t : l.args) {
                    if (!t.isVar() || c.bound[t.value] || c.anchored[t.value]) continue;
                    VALUE x = constOff;
                    for (const TERM &u : l.args)
                        if (!(u == t)) x = std::max(x, termOff(u, off, constOff));
                    changed |= tighten(c, t, x, c.scope[t.value], off);
                }
            }
        }
        if (!changed) return true;
    }
    return false;
}

VALUE ANALYSIS::contribution(const LIT &l, const VALUE *off, VALUE constOff, bool upToNulls) {
    VALUE best = NONE;
    const unsigned m = static_cast<unsigned>(l.args.size());
    for (unsigned a = 0; a <= m; ++a) {
        VALUE nv = upToNulls ? loose(l.predicate, a) : n(l.predicate, a);
        if (nv == NONE) continue;
        VALUE x = plus(a == 0 ? constOff : termOff(l.args[a - 1], off, constOff), nv);
        best = best == NONE ? x : std::min(best, x);
    }
    return best;
}

// What the clause's body needs, the head atom apart. A positive literal outside aggregates is
// met by an atom that equals it up to the nulls of the current level: its joined variables are
// ordinary terms by the first part, so those nulls stand where nothing else reads them. A
// negated literal, an aggregate's literal and the other atoms of a disjunctive head need their
// atoms themselves.
VALUE ANALYSIS::requirement(const CLAUSE &c, int headAtom, const VALUE *off, VALUE constOff) {
    VALUE r = constOff;
    for (unsigned v = 0; v < c.variables; ++v)
        if (c.joined[v]) r = std::max(r, off[v]);
    for (const LIT &l : c.body)
        if (l.kind != LIT_BUILTIN)
            r = std::max(r, contribution(l, off, constOff, l.kind == LIT_POSITIVE && l.group == 0));
    for (size_t i = 0; i < c.head.size(); ++i)
        if (static_cast<int>(i) != headAtom)
            r = std::max(r, contribution(c.head[i], off, constOff, false));
    return r;
}

// The offset of the head atom's deepest term: the atom itself is made at that level, and up to
// the nulls of the current level one level before.
VALUE ANALYSIS::headDepth(const CLAUSE &c, int headAtom, const VALUE *off, VALUE constOff) const {
    VALUE r = constOff;
    for (const TERM &t : c.head[static_cast<size_t>(headAtom)].args)
        r = std::max(r, termOff(t, off, constOff));
    return r;
}

void ANALYSIS::evaluate(CLAUSE &c, bool needs) {
    std::vector<VALUE> scratch;
    if (needs && !c.prepared) {
        c.prepared = true;
        // The deltas are final: the offsets are computed once.
        size_t anchors = 0;
        for (const LIT &h : c.head) {
            c.firstAnchor.push_back(anchors);
            anchors += h.args.size() + 1;
        }
        c.offsets.assign(anchors * c.variables, INF);
        c.alive.assign(anchors, 0);
        for (size_t i = 0; i < c.head.size(); ++i)
            for (unsigned k = 0; k <= c.head[i].args.size(); ++k) {
                size_t slot = c.firstAnchor[i] + k;
                VALUE constOff = k == 0 ? 0 : -nesting(c.head[i].args[k - 1]);
                c.alive[slot] = solve(c, static_cast<int>(i), k, constOff,
                                      c.offsets.data() + slot * c.variables);
            }
    }
    if (!needs) scratch.resize(c.variables);
    for (size_t i = 0; i < c.head.size(); ++i) {
        const LIT &h = c.head[i];
        const unsigned m = static_cast<unsigned>(h.args.size());
        for (unsigned k = 0; k <= m; ++k) {
            VALUE constOff = k == 0 ? 0 : -nesting(h.args[k - 1]);
            const VALUE *off;
            if (needs) {
                size_t slot = c.firstAnchor[i] + k;
                if (!c.alive[slot]) continue;
                off = c.offsets.data() + slot * c.variables;
                VALUE body = requirement(c, static_cast<int>(i), off, constOff);
                VALUE depth = headDepth(c, static_cast<int>(i), off, constOff);
                n(h.predicate, k) = std::max(n(h.predicate, k), std::max(body, depth));
                loose(h.predicate, k) =
                    std::max(loose(h.predicate, k), std::max(body, plus(depth, -1)));
            } else {
                if (!solve(c, static_cast<int>(i), k, constOff, scratch.data())) continue;
                off = scratch.data();
                for (unsigned b = 0; b <= m; ++b) {
                    VALUE x = b == 0 ? constOff : termOff(h.args[b - 1], off, constOff);
                    d(h.predicate, k, b) = std::max(d(h.predicate, k, b), x);
                }
            }
        }
    }
}

void ANALYSIS::fixpoint(uint32_t component, bool needs) {
    const std::vector<uint32_t> &mine = clausesOf[component];
    if (mine.empty()) return;
    std::vector<VALUE> &table = needs ? need : delta;
    std::vector<uint32_t> &raised = needs ? needRaised : deltaRaised;
    auto block = [&](uint32_t p) {
        return needs ? std::pair<size_t, size_t>(needAt[p], 2 * (arity[p] + 1))
                     : std::pair<size_t, size_t>(deltaAt[p], static_cast<size_t>(arity[p] + 1) *
                                                                 (arity[p] + 1));
    };
    // The clauses of the component that read each of its predicates: a change wakes them.
    for (uint32_t c : mine) {
        auto enter = [&](uint32_t p) {
            if (componentOf[p] != component) return;
            if (readers[p].empty() || readers[p].back() != c) readers[p].push_back(c);
        };
        for (const LIT &l : clauses[c].body)
            if (l.kind != LIT_BUILTIN) enter(l.predicate);
        for (const LIT &h : clauses[c].head)
            enter(h.predicate);
    }
    // Values only rise. In a recursion that goes deeper every time round, a value rises with
    // every pass; one that has risen more often than a converging component of this size needs
    // is widened to unbounded, which ends the rise.
    const uint32_t patience =
        16 + 2 * static_cast<uint32_t>(std::min<size_t>(components[component].size(), 32));
    std::vector<uint32_t> work(mine.rbegin(), mine.rend());
    for (uint32_t c : mine)
        queued[c] = 1;
    std::vector<VALUE> before;
    while (!work.empty()) {
        const uint32_t c = work.back();
        work.pop_back();
        queued[c] = 0;
        CLAUSE &clause = clauses[c];
        before.clear();
        for (const LIT &h : clause.head) {
            auto [at, size] = block(h.predicate);
            before.insert(before.end(), table.begin() + static_cast<std::ptrdiff_t>(at),
                          table.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
        evaluate(clause, needs);
        size_t k = 0;
        for (size_t i = 0; i < clause.head.size(); ++i) {
            const uint32_t p = clause.head[i].predicate;
            auto [at, size] = block(p);
            bool repeated = false;
            for (size_t j = 0; j < i; ++j)
                repeated |= clause.head[j].predicate == p;
            bool changed = false;
            for (size_t v = 0; v < size; ++v, ++k) {
                assert(table[at + v] >= before[k] && "the values of a fixpoint only rise");
                if (repeated || table[at + v] == before[k]) continue;
                changed = true;
                if (++raised[at + v] > patience) table[at + v] = INF;
            }
            if (!changed) continue;
            for (uint32_t r : readers[p])
                if (!queued[r]) {
                    queued[r] = 1;
                    work.push_back(r);
                }
        }
    }
    for (uint32_t p : components[component])
        readers[p].clear();
}

// Components of the predicates' dependencies (Tarjan's algorithm, iteratively), dependencies
// first; a component has an odd cycle when its signed edges admit no two-colouring.
void ANALYSIS::buildComponents() {
    const uint32_t count = static_cast<uint32_t>(arity.size());
    struct EDGE {
        uint32_t to;
        bool negative;
        bool parity = true; // a disjunction's atoms depend on each other, but make no odd cycle
    };
    std::vector<std::vector<EDGE>> out(count);
    for (const CLAUSE &c : clauses)
        for (size_t i = 0; i < c.head.size(); ++i) {
            uint32_t h = c.head[i].predicate;
            for (const LIT &l : c.body)
                if (l.kind != LIT_BUILTIN)
                    out[l.predicate].push_back({h, l.kind == LIT_NEGATIVE || l.group != 0});
            for (size_t j = 0; j < c.head.size(); ++j)
                if (j != i) out[c.head[j].predicate].push_back({h, true, false});
        }
    const uint32_t UNSEEN = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> index(count, UNSEEN), low(count, 0), stack;
    std::vector<uint8_t> onStack(count, 0);
    std::vector<std::pair<uint32_t, size_t>> frames;
    componentOf.assign(count, 0);
    uint32_t next = 0;
    for (uint32_t root = 0; root < count; ++root) {
        if (index[root] != UNSEEN) continue;
        frames.push_back({root, 0});
        index[root] = low[root] = next++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!frames.empty()) {
            auto &[v, e] = frames.back();
            if (e < out[v].size()) {
                uint32_t w = out[v][e++].to;
                if (index[w] == UNSEEN) {
                    index[w] = low[w] = next++;
                    stack.push_back(w);
                    onStack[w] = 1;
                    frames.push_back({w, 0});
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            uint32_t done = v;
            frames.pop_back();
            if (!frames.empty()) {
                uint32_t parent = frames.back().first;
                low[parent] = std::min(low[parent], low[done]);
            }
            if (low[done] != index[done]) continue;
            std::vector<uint32_t> component;
            uint32_t w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = 0;
                component.push_back(w);
            } while (w != done);
            components.push_back(std::move(component));
        }
    }
    // Tarjan completes a component after every component it reaches, its dependents.
    std::reverse(components.begin(), components.end());
    for (uint32_t k = 0; k < components.size(); ++k)
        for (uint32_t p : components[k])
            componentOf[p] = k;
    clausesOf.assign(components.size(), {});
    for (uint32_t c = 0; c < clauses.size(); ++c)
        if (!clauses[c].head.empty())
            clausesOf[componentOf[clauses[c].head[0].predicate]].push_back(c);

    odd.assign(components.size(), 0);
    std::vector<int8_t> colour(count, -1);
    std::vector<std::vector<EDGE>> inside(count);
    for (uint32_t p = 0; p < count; ++p)
        for (const EDGE &e : out[p])
            if (e.parity && componentOf[e.to] == componentOf[p]) {
                inside[p].push_back(e);
                inside[e.to].push_back({p, e.negative});
            }
    std::vector<uint32_t> work;
    for (uint32_t k = 0; k < components.size(); ++k)
        for (uint32_t start : components[k]) {
            if (colour[start] != -1 || inside[start].empty()) continue;
            colour[start] = 0;
            work.assign(1, start);
            while (!work.empty() && !odd[k]) {
                uint32_t p = work.back();
                work.pop_back();
                for (const EDGE &e : inside[p]) {
                    int8_t want = static_cast<int8_t>(colour[p] ^ (e.negative ? 1 : 0));
                    if (colour[e.to] == -1) {
                        colour[e.to] = want;
                        work.push_back(e.to);
                    } else if (colour[e.to] != want) {
                        odd[k] = 1;
                        break;
                    }
                }
            }
        }
}

LEVEL_BOUND ANALYSIS::run(const CONJUNCTION &query, const std::vector<TERM> *existVars) {
    allocate();
    for (const RULES *rules : program.rules) {
        assert(rules != nullptr);
        for (const RULE &r : *rules) {
            CLAUSE c = clauseOf(r);
            if (!c.head.empty()) clauses.push_back(std::move(c));
        }
    }
    for (const VATOMSET *facts : program.facts) {
        assert(facts != nullptr);
        seedFacts(*facts);
    }
    buildComponents();
    queued.assign(clauses.size(), 0);
    for (uint32_t k = 0; k < components.size(); ++k)
        fixpoint(k, false);
    for (uint32_t k = 0; k < components.size(); ++k)
        fixpoint(k, true);

    // The query, seen from its answer variables.
    CLAUSE q = bodyClause(query);
    for (const LITERAL &l : query)
        for (const TERM &t : l.atom.getParams()) {
            std::vector<unsigned> vars;
            collectVariables(t, vars);
            for (unsigned v : vars) {
                bool listed = existVars != nullptr &&
                              std::find(existVars->begin(), existVars->end(), TERM::variable(v)) !=
                                  existVars->end();
                if (!listed) q.anchored[v] = 1;
            }
        }
    checks.push_back(std::move(q));
    if (program.constraints)
        for (const CONSTRAINT &c : *program.constraints)
            checks.push_back(bodyClause(c));
    if (program.weakConstraints)
        for (const WEAKCONSTRAINT &w : *program.weakConstraints)
            checks.push_back(bodyClause(w));
    for (auto [p, negative] : program.complements) {
        if (p >= arity.size() || negative >= arity.size() || arity[p] != arity[negative]) continue;
        CLAUSE c;
        for (uint32_t predicate : {p, negative}) {
            LIT l;
            l.predicate = predicate;
            for (unsigned i = 0; i < arity[p]; ++i)
                l.args.push_back(TERM::variable(i));
            c.body.push_back(std::move(l));
        }
        finish(c);
        checks.push_back(std::move(c));
    }
    for (const CLAUSE &c : clauses)
        if (odd[componentOf[c.head[0].predicate]]) {
            checks.push_back(c);
        }

    LEVEL_BOUND bound;
    std::vector<VALUE> off;
    for (const CLAUSE &c : checks) {
        off.assign(c.variables, INF);
        if (!solve(c, -1, 0, 0, off.data())) continue;
        VALUE r = requirement(c, -1, off.data(), 0);
        if (r >= INF)
            bound.shown = false;
        else if (r != NONE)
            bound.level = std::max(bound.level, static_cast<int>(r));
    }
    return bound;
}

} // namespace

LEVEL_BOUND resumptionLevelBound(const LEVEL_PROGRAM &program, const CONJUNCTION &query,
                                 const std::vector<TERM> *existVars) {
    ANALYSIS analysis(program);
    return analysis.run(query, existVars);
}

} // namespace kex
