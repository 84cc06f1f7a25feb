// Random non-ground programs over unary and binary predicates, solved by kex and by the
// brute-force enumerator over their instances (support/search_oracle.h): each program runs for
// all its answer sets under the default options, then under -OR-, -ORb- and -OH-, under one
// more option that must not change the answers and in one more reasoning mode, both taken in
// turn.
//
// The shapes users write: head and body atoms take variables and constants in any order, with
// default and strong negation and disjunction; a rule's head atom often meets itself or its
// mirror (arguments swapped, or its strong negation) in its own body, negated or not; rules,
// constraints and weak constraints above them hold "#min", "#max" and the other aggregates, also
// with a variable guard, over a predicate with no instance at all, over one that rules derive
// from the guessed atoms (so that it may be derivable and still false) and over a guessed one.
//
// Seeded and deterministic; KEX_RANDOM_SCALE and KEX_RANDOM_SHIFT (support/sample.h) run more
// rounds on other seeds. A failing program is shrunk (facts, rules, literals, head atoms and
// aggregates dropped while the same kind of failure stays) and printed.
#include "support/random.h"
#include "support/search_oracle.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kex::test;
using namespace kex::test::oracle;

namespace {

// A term: a constant (>= 1) or a variable (-1 - its number: X, Y, Z).
using TERM_ID = int;
constexpr int VARIABLES = 3;

bool isVar(TERM_ID t) {
    return t < 0;
}
TERM_ID var(int v) {
    return -1 - v;
}

std::string termText(TERM_ID t) {
    return isVar(t) ? std::string(1, static_cast<char>('X' - 1 - t)) : std::to_string(t);
}

struct NG_ATOM {
    std::string predicate; // "p", or "-p" for the strong negation of p
    std::vector<TERM_ID> args;

    std::string text(const std::vector<int> *binding = nullptr) const {
        std::string s = predicate;
        for (size_t i = 0; i < args.size(); ++i) {
            TERM_ID t = args[i];
            s += i ? "," : "(";
            s += binding && isVar(t) ? std::to_string((*binding)[-1 - t]) : termText(t);
        }
        return args.empty() ? s : s + ")";
    }
};

struct NG_LITERAL {
    NG_ATOM atom;
    bool negative = false;
};

// An aggregate literal over a unary predicate; a guard may be a variable of the rule instead of
// the number of g.
struct NG_AGGREGATE {
    AGGREGATE_TEXT g;
    TERM_ID lowerVar = 0, upperVar = 0; // a variable, or 0: none

    std::string text() const {
        std::string s = g.negative ? "not " : "";
        if (lowerVar)
            s += termText(lowerVar) + (g.lowerStrict ? " < " : " <= ");
        else if (g.lower >= 0)
            s += std::to_string(g.lower) + (g.lowerStrict ? " < " : " <= ");
        // V: the rule's own variables are X, Y and Z.
        s += std::string(g.function) + "{V : " + g.predicate + "(V)}";
        if (upperVar)
            s += std::string(g.upperStrict ? " < " : " <= ") + termText(upperVar);
        else if (g.upper >= 0)
            s += std::string(g.upperStrict ? " < " : " <= ") + std::to_string(g.upper);
        return s;
    }
    AGGREGATE_TEXT instance(const std::vector<int> &binding) const {
        AGGREGATE_TEXT a = g;
        if (lowerVar) a.lower = binding[-1 - lowerVar];
        if (upperVar) a.upper = binding[-1 - upperVar];
        return a;
    }
};

struct NG_RULE {
    std::vector<NG_ATOM> head; // none: a constraint
    std::vector<NG_LITERAL> body;
    std::vector<NG_AGGREGATE> aggregates = {};
};

struct NG_WEAK {
    std::vector<NG_LITERAL> body;
    std::vector<NG_AGGREGATE> aggregates;
    unsigned weight; // whole units
    unsigned level;
};

std::string bodyText(const std::vector<NG_LITERAL> &body,
                     const std::vector<NG_AGGREGATE> &aggregates) {
    std::string s;
    for (const NG_LITERAL &l : body)
        s += (s.empty() ? "" : ", ") + std::string(l.negative ? "not " : "") + l.atom.text();
    for (const NG_AGGREGATE &a : aggregates)
        s += (s.empty() ? "" : ", ") + a.text();
    return s;
}

// Every variable of a rule occurs in a positive literal of its body.
template <class R>
bool safe(const R &r) {
    std::set<TERM_ID> bound;
    for (const NG_LITERAL &l : r.body)
        if (!l.negative)
            for (TERM_ID t : l.atom.args)
                if (isVar(t)) bound.insert(t);
    auto ok = [&](TERM_ID t) { return !isVar(t) || bound.count(t); };
    for (const NG_LITERAL &l : r.body)
        for (TERM_ID t : l.atom.args)
            if (!ok(t)) return false;
    for (const NG_AGGREGATE &a : r.aggregates)
        if (!ok(a.lowerVar ? a.lowerVar : 1) || !ok(a.upperVar ? a.upperVar : 1)) return false;
    if constexpr (requires { r.head; })
        for (const NG_ATOM &h : r.head)
            for (TERM_ID t : h.args)
                if (!ok(t)) return false;
    return true;
}

struct NG_PROGRAM {
    std::vector<NG_ATOM> facts;
    std::vector<NG_RULE> rules;
    std::vector<NG_WEAK> weak;
    std::string tuples = "q"; // the predicate of the tuple modes' query

    std::string text() const {
        std::string s;
        for (const NG_ATOM &f : facts)
            s += f.text() + ".\n";
        for (const NG_RULE &r : rules) {
            for (size_t i = 0; i < r.head.size(); ++i)
                s += (i ? " v " : "") + r.head[i].text();
            std::string body = bodyText(r.body, r.aggregates);
            if (!body.empty()) s += (r.head.empty() ? ":- " : " :- ") + body;
            s += ".\n";
        }
        for (const NG_WEAK &w : weak)
            s += ":~ " + bodyText(w.body, w.aggregates) + ". [" + std::to_string(w.weight) + ":" +
                 std::to_string(w.level) + "]\n";
        return s;
    }

    bool defines(const std::string &predicate) const {
        for (const NG_RULE &r : rules)
            for (const NG_ATOM &h : r.head)
                if (h.predicate == predicate) return true;
        return false;
    }

    // The ground program over the constants of the program, without what the facts decide:
    // an atom that no rule can derive, even ignoring negation, is false.
    PROGRAM ground() const {
        std::set<int> domain;
        auto constants = [&](const NG_ATOM &a) {
            for (TERM_ID t : a.args)
                if (!isVar(t)) domain.insert(t);
        };
        for (const NG_ATOM &f : facts)
            constants(f);
        for (const NG_RULE &r : rules) {
            for (const NG_ATOM &h : r.head)
                constants(h);
            for (const NG_LITERAL &l : r.body)
                constants(l.atom);
        }
        for (const NG_WEAK &w : weak)
            for (const NG_LITERAL &l : w.body)
                constants(l.atom);
        std::vector<int> values(domain.begin(), domain.end());

        struct INSTANCE {
            std::vector<std::string> head, pos, neg;
            std::vector<AGGREGATE_TEXT> aggregates;
            int weak = -1; // the weak constraint it comes from
        };
        std::vector<INSTANCE> instances;
        // One instance per binding of the variables the rule reads.
        auto instantiate = [&](const std::vector<NG_ATOM> &head,
                               const std::vector<NG_LITERAL> &body,
                               const std::vector<NG_AGGREGATE> &aggregates, int weakIndex) {
            std::set<TERM_ID> seen;
            for (const NG_ATOM &h : head)
                seen.insert(h.args.begin(), h.args.end());
            for (const NG_LITERAL &l : body)
                seen.insert(l.atom.args.begin(), l.atom.args.end());
            for (const NG_AGGREGATE &a : aggregates)
                seen.insert({a.lowerVar, a.upperVar});
            std::vector<int> used;
            for (int v = 0; v < VARIABLES; ++v)
                if (seen.count(var(v))) used.push_back(v);
            size_t combinations = 1;
            for (size_t k = 0; k < used.size(); ++k)
                combinations *= values.size();
            std::vector<int> binding(VARIABLES, 0);
            for (size_t k = 0; k < combinations; ++k) {
                size_t c = k;
                for (int v : used) {
                    binding[v] = values[c % values.size()];
                    c /= values.size();
                }
                INSTANCE i;
                i.weak = weakIndex;
                for (const NG_ATOM &h : head)
                    addOnce(i.head, h.text(&binding));
                for (const NG_LITERAL &l : body)
                    addOnce(l.negative ? i.neg : i.pos, l.atom.text(&binding));
                for (const NG_AGGREGATE &a : aggregates)
                    i.aggregates.push_back(a.instance(binding));
                instances.push_back(std::move(i));
            }
        };
        if (values.empty()) values.push_back(1);
        for (const NG_RULE &r : rules)
            instantiate(r.head, r.body, r.aggregates, -1);
        for (size_t w = 0; w < weak.size(); ++w)
            instantiate({}, weak[w].body, weak[w].aggregates, static_cast<int>(w));

        std::set<std::string> trueFacts;
        for (const NG_ATOM &f : facts)
            trueFacts.insert(f.text());
        // The atoms that the rules can derive, negation and aggregates ignored.
        std::set<std::string> possible = trueFacts;
        for (bool grew = true; grew;) {
            grew = false;
            for (const INSTANCE &i : instances)
                if (std::all_of(i.pos.begin(), i.pos.end(),
                                [&](const std::string &a) { return possible.count(a); }))
                    for (const std::string &h : i.head)
                        grew |= possible.insert(h).second;
        }

        PROGRAM p;
        p.facts.assign(trueFacts.begin(), trueFacts.end());
        p.source = text();
        p.tuples = tuples;
        for (const NG_WEAK &w : weak)
            p.levels = std::max(p.levels, w.level);
        std::map<std::string, unsigned> number;
        auto atom = [&](const std::string &a) {
            auto [it, fresh] = number.emplace(a, static_cast<unsigned>(p.names.size()));
            if (fresh) p.names.push_back(a);
            return it->second;
        };
        for (const INSTANCE &i : instances) {
            auto isFact = [&](const std::string &a) { return trueFacts.count(a) > 0; };
            if (std::any_of(i.head.begin(), i.head.end(), isFact)) continue;
            if (std::any_of(i.neg.begin(), i.neg.end(), isFact)) continue;
            if (!std::all_of(i.pos.begin(), i.pos.end(),
                             [&](const std::string &a) { return possible.count(a); }))
                continue;
            RULE_TEXT r;
            for (const std::string &h : i.head)
                r.head.push_back(atom(h));
            for (const std::string &a : i.pos)
                if (!isFact(a)) r.pos.push_back(atom(a));
            for (const std::string &a : i.neg)
                if (possible.count(a)) r.neg.push_back(atom(a));
            r.aggregates = i.aggregates;
            if (i.weak < 0) {
                p.rules.push_back(std::move(r));
            } else {
                const NG_WEAK &w = weak[static_cast<size_t>(i.weak)];
                p.weak.push_back({r.pos, r.neg, 1000 * w.weight, w.level, r.aggregates});
            }
        }
        return p;
    }
};

// What kind of programs the generator makes.
struct NG_SHAPE {
    unsigned maxRules = 4;      // rules of the guessed predicates
    unsigned maxHead = 2;       // above 1: disjunctive heads
    unsigned strongPercent = 0; // share of programs with strong negation
    bool aggregates = false;    // a stratum above, with aggregate literals
    unsigned maxConstraints = 1;
    unsigned maxWeak = 0;
    unsigned maxAtoms = 14; // ground atoms the enumeration may meet
};

// Predicates: facts d/1 and f/2; guessed p/2 and q/1 (and maybe their strong negations);
// with aggregates also g/1 derived from the guessed ones (or not at all), h/1 that nothing
// derives, and r/1 and t above, whose rules read aggregates over g, h and q.
class NG_GENERATOR {
public:
    NG_GENERATOR(RANDOM &random, const NG_SHAPE &shape) : random(random), shape(shape) {}

    NG_PROGRAM program() {
        for (;;) {
            NG_PROGRAM p;
            strong = random.chance(shape.strongPercent);
            // One or two constants: with one, every binary atom meets its own mirror.
            constants = random.chance(30) ? 1 : 2;
            first = random.chance(20) ? 3 + static_cast<int>(random.below(3)) : 1;
            p.facts.push_back({"d", {first}});
            if (constants == 2 && random.chance(80)) p.facts.push_back({"d", {first + 1}});
            for (unsigned k = random.below(3); k > 0; --k)
                addOnceAtom(p.facts, NG_ATOM{"f", {constant(), constant()}});

            const std::vector<std::string> guessed{"p", "q"};
            for (unsigned k = 1 + random.below(shape.maxRules); k > 0; --k)
                p.rules.push_back(rule(guessed, {"d", "f", "p", "q"}, false));
            if (shape.aggregates) {
                if (random.chance(65))
                    for (unsigned k = 1 + random.below(2); k > 0; --k)
                        p.rules.push_back(rule({"g"}, {"d", "f", "p", "q"}, false));
                for (unsigned k = 1 + random.below(3); k > 0; --k)
                    p.rules.push_back(rule({"r", "t"}, {"d", "f", "p", "q", "g", "r"}, true));
            }
            for (unsigned k = random.below(shape.maxConstraints + 1); k > 0; --k) {
                NG_RULE c = rule({}, {"d", "f", "p", "q", "g", "r", "t"}, shape.aggregates);
                p.rules.push_back(c);
            }
            for (unsigned k = shape.maxWeak ? 1 + random.below(shape.maxWeak) : 0; k > 0; --k) {
                NG_RULE c = rule({}, {"d", "f", "p", "q", "g", "r", "t"}, shape.aggregates);
                p.weak.push_back({c.body, c.aggregates, 1 + random.below(3), 1 + random.below(2)});
            }
            p.tuples = p.defines("q") ? "q" : p.defines("r") ? "r" : "g";
            if (!usable(p)) continue;
            PROGRAM g = p.ground();
            if (g.names.empty() || g.names.size() > shape.maxAtoms) continue;
            return p;
        }
    }

    // A program the enumeration can take and kex must answer: every rule safe, and the
    // predicate of the tuple query defined.
    static bool usable(const NG_PROGRAM &p) {
        for (const NG_RULE &r : p.rules)
            if (!safe(r) || (r.head.empty() && r.body.empty() && r.aggregates.empty()))
                return false;
        for (const NG_WEAK &w : p.weak)
            if (!safe(w) || (w.body.empty() && w.aggregates.empty())) return false;
        return p.defines(p.tuples);
    }

private:
    RANDOM &random;
    const NG_SHAPE &shape;
    bool strong = false;
    unsigned constants = 2;
    int first = 1; // the smallest constant

    int constant() { return first + static_cast<int>(random.below(constants)); }

    static unsigned arity(const std::string &predicate) {
        return predicate == "p" || predicate == "f" ? 2 : predicate == "t" ? 0 : 1;
    }
    static void addOnceAtom(std::vector<NG_ATOM> &facts, const NG_ATOM &a) {
        for (const NG_ATOM &f : facts)
            if (f.text() == a.text()) return;
        facts.push_back(a);
    }
    // p or -p, for the guessed predicates of a program with strong negation.
    std::string maybeStrong(const std::string &predicate) {
        bool guessed = predicate == "p" || predicate == "q";
        return guessed && strong && random.chance(40) ? "-" + predicate : predicate;
    }

    // A rule whose head takes its predicates from heads (none: a constraint) and whose body
    // reads the others.
    NG_RULE rule(const std::vector<std::string> &heads, const std::vector<std::string> &reads,
                 bool aggregates) {
        NG_RULE r;
        std::vector<TERM_ID> bound;
        auto pickFrom = [&](const std::vector<std::string> &list) {
            return list[random.below(static_cast<unsigned>(list.size()))];
        };
        // Positive literals first: they bind the variables, in any order of the arguments.
        for (unsigned k = 1 + random.below(2); k > 0; --k) {
            std::string pred = k == 1 && random.chance(60) ? "d" : pickFrom(reads);
            NG_ATOM a{maybeStrong(pred), {}};
            for (unsigned i = 0; i < arity(pred); ++i) {
                if (random.chance(20)) {
                    a.args.push_back(constant());
                } else {
                    TERM_ID v = var(static_cast<int>(random.below(VARIABLES)));
                    a.args.push_back(v);
                    bound.push_back(v);
                }
            }
            r.body.push_back({a, false});
        }
        auto safeTerm = [&]() -> TERM_ID {
            if (bound.empty() || random.chance(20)) return constant();
            return bound[random.below(static_cast<unsigned>(bound.size()))];
        };
        auto atomOf = [&](const std::string &pred) {
            NG_ATOM a{maybeStrong(pred), {}};
            for (unsigned i = 0; i < arity(pred); ++i)
                a.args.push_back(safeTerm());
            return a;
        };
        for (unsigned k = random.below(3); k > 0; --k)
            r.body.push_back({atomOf(pickFrom(reads)), random.chance(70)});
        for (unsigned k = heads.empty() ? 0 : 1 + random.below(shape.maxHead); k > 0; --k)
            r.head.push_back(atomOf(pickFrom(heads)));
        // The head atom meets itself, or its mirror, in its own body: negated mostly.
        if (!r.head.empty() && random.chance(60)) {
            NG_ATOM self = r.head[random.below(static_cast<unsigned>(r.head.size()))];
            if (self.args.size() == 2 && random.chance(60)) std::swap(self.args[0], self.args[1]);
            if (!self.args.empty() && random.chance(15)) self.args[0] = constant();
            if (strong && random.chance(30))
                self.predicate =
                    self.predicate[0] == '-' ? self.predicate.substr(1) : "-" + self.predicate;
            r.body.push_back({self, random.chance(80)});
        }
        if (aggregates && random.chance(70)) r.aggregates.push_back(aggregate(bound));
        return r;
    }

    NG_AGGREGATE aggregate(const std::vector<TERM_ID> &bound) {
        static const char *const functions[] = {"#min",   "#max", "#min",  "#max",
                                                "#count", "#sum", "#times"};
        static const char *const sets[] = {"g", "h", "q"};
        NG_AGGREGATE a;
        a.g.function = functions[random.below(std::size(functions))];
        a.g.predicate = sets[random.below(std::size(sets))];
        unsigned guards = random.below(3); // lower, upper, both
        a.g.lowerStrict = random.chance(30);
        a.g.upperStrict = random.chance(30);
        if (guards != 1) a.g.lower = static_cast<int>(random.below(first + 3));
        // A strict upper guard of 0 is refused by the reader.
        if (guards != 0)
            a.g.upper = static_cast<int>(random.below(first + 3)) + (a.g.upperStrict ? 1 : 0);
        // A variable guard: bound to one of the constants, never 0.
        if (!bound.empty() && random.chance(30)) {
            TERM_ID v = bound[random.below(static_cast<unsigned>(bound.size()))];
            if (guards == 1)
                a.upperVar = v;
            else
                a.lowerVar = v;
        }
        a.g.negative = random.chance(60);
        return a;
    }
};

// The programs one step smaller: a fact, a rule, a weak constraint, a body literal, a head
// atom or an aggregate less.
std::vector<NG_PROGRAM> smaller(const NG_PROGRAM &p) {
    std::vector<NG_PROGRAM> out;
    auto drop = [](auto &list, size_t k) { list.erase(list.begin() + static_cast<long>(k)); };
    for (size_t i = 0; i < p.facts.size(); ++i)
        drop(out.emplace_back(p).facts, i);
    for (size_t i = 0; i < p.rules.size(); ++i)
        drop(out.emplace_back(p).rules, i);
    for (size_t i = 0; i < p.weak.size(); ++i)
        drop(out.emplace_back(p).weak, i);
    for (size_t i = 0; i < p.rules.size(); ++i) {
        for (size_t k = 0; k < p.rules[i].body.size(); ++k)
            drop(out.emplace_back(p).rules[i].body, k);
        for (size_t k = 0; k < p.rules[i].head.size() && p.rules[i].head.size() > 1; ++k)
            drop(out.emplace_back(p).rules[i].head, k);
        for (size_t k = 0; k < p.rules[i].aggregates.size(); ++k)
            drop(out.emplace_back(p).rules[i].aggregates, k);
    }
    for (size_t i = 0; i < p.weak.size(); ++i) {
        for (size_t k = 0; k < p.weak[i].body.size(); ++k)
            drop(out.emplace_back(p).weak[i].body, k);
        for (size_t k = 0; k < p.weak[i].aggregates.size(); ++k)
            drop(out.emplace_back(p).weak[i].aggregates, k);
    }
    return out;
}

NG_PROGRAM shrink(NG_PROGRAM p, RUN run, const std::string &kind, const TEMP_FOLDER &folder,
                  unsigned maxAtoms) {
    auto fails = [&](const NG_PROGRAM &c) {
        if (!NG_GENERATOR::usable(c)) return false;
        PROGRAM g = c.ground();
        if (g.names.empty() || g.names.size() > maxAtoms + 4) return false;
        return check(g, run, folder).kind == kind;
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (NG_PROGRAM &c : smaller(p))
            if (fails(c)) {
                p = std::move(c);
                progress = true;
                break;
            }
    }
    return p;
}

// The options the non-ground programs run under besides the default ones: rewriting off
// (-OR-, -ORb-) and the rule walk (-OH-) on every program, one more in turn.
const char *const ALWAYS[] = {"-OR-", "-ORb-", "-OH-"};

void runNonGround(const char *tag, uint64_t seed, unsigned count, const NG_SHAPE &shape,
                  std::vector<MODE> modes) {
    TEMP_FOLDER folder(tag);
    seed = shiftedSeed(seed);
    RANDOM random(seed);
    NG_GENERATOR generate(random, shape);
    std::set<std::string> failed;
    std::vector<const char *> others;
    for (const char *o : ANSWER_PRESERVING)
        if (*o &&
            std::find(std::begin(ALWAYS), std::end(ALWAYS), std::string(o)) == std::end(ALWAYS))
            others.push_back(o);
    count = scaledRounds(count);
    for (unsigned k = 0; k < count; ++k) {
        NG_PROGRAM p = generate.program();
        std::vector<RUN> now{{MODE::ALL, ""}};
        for (const char *o : ALWAYS)
            now.push_back({MODE::ALL, o});
        now.push_back({MODE::ALL, others[k % others.size()]});
        if (modes.size() > 1) now.push_back({modes[1 + k % (modes.size() - 1)], ""});
        PROGRAM g = p.ground();
        for (RUN run : now) {
            if (failed.count(run.name())) continue;
            FAULT fault = check(g, run, folder);
            if (!fault.found()) continue;
            failed.insert(run.name());
            NG_PROGRAM small = shrink(p, run, fault.kind, folder, shape.maxAtoms);
            ADD_FAILURE() << tag << " program " << k << " (seed " << seed << "), " << run.name()
                          << ", " << fault.kind << ", shrunk to:\n"
                          << small.text() << "--\n"
                          << check(small.ground(), run, folder).text
                          << "-- the program as generated:\n"
                          << p.text();
        }
    }
}

const std::vector<MODE> TUPLE_MODES{
    MODE::ALL,          MODE::FIRST, MODE::BRAVE,           MODE::CAUTIOUS,
    MODE::BRAVE_TUPLES, MODE::DET,   MODE::CAUTIOUS_TUPLES, MODE::WF};

TEST(SearchOracle, NonGroundRulesMeetingTheirOwnHead) {
    runNonGround("nonground", 1401, 40, {}, TUPLE_MODES);
}

TEST(SearchOracle, NonGroundStrongNegationAndDisjunction) {
    runNonGround("nonground-strong", 1402, 30, {.maxHead = 2, .strongPercent = 70}, TUPLE_MODES);
}

TEST(SearchOracle, NonGroundAggregatesOverEmptyAndFalseSets) {
    NG_SHAPE shape{.maxRules = 3, .aggregates = true};
    runNonGround("nonground-aggregates", 1403, 40, shape, TUPLE_MODES);
    shape.maxWeak = 2;
    runNonGround("nonground-weak", 1404, 25, shape, WEAK_MODES);
}

// The grounding of the reference: every binding of the variables that matter, once; atoms that
// no rule derives are false; facts decide their literals.
TEST(SearchOracle, NonGroundReferenceGroundsByTheDefinition) {
    NG_PROGRAM p;
    p.facts = {{"d", {1}}, {"d", {2}}};
    // sel(X,Y) :- d(X), d(Y), not sel(Y,X).   written with p
    p.rules.push_back(
        {{{"p", {var(0), var(1)}}},
         {{{"d", {var(0)}}, false}, {{"d", {var(1)}}, false}, {{"p", {var(1), var(0)}}, true}}});
    EXPECT_EQ(p.text(), "d(1).\nd(2).\np(X,Y) :- d(X), d(Y), not p(Y,X).\n");
    PROGRAM g = p.ground();
    EXPECT_EQ(g.names.size(), 4u);
    EXPECT_EQ(g.rules.size(), 4u);
    ORACLE o = solve(g);
    EXPECT_TRUE(o.answerSets.empty()); // p(1,1) :- not p(1,1).
    // A variable that the rule reads nowhere else gives one instance, not one per constant;
    // a negative literal over a fact drops the instance, over an atom nothing derives it holds.
    NG_PROGRAM n;
    n.facts = {{"d", {1}}, {"d", {2}}};
    n.rules.push_back({{{"q", {1}}}, {{{"d", {var(2)}}, false}, {{"d", {2}}, true}}});
    n.rules.push_back({{{"q", {2}}}, {{{"d", {1}}, false}, {{"h", {1}}, true}}});
    PROGRAM m = n.ground();
    std::vector<std::string> models;
    for (uint32_t s : solve(m).answerSets)
        models.push_back(modelText(m, s));
    EXPECT_EQ(models, std::vector<std::string>{"{d(1), d(2), q(2)}"});
    EXPECT_EQ(m.rules.size(), 1u);
    // The aggregates read the atoms of their own predicate: h has none, so a negated "#max"
    // over it holds and a positive one fails.
    NG_PROGRAM a;
    a.facts = {{"d", {1}}};
    a.rules.push_back({{{"q", {var(0)}}},
                       {{{"d", {var(0)}}, false}},
                       {{AGGREGATE_TEXT{"#max", -1, -1, false, false, true, "h"}, var(0)}}});
    a.rules.push_back({{{"r", {var(0)}}},
                       {{{"d", {var(0)}}, false}},
                       {{AGGREGATE_TEXT{"#min", -1, 5, false, false, false, "h"}}}});
    EXPECT_EQ(a.text(), "d(1).\nq(X) :- d(X), not X <= #max{V : h(V)}.\n"
                        "r(X) :- d(X), #min{V : h(V)} <= 5.\n");
    PROGRAM ag = a.ground();
    models.clear();
    for (uint32_t s : solve(ag).answerSets)
        models.push_back(modelText(ag, s));
    EXPECT_EQ(models, std::vector<std::string>{"{d(1), q(1)}"});
}

} // namespace
