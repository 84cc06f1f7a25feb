// Random small ground programs solved by kex and by the brute-force enumerator of
// support/brute_force.h; with weak constraints only the answer sets of the least cost,
// compared from the highest level down, remain. kex must print exactly those answer sets, each
// once, with that cost, under every option that must not change them (each program runs under
// the default options and under one of the others in turn). The runs with "-n=", brave and
// cautious queries (ground ones, and "e(X)?" over the element atoms of aggregates), "-det",
// "-wf", "-wctrace" and "-costbound=" are checked against the same answer sets.
//
// The shapes: normal, disjunctive and strongly negated programs; weak constraints with levels
// and with ties; programs with head cycles; programs that instantiation decides alone, with
// constraints and weak constraints over facts and atoms no rule derives; and aggregates over
// element atoms e(V) that head cycles and positive loops with outside support feed, occurring
// positively, only negated, in constraints and in weak constraints.
//
// Seeded and deterministic. KEX_RANDOM_SCALE and KEX_RANDOM_SHIFT (support/sample.h) run more
// rounds on other seeds. A failing program is shrunk (rules, literals and head atoms dropped
// while the same kind of failure stays) and printed.
#include "support/brute_force.h"
#include "support/random.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

using kex::test::RANDOM;

// An aggregate literal over the element atoms "e(V)" of a program, V its value: kind, guards
// (-1: none), sign.
struct AGGREGATE_TEXT {
    const char *function; // "#count", "#sum", "#times", "#min", "#max"
    int lower = -1, upper = -1;
    bool lowerStrict = false, upperStrict = false;
    bool negative = false;

    std::string text() const {
        std::string s = negative ? "not " : "";
        if (lower >= 0) s += std::to_string(lower) + (lowerStrict ? " < " : " <= ");
        s += std::string(function) + "{X : e(X)}";
        if (upper >= 0) s += std::string(upperStrict ? " < " : " <= ") + std::to_string(upper);
        return s;
    }
    bool extreme() const {
        std::string f = function;
        return f == "#min" || f == "#max";
    }
    // Whether the literal holds when exactly the values given hold. An extreme of nothing has
    // no value, so its atom does not hold; but over a set that instantiation finds without any
    // element (noElements) the literal fails whatever its sign.
    bool holds(const std::vector<int> &values, bool noElements) const {
        std::string f = function;
        if (extreme() && values.empty()) return negative && !noElements;
        bool value = true;
        long v = f == "#times" ? 1 : 0;
        for (size_t i = 0; i < values.size(); ++i) {
            int x = values[i];
            if (f == "#count") v += 1;
            if (f == "#sum") v += x;
            if (f == "#times") v *= x;
            if (f == "#min") v = i == 0 || x < v ? x : v;
            if (f == "#max") v = i == 0 || x > v ? x : v;
        }
        if (value && lower >= 0) value = lowerStrict ? v > lower : v >= lower;
        if (value && upper >= 0) value = upperStrict ? v < upper : v <= upper;
        return value != negative;
    }
};

struct RULE_TEXT {
    std::vector<unsigned> head; // empty: an integrity constraint
    std::vector<unsigned> pos, neg;
    std::vector<AGGREGATE_TEXT> aggregates = {};
};

struct WEAK_TEXT {
    std::vector<unsigned> pos, neg;
    unsigned weight; // thousandths
    unsigned level;
    std::vector<AGGREGATE_TEXT> aggregates = {};
};

struct PROGRAM {
    std::vector<std::string> names; // atom i is names[i]; "-p" is the strong negation of "p"
    std::vector<RULE_TEXT> rules;
    std::vector<WEAK_TEXT> weak;

    std::string text() const {
        std::ostringstream s;
        auto body = [&](const std::vector<unsigned> &pos, const std::vector<unsigned> &neg,
                        const std::vector<AGGREGATE_TEXT> &aggregates) {
            bool first = true;
            for (const AGGREGATE_TEXT &a : aggregates) {
                s << (first ? "" : ", ") << a.text();
                first = false;
            }
            for (unsigned a : pos) {
                s << (first ? "" : ", ") << names[a];
                first = false;
            }
            for (unsigned a : neg) {
                s << (first ? "" : ", ") << "not " << names[a];
                first = false;
            }
        };
        for (const RULE_TEXT &r : rules) {
            for (size_t i = 0; i < r.head.size(); ++i)
                s << (i ? " v " : "") << names[r.head[i]];
            if (r.head.empty()) {
                s << ":- ";
                body(r.pos, r.neg, r.aggregates);
            } else if (!r.pos.empty() || !r.neg.empty() || !r.aggregates.empty()) {
                s << " :- ";
                body(r.pos, r.neg, r.aggregates);
            }
            s << ".\n";
        }
        for (const WEAK_TEXT &w : weak) {
            s << ":~ ";
            body(w.pos, w.neg, w.aggregates);
            s << ". [" << w.weight / 1000;
            if (w.weight % 1000) {
                char digits[8];
                std::snprintf(digits, sizeof digits, ".%03u", w.weight % 1000);
                std::string fraction = digits;
                while (fraction.back() == '0') // written as short as it reads: 2.5, 1.05
                    fraction.pop_back();
                s << fraction;
            }
            s << ":" << w.level << "]\n";
        }
        return s.str();
    }

    bool headCycle() const {
        std::vector<GROUND_RULE_SHAPE> shapes;
        for (const RULE_TEXT &r : rules)
            shapes.push_back({r.head, r.pos});
        return hasHeadCycle(static_cast<unsigned>(names.size()), shapes);
    }
    bool isElement(unsigned a) const { return names[a].rfind("e(", 0) == 0; }
    bool hasAggregates() const {
        for (const RULE_TEXT &r : rules)
            if (!r.aggregates.empty()) return true;
        for (const WEAK_TEXT &w : weak)
            if (!w.aggregates.empty()) return true;
        return false;
    }
    bool definesElements() const {
        for (const RULE_TEXT &r : rules)
            for (unsigned h : r.head)
                if (isElement(h)) return true;
        return false;
    }
    // A negated "#min" or "#max": its reading over a set without elements depends on whether
    // instantiation or the search finds the set empty.
    bool negatedExtreme() const {
        auto any = [](const std::vector<AGGREGATE_TEXT> &list) {
            return std::any_of(list.begin(), list.end(),
                               [](const AGGREGATE_TEXT &g) { return g.negative && g.extreme(); });
        };
        for (const RULE_TEXT &r : rules)
            if (any(r.aggregates)) return true;
        for (const WEAK_TEXT &w : weak)
            if (any(w.aggregates)) return true;
        return false;
    }
};

// What kind of programs a generator makes.
struct SHAPE {
    unsigned maxAtoms = 6;
    unsigned maxRules = 8;
    unsigned maxHead = 1;       // above 1: disjunctive heads
    unsigned strongPercent = 0; // share of atoms that are the strong negation of another
    unsigned maxConstraints = 2;
    unsigned maxWeak = 0;
    bool equalWeights = false; // every weight 1: ties, several optimal answer sets
    bool headCycles = false;   // keep programs whose heads depend on each other positively
    bool aggregates = false;   // aggregate literals over a lower stratum of atoms e(V)
    bool decided = false;      // facts, rules that never fire, constraints and weak constraints
};

template <class T>
void addOnce(std::vector<T> &list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Three strata: base atoms c0, c1, ... with a guess among them, maybe a head cycle
// ("c0 v c1 :- c0. c0 :- c1. c1 v c2.") and a positive loop with outside support; element atoms
// e(V) defined from the base atoms and from each other, maybe through a positive loop with
// outside support ("e(1) :- e(1). e(1) :- c0."); and atoms a0, a1, ... above, whose rules,
// constraints and weak constraints may hold aggregate literals over the e(V). Aggregates are
// not recursive through their rule's head. In a fourth of the programs every aggregate literal
// is negated.
PROGRAM generateWithAggregates(RANDOM &random, const SHAPE &shape) {
    static const char *const functions[] = {"#count", "#sum", "#times", "#min", "#max"};
    for (;;) {
        PROGRAM p;
        // A head cycle fed from outside needs three base atoms; fewer elements and element rules
        // leave the cycle's element the only one more often.
        unsigned base = shape.headCycles ? 3 : 1 + random.below(3);
        for (unsigned i = 0; i < base; ++i)
            p.names.push_back(std::string("c").append(std::to_string(i)));
        unsigned elements = 1 + random.below(shape.headCycles ? 2 : 3);
        std::vector<unsigned> values{0, 1, 2, 3, 4};
        for (size_t i = values.size(); i > 1; --i)
            std::swap(values[i - 1], values[random.below(static_cast<unsigned>(i))]);
        unsigned firstElement = base;
        for (unsigned i = 0; i < elements; ++i)
            p.names.push_back("e(" + std::to_string(values[i]) + ")");
        unsigned firstUpper = base + elements;
        unsigned upper = 1 + random.below(shape.maxAtoms);
        // Appended, not "a" + ...: g++ 12 warns falsely about the inlined insert.
        for (unsigned i = 0; i < upper; ++i)
            p.names.push_back(std::string("a").append(std::to_string(i)));
        unsigned atoms = firstUpper + upper;
        auto pick = [&](unsigned from, unsigned to) { return from + random.below(to - from); };
        auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg, unsigned most,
                            unsigned from, unsigned to) {
            unsigned n = random.below(most + 1);
            for (unsigned k = 0; k < n; ++k)
                addOnce(random.chance(40) ? neg : pos, pick(from, to));
        };
        bool negatedOnly = random.chance(25);
        auto aggregate = [&] {
            AGGREGATE_TEXT g;
            g.function = functions[random.below(5)];
            unsigned guards = random.below(3); // lower, upper, both
            if (guards != 1) g.lower = static_cast<int>(random.below(7));
            g.lowerStrict = random.chance(30);
            g.upperStrict = random.chance(30);
            // A strict upper guard of 0 is refused by the reader.
            if (guards != 0) g.upper = static_cast<int>(random.below(9)) + (g.upperStrict ? 1 : 0);
            g.negative = negatedOnly || random.chance(35);
            return g;
        };

        // An aggregate that holds while the element is false and fails once it holds alone.
        auto threshold = [&](unsigned element) {
            int v = std::stoi(p.names[element].substr(2));
            AGGREGATE_TEXT g{"#count"};
            switch (random.below(v > 0 ? 5 : 3)) {
            case 0: // #count{X : e(X)} < 1
                g.upper = 1, g.upperStrict = true;
                break;
            case 1: // not 1 <= #count{X : e(X)}
                g.lower = 1, g.negative = true;
                break;
            case 2: // not #min{X : e(X)} <= v
                g.function = "#min", g.upper = v, g.negative = true;
                break;
            case 3: // #sum{X : e(X)} < v
                g.function = "#sum", g.upper = v, g.upperStrict = true;
                break;
            default: // not v <= #max{X : e(X)}
                g.function = "#max", g.lower = v, g.negative = true;
                break;
            }
            return g;
        };
        unsigned fed = 0; // the element below the head cycle, if any

        // Base: a guess, a head cycle, a positive loop with outside support, a few more rules.
        // A head cycle is guessed into from outside, and feeds an element: once the guess goes
        // the other way, only the model check can make the cycle false.
        if (shape.headCycles && random.chance(70)) {
            unsigned x = random.below(base), y = (x + 1) % base;
            p.rules.push_back({{x, y}, {x}, {}});
            p.rules.push_back({{x}, {y}, {}});
            unsigned z = (y + 1) % base;
            p.rules.push_back({{y, z}, {}, {}});
            fed = pick(firstElement, firstUpper);
            p.rules.push_back({{fed}, {random.chance(50) ? x : y}, {}});
        } else if (base >= 2 && random.chance(50)) {
            p.rules.push_back({{0, 1}, {}, {}});
        } else if (base >= 2) {
            p.rules.push_back({{0}, {}, {1}});
            p.rules.push_back({{1}, {}, {0}});
        } else {
            p.rules.push_back({{0, firstElement}, {}, {}});
        }
        if (base >= 2 && fed == 0 && random.chance(40)) {
            unsigned x = random.below(base), y = (x + 1) % base;
            p.rules.push_back({{x}, {y}, {}});
            p.rules.push_back({{y}, {x}, {}});
        }
        for (unsigned k = fed == 0 ? random.below(2) : 0; k > 0; --k) {
            RULE_TEXT r;
            for (unsigned h = 1 + random.below(shape.maxHead); h > 0; --h)
                addOnce(r.head, pick(0, base));
            literals(r.pos, r.neg, 2, 0, base);
            p.rules.push_back(r);
        }

        // Elements: from the base and from each other; maybe a loop through one of them.
        for (unsigned k = random.below(shape.headCycles ? 2 : 3) + !shape.headCycles; k > 0; --k) {
            RULE_TEXT r;
            for (unsigned h = 1 + random.below(shape.maxHead); h > 0; --h)
                addOnce(r.head, pick(firstElement, firstUpper));
            literals(r.pos, r.neg, 2, 0, firstUpper);
            p.rules.push_back(r);
        }
        if (random.chance(40)) {
            unsigned x = pick(firstElement, firstUpper);
            unsigned y = elements >= 2 && random.chance(50) ? pick(firstElement, firstUpper) : x;
            p.rules.push_back({{x}, {y}, {}});
            if (y != x) p.rules.push_back({{y}, {x}, {}});
            p.rules.push_back({{x}, {pick(0, base)}, {}});
        }

        // Above: rules, constraints and weak constraints with aggregates; below a head cycle,
        // maybe a guess that only the aggregate allows.
        if (fed != 0 && upper >= 2 && random.chance(70))
            p.rules.push_back({{firstUpper, firstUpper + 1}, {}, {}, {threshold(fed)}});
        for (unsigned k = 1 + random.below(shape.maxRules); k > 0; --k) {
            RULE_TEXT r;
            for (unsigned h = 1 + random.below(shape.maxHead); h > 0; --h)
                addOnce(r.head, pick(firstUpper, atoms));
            literals(r.pos, r.neg, 2, 0, atoms);
            if (random.chance(70)) r.aggregates.push_back(aggregate());
            p.rules.push_back(r);
        }
        for (unsigned k = random.below(shape.maxConstraints + 1); k > 0; --k) {
            RULE_TEXT r;
            literals(r.pos, r.neg, 1, 0, atoms);
            r.aggregates.push_back(aggregate());
            p.rules.push_back(r);
        }
        for (unsigned k = shape.maxWeak ? random.below(shape.maxWeak + 1) : 0; k > 0; --k) {
            WEAK_TEXT w;
            literals(w.pos, w.neg, 1, 0, atoms);
            w.aggregates.push_back(aggregate());
            w.weight = 1000 * (1 + random.below(3));
            w.level = 1 + random.below(2);
            p.weak.push_back(w);
        }
        // An aggregate or a query over a predicate that no rule defines is an error of its own.
        if ((shape.headCycles || !p.headCycle()) && p.definesElements()) return p;
    }
}

// Programs that instantiation decides alone: facts, rules whose bodies no atom can make true,
// and constraints and weak constraints over facts, atoms derived from facts and atoms that
// nothing derives.
PROGRAM generateDecided(RANDOM &random, const SHAPE &shape) {
    PROGRAM p;
    unsigned atoms = 2 + random.below(shape.maxAtoms - 1);
    for (unsigned i = 0; i < atoms; ++i)
        p.names.push_back(std::string(1, 'a').append(std::to_string(i)));
    std::vector<unsigned> facts, others;
    for (unsigned a = 0; a < atoms; ++a)
        (random.chance(50) ? facts : others).push_back(a);
    for (unsigned a : facts)
        p.rules.push_back({{a}, {}, {}});
    // Derived from a fact; and never fired, through an atom that heads nothing.
    if (!facts.empty() && !others.empty() && random.chance(50)) {
        unsigned a = others.back();
        others.pop_back();
        p.rules.push_back({{a}, {facts[random.below(facts.size())]}, {}});
    }
    if (others.size() >= 2)
        for (unsigned k = random.below(3); k > 0; --k)
            p.rules.push_back({{random.below(atoms)}, {others[0]}, {}});
    auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg) {
        for (unsigned n = 1 + random.below(2); n > 0; --n)
            addOnce(random.chance(50) ? neg : pos, random.below(atoms));
    };
    for (unsigned k = random.below(shape.maxConstraints + 1); k > 0; --k) {
        RULE_TEXT r;
        literals(r.pos, r.neg);
        p.rules.push_back(r);
    }
    for (unsigned k = 1 + random.below(shape.maxWeak); k > 0; --k) {
        WEAK_TEXT w;
        literals(w.pos, w.neg);
        w.weight = 500 * (1 + random.below(4));
        w.level = 1 + random.below(2);
        p.weak.push_back(w);
    }
    return p;
}

PROGRAM generate(RANDOM &random, const SHAPE &shape) {
    if (shape.aggregates) return generateWithAggregates(random, shape);
    if (shape.decided) return generateDecided(random, shape);
    for (;;) {
        PROGRAM p;
        unsigned atoms = 2 + random.below(shape.maxAtoms - 1);
        for (unsigned i = 0; i < atoms; ++i) {
            if (i > 0 && random.chance(shape.strongPercent)) {
                // The strong negation of an earlier positive atom that has none yet.
                std::vector<unsigned> free;
                for (unsigned j = 0; j < i; ++j)
                    if (p.names[j][0] != '-' && std::find(p.names.begin(), p.names.end(),
                                                          "-" + p.names[j]) == p.names.end())
                        free.push_back(j);
                if (!free.empty()) {
                    p.names.push_back("-" + p.names[free[random.below(free.size())]]);
                    continue;
                }
            }
            p.names.push_back(std::string(1, 'a').append(std::to_string(i)));
        }
        auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg, unsigned most) {
            unsigned n = random.below(most + 1);
            for (unsigned k = 0; k < n; ++k)
                addOnce(random.chance(40) ? neg : pos, random.below(atoms));
        };
        unsigned rules = 1 + random.below(shape.maxRules);
        for (unsigned k = 0; k < rules; ++k) {
            RULE_TEXT r;
            unsigned heads = 1 + random.below(shape.maxHead);
            for (unsigned h = 0; h < heads; ++h)
                addOnce(r.head, random.below(atoms));
            literals(r.pos, r.neg, 3);
            p.rules.push_back(r);
        }
        unsigned constraints = random.below(shape.maxConstraints + 1);
        for (unsigned k = 0; k < constraints; ++k) {
            RULE_TEXT r;
            literals(r.pos, r.neg, 2);
            if (r.pos.empty() && r.neg.empty()) r.pos.push_back(random.below(atoms));
            p.rules.push_back(r);
        }
        unsigned weak = shape.maxWeak ? 1 + random.below(shape.maxWeak) : 0;
        static const unsigned weights[] = {1000, 1000, 2000, 3000, 500, 2500, 1050, 0};
        for (unsigned k = 0; k < weak; ++k) {
            WEAK_TEXT w;
            literals(w.pos, w.neg, 2);
            if (w.pos.empty() && w.neg.empty()) w.pos.push_back(random.below(atoms));
            w.weight = shape.equalWeights ? 1000 : weights[random.below(std::size(weights))];
            w.level = 1 + random.below(3);
            p.weak.push_back(w);
        }
        if (p.headCycle() == shape.headCycles) return p;
    }
}

// The answer sets of a program by enumeration, as bit sets over its atoms, with their costs.
struct ORACLE {
    std::vector<uint32_t> answerSets; // optimal ones when there are weak constraints
    std::vector<uint64_t> cost;       // the optimum, one entry per level up to the highest used
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> all; // every answer set, its cost
    bool weak = false;

    bool operator==(const ORACLE &o) const { return all == o.all && answerSets == o.answerSets; }
};

// Whether cost a is below cost b, compared from the highest level down.
bool costBelow(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b) {
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

uint32_t mask(const std::vector<unsigned> &atoms) {
    uint32_t m = 0;
    for (unsigned a : atoms)
        m |= 1u << a;
    return m;
}

// noElements: instantiation finds no element atom at all (see AGGREGATE_TEXT::holds).
ORACLE solve(const PROGRAM &p, bool noElements = false) {
    const unsigned n = static_cast<unsigned>(p.names.size());
    // The aggregates range over the atoms e(V), with value V.
    std::vector<int> elementValue(n, -1);
    for (unsigned a = 0; a < n; ++a)
        if (p.isElement(a)) elementValue[a] = std::stoi(p.names[a].substr(2));
    auto condition = [&](const std::vector<AGGREGATE_TEXT> &aggregates) {
        std::function<bool(uint32_t)> test;
        if (aggregates.empty()) return test;
        test = [&elementValue, &aggregates, n, noElements](uint32_t x) {
            std::vector<int> values;
            for (unsigned a = 0; a < n; ++a)
                if ((x >> a & 1) && elementValue[a] >= 0) values.push_back(elementValue[a]);
            return std::all_of(aggregates.begin(), aggregates.end(), [&](const AGGREGATE_TEXT &g) {
                return g.holds(values, noElements);
            });
        };
        return test;
    };
    std::vector<BRUTE_RULE> rules;
    for (const RULE_TEXT &r : p.rules)
        rules.push_back({mask(r.head), mask(r.pos), mask(r.neg), condition(r.aggregates)});
    // p and -p never hold together.
    for (unsigned a = 0; a < n; ++a)
        for (unsigned b = 0; b < n; ++b)
            if (p.names[b] == "-" + p.names[a]) rules.push_back({0, (1u << a) | (1u << b), 0, {}});

    std::vector<BRUTE_RULE> weak;
    for (const WEAK_TEXT &w : p.weak)
        weak.push_back({0, mask(w.pos), mask(w.neg), condition(w.aggregates)});

    ORACLE o;
    o.weak = !p.weak.empty();
    unsigned levels = 0;
    for (const WEAK_TEXT &w : p.weak)
        levels = std::max(levels, w.level);
    for (uint32_t m : bruteForceAnswerSets(n, rules)) {
        std::vector<uint64_t> cost(levels, 0);
        for (size_t k = 0; k < weak.size(); ++k)
            if (bodyHolds(weak[k], m)) cost[p.weak[k].level - 1] += p.weak[k].weight;
        o.all.emplace_back(m, cost);
    }
    o.cost.assign(levels, 0);
    if (o.all.empty()) return o;
    o.cost = o.all[0].second;
    for (const auto &[m, cost] : o.all)
        if (costBelow(cost, o.cost)) o.cost = cost;
    for (const auto &[m, cost] : o.all)
        if (!costBelow(o.cost, cost)) o.answerSets.push_back(m);
    return o;
}

std::string modelText(const PROGRAM &p, uint32_t m) {
    std::vector<std::string> atoms;
    for (unsigned a = 0; a < p.names.size(); ++a)
        if (m >> a & 1) atoms.push_back(p.names[a]);
    std::sort(atoms.begin(), atoms.end());
    std::string out = "{";
    for (size_t i = 0; i < atoms.size(); ++i)
        out += (i ? ", " : "") + atoms[i];
    return out + "}";
}

// One model as a plain run prints it: its label ("Best model: ", "Current model [maybe not
// optimal]: " or none), the model with sorted atoms, and the cost line after it.
struct BLOCK {
    std::string label, model, cost;
    bool hasCost = false;
};

std::vector<BLOCK> blocks(const std::string &out, std::vector<std::string> &unexpected) {
    std::vector<BLOCK> list;
    const std::string costLabel = "Cost ([Weight:Level]): ";
    for (const std::string &line : splitLines(out)) {
        size_t open = line.find('{');
        if (line.rfind(costLabel, 0) == 0 && !list.empty() && !list.back().hasCost) {
            list.back().cost = line.substr(costLabel.size());
            list.back().hasCost = true;
        } else if (open != std::string::npos && line.back() == '}') {
            list.push_back({line.substr(0, open), sortedModel(line.substr(open)), "", false});
        } else {
            unexpected.push_back(line);
        }
    }
    return list;
}

std::vector<std::string> splitAt(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// A bound for "-costbound=" that some but usually not all answer sets meet: the cost of the
// answer set in the middle of the enumeration, each level rounded up to whole units.
std::string costBoundOf(const ORACLE &o) {
    size_t levels = o.cost.size();
    std::vector<uint64_t> cost(levels, 0);
    if (!o.all.empty()) cost = o.all[o.all.size() / 2].second;
    std::string bound;
    for (size_t i = 0; i < std::max<size_t>(levels, 1); ++i) {
        if (i) bound += ',';
        bound += std::to_string(i < levels ? (cost[i] + 999) / 1000 : 0);
    }
    return bound;
}

// The answer sets whose cost is within the bound of costBoundOf, compared from the highest
// level down.
std::vector<std::string> withinBound(const PROGRAM &p, const ORACLE &o) {
    std::vector<uint64_t> bound;
    for (const std::string &entry : splitAt(costBoundOf(o), ','))
        bound.push_back(std::stoull(entry) * 1000);
    bound.resize(o.cost.size(), 0);
    std::vector<std::string> within;
    for (const auto &[m, cost] : o.all)
        if (!costBelow(bound, cost)) within.push_back(modelText(p, m));
    std::sort(within.begin(), within.end());
    return within;
}

// The ways a program is run and checked.
enum class MODE {
    ALL,
    FIRST,
    TWO,
    BRAVE,
    CAUTIOUS,
    BRAVE_TUPLES,    // "-brave" with the query "e(X)?"
    CAUTIOUS_TUPLES, // "-cautious" with it
    DET,
    WF,
    TRACE,
    COSTBOUND
};

// The option of each mode; "-costbound=" takes its bound from the answer sets.
const char *modeOption(MODE mode) {
    static const std::map<MODE, const char *> options{{MODE::ALL, ""},
                                                      {MODE::FIRST, "-n=1"},
                                                      {MODE::TWO, "-n=2"},
                                                      {MODE::BRAVE, "-brave"},
                                                      {MODE::CAUTIOUS, "-cautious"},
                                                      {MODE::BRAVE_TUPLES, "-brave"},
                                                      {MODE::CAUTIOUS_TUPLES, "-cautious"},
                                                      {MODE::DET, "-det"},
                                                      {MODE::WF, "-wf"},
                                                      {MODE::TRACE, "-wctrace"},
                                                      {MODE::COSTBOUND, "-costbound="}};
    return options.at(mode);
}

// The options under which every answer set and every cost stay the same.
const char *const ANSWER_PRESERVING[] = {"",       "-OH-",   "--noGUS", "--pospts", "--nocomplpt",
                                         "-OMm=0", "-OMm=9", "-OGp-"};
constexpr unsigned ANSWER_PRESERVING_COUNT = std::size(ANSWER_PRESERVING);

// One run of a program: the mode and one of the options above.
struct RUN {
    MODE mode;
    const char *option = "";

    std::string name() const {
        std::string s = mode == MODE::ALL ? "all answer sets" : modeOption(mode);
        if (mode == MODE::BRAVE_TUPLES || mode == MODE::CAUTIOUS_TUPLES) s += " e(X)?";
        if (*option) s += std::string(" ") + option;
        return s;
    }
};

std::string join(const std::vector<std::string> &lines) {
    std::string out;
    for (const auto &l : lines)
        out += "  " + l + "\n";
    return out;
}

// The atom a query asks about: the first one of the program's first rule, stable under
// shrinking as long as that rule stays.
unsigned queryAtom(const PROGRAM &p) {
    for (const RULE_TEXT &r : p.rules)
        if (!r.head.empty()) return r.head[0];
    return 0;
}

// The atoms of one brace list "True: {a, b}" or "{a}" with the label removed.
std::set<std::string> braceAtoms(const std::string &line, const std::string &label) {
    std::set<std::string> atoms;
    if (line.rfind(label, 0) != 0) return atoms;
    for (const std::string &a : modelAtoms(line.substr(label.size())))
        atoms.insert(a);
    return atoms;
}

// What is wrong with a run: the kind of the first difference found (empty when all is well)
// and a description of every difference. The shrinker keeps the kind.
struct FAULT {
    std::string kind;
    std::string text;

    void add(const char *what, const std::string &description) {
        if (kind.empty()) kind = what;
        text += description;
    }
    bool found() const { return !kind.empty(); }
};

// The oracle of a program as instantiation leaves it: a negated "#min" or "#max" over element
// atoms that instantiation finds none of fails (see AGGREGATE_TEXT::holds). Asked of the run
// itself only when the two readings differ.
ORACLE oracleOf(const PROGRAM &p, const TEMP_FOLDER &folder) {
    ORACLE o = solve(p);
    if (!p.negatedExtreme()) return o;
    ORACLE none = solve(p, true);
    if (none == o) return o;
    RESIDUAL residual = groundProgramOfRun(folder.write("ground.kex", p.text()));
    bool elements = false;
    for (const RULE_TEXT &r : p.rules)
        if (r.head.size() == 1 && r.pos.empty() && r.neg.empty() && r.aggregates.empty() &&
            p.isElement(r.head[0]))
            elements = true; // a fact
    for (const std::string &a : residual.derived)
        elements = elements || a.rfind("e(", 0) == 0;
    for (const RESIDUAL::STATEMENT &r : residual.rules)
        for (const std::string &h : r.head)
            elements = elements || h.rfind("e(", 0) == 0;
    return elements ? o : none;
}

FAULT checkAnswers(const PROGRAM &p, RUN run, const ORACLE &o, const PROCESS_RESULT &r,
                   const TEMP_FOLDER &folder);

FAULT check(const PROGRAM &p, RUN run, const TEMP_FOLDER &folder) {
    ORACLE o = oracleOf(p, folder);
    std::string text = p.text();
    std::vector<std::string> args{"-silent"};
    if (*run.option) args.push_back(run.option);
    if (run.mode == MODE::BRAVE || run.mode == MODE::CAUTIOUS)
        text += p.names[queryAtom(p)] + "?\n";
    if (run.mode == MODE::BRAVE_TUPLES || run.mode == MODE::CAUTIOUS_TUPLES) text += "e(X)?\n";
    if (run.mode != MODE::ALL)
        args.push_back(modeOption(run.mode) +
                       (run.mode == MODE::COSTBOUND ? costBoundOf(o) : std::string()));
    args.push_back(folder.write("p.kex", text).string());
    return checkAnswers(p, run, o, runKexLimited(args), folder);
}

FAULT checkAnswers(const PROGRAM &p, RUN run, const ORACLE &o, const PROCESS_RESULT &r,
                   const TEMP_FOLDER &folder) {
    const MODE mode = run.mode;
    std::vector<std::string> expected;
    for (uint32_t m : o.answerSets)
        expected.push_back(modelText(p, m));
    std::sort(expected.begin(), expected.end());
    FAULT fault;
    std::ostringstream wrong;
    // The weak constraints violated in every answer set may exceed the bound already: then
    // the run ends with status 1 and says nothing.
    if (mode == MODE::COSTBOUND && r.status == 1 && r.out.empty() && r.err.empty() &&
        withinBound(p, o).empty())
        return fault;
    if (r.status != 0 || !r.err.empty())
        fault.add("status", "status " + std::to_string(r.status) + ", standard error:\n" + r.err);

    if (mode == MODE::BRAVE || mode == MODE::CAUTIOUS) {
        unsigned q = queryAtom(p);
        bool some = false, all = true;
        for (uint32_t m : o.answerSets) {
            if (m >> q & 1)
                some = true;
            else
                all = false;
        }
        std::string want =
            p.names[q] + (mode == MODE::BRAVE
                              ? (some ? " is bravely true." : " is bravely false.")
                              : (all ? " is cautiously true." : " is cautiously false."));
        if (r.out != want + "\n")
            fault.add("verdict", "printed:\n" + r.out + "expected:\n" + want + "\n");
        return fault;
    }
    if (mode == MODE::BRAVE_TUPLES || mode == MODE::CAUTIOUS_TUPLES) {
        // The values X of the atoms e(X) in some, or in every, answer set, one a line.
        std::vector<std::string> want;
        if (o.answerSets.empty()) {
            want.push_back("No stable model found.");
        } else {
            for (unsigned a = 0; a < p.names.size(); ++a) {
                if (!p.isElement(a)) continue;
                size_t in = std::count_if(o.answerSets.begin(), o.answerSets.end(),
                                          [a](uint32_t m) { return m >> a & 1; });
                if (mode == MODE::BRAVE_TUPLES ? in > 0 : in == o.answerSets.size())
                    want.push_back(p.names[a].substr(2, p.names[a].size() - 3));
            }
        }
        std::vector<std::string> got = splitLines(r.out);
        got.erase(std::remove(got.begin(), got.end(), ""), got.end());
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        if (got != want)
            fault.add("tuples", "printed:\n" + r.out + "expected, in any order:\n" + join(want));
        return fault;
    }
    if (mode == MODE::DET || mode == MODE::WF) {
        // The consequences are sound: true atoms hold in every answer set, and with "-wf"
        // every answer set lies within the true and undefined atoms. A failed propagation
        // prints nothing, which only a program without answer sets may do.
        // A program that instantiation decides prints its one model as a plain run does.
        std::vector<std::string> lines = splitLines(r.out);
        if (lines.empty()) {
            if (!expected.empty())
                fault.add("consequences", "printed nothing, but there are answer sets\n");
            return fault;
        }
        if (mode == MODE::DET && o.weak && lines.size() == 2 &&
            lines[0].rfind("Best model: {", 0) == 0 &&
            lines[1].rfind("Cost ([Weight:Level]): ", 0) == 0) {
            lines[0].erase(0, 12);
            lines.pop_back();
        }
        std::set<std::string> sure = braceAtoms(lines[0], mode == MODE::WF ? "True: " : "");
        std::set<std::string> open;
        if (mode == MODE::WF) {
            if (lines.size() != 2 || lines[0].rfind("True: {", 0) != 0 ||
                lines[1].rfind("Undefined: {", 0) != 0) {
                fault.add("format", "printed:\n" + r.out);
                return fault;
            }
            open = braceAtoms(lines[1], "Undefined: ");
        } else if (lines.size() != 1 || lines[0].front() != '{') {
            fault.add("format", "printed:\n" + r.out);
            return fault;
        }
        for (uint32_t m : o.answerSets) {
            std::set<std::string> atoms;
            for (unsigned a = 0; a < p.names.size(); ++a)
                if (m >> a & 1) atoms.insert(p.names[a]);
            for (const std::string &a : sure)
                if (!atoms.count(a))
                    wrong << a << " printed as true, but not in the answer set " << modelText(p, m)
                          << "\n";
            if (mode == MODE::WF)
                for (const std::string &a : atoms)
                    if (!sure.count(a) && !open.count(a))
                        wrong << a << " of the answer set " << modelText(p, m)
                              << " printed neither true nor undefined\n";
        }
        if (!wrong.str().empty()) fault.add("consequences", wrong.str() + "printed:\n" + r.out);
        return fault;
    }

    std::vector<std::string> unexpected;
    std::vector<BLOCK> got = blocks(r.out, unexpected);
    if (!unexpected.empty())
        fault.add("unexpected lines", "unexpected lines:\n" + join(unexpected));
    std::map<std::string, std::vector<uint64_t>> costOf;
    for (const auto &[m, cost] : o.all)
        costOf[modelText(p, m)] = cost;
    // A program that instantiation decides prints "Best model: " whatever the mode.
    auto decided = [&] { return groundProgramOfRun(folder.path / "p.kex").rules.empty(); };
    // A weak constraint without a ground instance counts for the levels only on the
    // propositional path, so zero levels at the top may be missing.
    auto costRight = [&](const BLOCK &b, std::vector<uint64_t> cost) {
        bool zero = std::all_of(cost.begin(), cost.end(), [](uint64_t c) { return c == 0; });
        if (zero && b.cost == "<0>") return true;
        for (;; cost.pop_back()) {
            if (b.cost == costText(cost)) return true;
            if (cost.empty() || cost.back() != 0) return false;
        }
    };
    std::vector<std::string> models, best;
    for (const BLOCK &b : got) {
        models.push_back(b.model);
        if (!o.weak) {
            if (!b.label.empty() || b.hasCost)
                fault.add("label", "a label or a cost without weak constraints\n");
            continue;
        }
        if (!b.hasCost) fault.add("label", b.model + " without its cost line\n");
        auto known = costOf.find(b.model);
        if (known == costOf.end()) {
            fault.add("answer sets", b.model + " is no answer set\n");
            continue;
        }
        if (!costRight(b, known->second))
            fault.add("cost", "cost " + b.cost + " of " + b.model + ", expected " +
                                  costText(known->second) + "\n");
        if (b.label == "Best model: ") best.push_back(b.model);
    }
    std::sort(models.begin(), models.end());
    bool oneLabel = std::all_of(got.begin(), got.end(), [&](const BLOCK &b) {
        return b.label == (o.weak ? "Best model: " : "");
    });
    // Without weak constraints "-wctrace" lists the answer sets as a plain run does.
    bool plainTrace = mode == MODE::TRACE && !o.weak;
    if (mode == MODE::ALL || mode == MODE::FIRST || mode == MODE::TWO || plainTrace) {
        if (!oneLabel) fault.add("label", "a model without the label of its kind\n");
        size_t most = mode == MODE::FIRST ? 1 : mode == MODE::TWO ? 2 : expected.size();
        bool within = std::adjacent_find(models.begin(), models.end()) == models.end() &&
                      std::includes(expected.begin(), expected.end(), models.begin(), models.end());
        if (!within || models.size() != std::min(most, expected.size()))
            fault.add("answer sets", "answer sets printed:\n" + join(models) + "expected " +
                                         (most < expected.size() ? "some of " : "") +
                                         "these, each once:\n" + join(expected));
    } else if (mode == MODE::TRACE) {
        // Improving models first, each strictly cheaper, then exactly the optimal ones.
        const std::string current = "Current model [maybe not optimal]: ";
        size_t k = 0;
        for (; k < got.size() && got[k].label == current; ++k)
            if (k > 0 && !costBelow(costOf[got[k].model], costOf[got[k - 1].model]))
                fault.add("trace",
                          got[k].model + " does not improve on " + got[k - 1].model + "\n");
        std::sort(best.begin(), best.end());
        if (got.size() - k != best.size() || best != expected)
            fault.add("answer sets", "printed:\n" + r.out + "expected the optimal answer sets:\n" +
                                         join(expected));
    }
    if (mode == MODE::COSTBOUND) {
        // Every answer set within the bound, compared from the highest level, without a label.
        std::vector<std::string> within = withinBound(p, o);
        if (models != within)
            fault.add("answer sets", "printed:\n" + join(models) + "expected:\n" + join(within));
        bool unlabelled =
            std::all_of(got.begin(), got.end(), [](const BLOCK &b) { return b.label.empty(); });
        if (!unlabelled && !decided()) fault.add("label", "a label with -costbound=\n");
    }
    return fault;
}

// Drops rules, then body literals, then head atoms, for as long as the program still fails
// with the same kind of fault.
PROGRAM shrink(PROGRAM p, RUN run, const std::string &kind, const TEMP_FOLDER &folder) {
    // An aggregate over a predicate that no rule defines is an error of its own, and so is a
    // query over it.
    bool needsElements = run.mode == MODE::BRAVE_TUPLES || run.mode == MODE::CAUTIOUS_TUPLES;
    auto defined = [&](const PROGRAM &c) {
        return c.definesElements() || (!c.hasAggregates() && !needsElements);
    };
    auto fails = [&](const PROGRAM &candidate) {
        return defined(candidate) && check(candidate, run, folder).kind == kind;
    };
    auto emptyRule = [](const RULE_TEXT &r) {
        return r.head.empty() && r.pos.empty() && r.neg.empty() && r.aggregates.empty();
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = p.rules.size(); i-- > 0;) {
            PROGRAM c = p;
            c.rules.erase(c.rules.begin() + i);
            if (fails(c)) p = c, progress = true;
        }
        for (size_t i = p.weak.size(); i-- > 0;) {
            PROGRAM c = p;
            c.weak.erase(c.weak.begin() + i);
            if (fails(c)) p = c, progress = true;
        }
        for (size_t i = 0; i < p.rules.size(); ++i) {
            for (auto part : {&RULE_TEXT::pos, &RULE_TEXT::neg, &RULE_TEXT::head}) {
                for (size_t k = (p.rules[i].*part).size(); k-- > 0;) {
                    if (part == &RULE_TEXT::head && p.rules[i].head.size() == 1) break;
                    PROGRAM c = p;
                    auto &list = c.rules[i].*part;
                    list.erase(list.begin() + k);
                    if (!emptyRule(c.rules[i]) && fails(c)) p = c, progress = true;
                }
            }
            for (size_t k = p.rules[i].aggregates.size(); k-- > 0;) {
                PROGRAM c = p;
                c.rules[i].aggregates.erase(c.rules[i].aggregates.begin() + k);
                if (!emptyRule(c.rules[i]) && fails(c)) p = c, progress = true;
            }
        }
        for (size_t i = 0; i < p.weak.size(); ++i) {
            for (auto part : {&WEAK_TEXT::pos, &WEAK_TEXT::neg}) {
                for (size_t k = (p.weak[i].*part).size(); k-- > 0;) {
                    PROGRAM c = p;
                    auto &list = c.weak[i].*part;
                    list.erase(list.begin() + k);
                    if (c.weak[i].pos.empty() && c.weak[i].neg.empty() &&
                        c.weak[i].aggregates.empty())
                        continue;
                    if (fails(c)) p = c, progress = true;
                }
            }
        }
    }
    return p;
}

// Runs the programs of the shape: each for all its answer sets under the default options and
// under one other answer-preserving option, and in one more mode, both taken in turn; reports
// the first failure of each run kind, shrunk.
void runOracle(const char *tag, uint64_t seed, unsigned count, const SHAPE &shape,
               std::vector<MODE> modes) {
    TEMP_FOLDER folder(tag);
    seed = shiftedSeed(seed);
    RANDOM random(seed);
    std::set<std::string> failed;
    count = scaledRounds(count);
    for (unsigned k = 0; k < count; ++k) {
        PROGRAM p = generate(random, shape);
        std::vector<RUN> now{{MODE::ALL, ""},
                             {MODE::ALL, ANSWER_PRESERVING[1 + k % (ANSWER_PRESERVING_COUNT - 1)]}};
        if (modes.size() > 1) now.push_back({modes[1 + k % (modes.size() - 1)], ""});
        for (RUN run : now) {
            if (failed.count(run.name())) continue;
            FAULT fault = check(p, run, folder);
            if (!fault.found()) continue;
            failed.insert(run.name());
            PROGRAM small = shrink(p, run, fault.kind, folder);
            ADD_FAILURE() << tag << " program " << k << " (seed " << seed << "), " << run.name()
                          << ", " << fault.kind << ", shrunk to:\n"
                          << small.text() << "--\n"
                          << check(small, run, folder).text << "-- the program as generated:\n"
                          << p.text();
        }
    }
}

const std::vector<MODE> EVERY_MODE{MODE::ALL,      MODE::FIRST, MODE::TWO, MODE::BRAVE,
                                   MODE::CAUTIOUS, MODE::DET,   MODE::WF};
const std::vector<MODE> WEAK_MODES{MODE::ALL,       MODE::FIRST, MODE::TWO, MODE::TRACE,
                                   MODE::COSTBOUND, MODE::DET,   MODE::WF};

TEST(SearchOracle, NormalPrograms) {
    runOracle("normal", 1301, 40, {.maxAtoms = 7, .maxRules = 9}, EVERY_MODE);
}

TEST(SearchOracle, HeadCycleFreeDisjunctivePrograms) {
    runOracle("disjunctive", 1302, 40, {.maxAtoms = 7, .maxRules = 8, .maxHead = 3}, EVERY_MODE);
}

TEST(SearchOracle, StrongNegation) {
    runOracle("strong", 1303, 30, {.maxAtoms = 7, .maxHead = 2, .strongPercent = 40}, EVERY_MODE);
}

TEST(SearchOracle, WeakConstraintsWithLevels) {
    runOracle("weak", 1304, 50, {.maxAtoms = 6, .maxHead = 2, .strongPercent = 15, .maxWeak = 4},
              WEAK_MODES);
}

// Weights of one unit on several levels: many answer sets share the optimum, and all of them
// must be printed.
TEST(SearchOracle, WeakConstraintTies) {
    runOracle("ties", 1309, 30, {.maxAtoms = 6, .maxHead = 3, .maxWeak = 4, .equalWeights = true},
              WEAK_MODES);
}

// Programs that instantiation decides alone: their cost and their consistency are those of
// their one model.
TEST(SearchOracle, DecidedPrograms) {
    runOracle("decided", 1310, 30, {.maxAtoms = 6, .maxWeak = 3, .decided = true}, WEAK_MODES);
}

// Programs whose disjunctive heads depend on each other: their candidates need the inner check
// of the model checker, and a non-minimal one must be rejected.
TEST(SearchOracle, ProgramsWithHeadCycles) {
    SHAPE shape{.maxAtoms = 6, .maxRules = 8, .maxHead = 3, .headCycles = true};
    runOracle("cycles", 1305, 60, shape, EVERY_MODE);
    shape.maxWeak = 3;
    runOracle("cycles-weak", 1306, 30, shape, {MODE::ALL, MODE::FIRST, MODE::TRACE});
}

// Aggregates of every function and guard form, negated or not, in rules, constraints and weak
// constraints, over element atoms that are guessed below them and fed by positive loops.
TEST(SearchOracle, Aggregates) {
    SHAPE shape{.maxAtoms = 4, .maxRules = 5, .maxHead = 2, .aggregates = true};
    runOracle("aggregates", 1307, 50, shape,
              {MODE::ALL, MODE::FIRST, MODE::TWO, MODE::BRAVE, MODE::CAUTIOUS, MODE::BRAVE_TUPLES,
               MODE::CAUTIOUS_TUPLES, MODE::DET, MODE::WF});
    shape.maxWeak = 2;
    runOracle("aggregates-weak", 1308, 25, shape, {MODE::ALL, MODE::FIRST, MODE::TRACE});
}

// Aggregates over elements that a head cycle feeds, so that only the model check or the
// completion of a candidate makes them false.
TEST(SearchOracle, AggregatesFedByHeadCycles) {
    runOracle("aggregates-cycles", 1311, 40,
              {.maxAtoms = 3,
               .maxRules = 2,
               .maxHead = 2,
               .maxConstraints = 1,
               .maxWeak = 1,
               .headCycles = true,
               .aggregates = true},
              {MODE::ALL, MODE::FIRST, MODE::BRAVE_TUPLES, MODE::CAUTIOUS_TUPLES, MODE::DET});
}

// The oracle itself, on programs whose answer sets are known.
TEST(SearchOracle, EnumeratorKnowsTheDefinition) {
    struct CASE {
        std::string name;
        PROGRAM p;
        std::vector<std::string> answerSets;
        std::string cost;
    };
    auto prog = [](std::vector<std::string> names, std::vector<RULE_TEXT> rules,
                   std::vector<WEAK_TEXT> weak = {}) {
        PROGRAM p;
        p.names = std::move(names);
        p.rules = std::move(rules);
        p.weak = std::move(weak);
        return p;
    };
    std::vector<CASE> cases{
        {"disjunction", prog({"a", "b"}, {{{0, 1}, {}, {}}}), {"{a}", "{b}"}, ""},
        {"odd loop", prog({"a"}, {{{0}, {}, {0}}}), {}, ""},
        {"even loop", prog({"a", "b"}, {{{0}, {}, {1}}, {{1}, {}, {0}}}), {"{a}", "{b}"}, ""},
        {"positive loop unsupported",
         prog({"a", "b"}, {{{0}, {1}, {}}, {{1}, {0}, {}}}),
         {"{}"},
         ""},
        // a v b. a :- b. b :- a. has the one answer set {a, b}: a head cycle.
        {"head cycle",
         prog({"a", "b"}, {{{0, 1}, {}, {}}, {{0}, {1}, {}}, {{1}, {0}, {}}}),
         {"{a, b}"},
         ""},
        {"not minimal", prog({"a", "b"}, {{{0, 1}, {}, {}}, {{0}, {}, {}}}), {"{a}"}, ""},
        {"strong negation", prog({"a", "-a"}, {{{0, 1}, {}, {}}, {{0}, {1}, {}}}), {"{a}"}, ""},
        {"levels",
         prog({"a", "b"}, {{{0, 1}, {}, {}}}, {{{0}, {}, 1000, 2}, {{1}, {}, 3000, 1}}),
         {"{b}"},
         "<[3:1],[0:2]>"},
        {"tie",
         prog({"a", "b"}, {{{0, 1}, {}, {}}}, {{{0}, {}, 1000, 1}, {{1}, {}, 1000, 1}}),
         {"{a}", "{b}"},
         "<[1:1]>"},
        {"fraction", prog({"a"}, {{{0}, {}, {}}}, {{{0}, {}, 1050, 1}}), {"{a}"}, "<[1.050:1]>"},
    };
    for (const CASE &c : cases) {
        ORACLE o = solve(c.p);
        std::vector<std::string> got;
        for (uint32_t m : o.answerSets)
            got.push_back(modelText(c.p, m));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.answerSets) << c.name;
        if (!c.cost.empty()) {
            EXPECT_EQ(costText(o.cost), c.cost) << c.name;
        }
        EXPECT_EQ(c.p.headCycle(), c.name == "head cycle") << c.name;
    }
    // An extreme of nothing does not hold, so its negation does, unless instantiation finds no
    // element at all: then the literal fails whatever its sign.
    AGGREGATE_TEXT max{"#max", 1};
    EXPECT_FALSE(max.holds({}, false));
    EXPECT_TRUE(max.holds({2}, false));
    max.negative = true;
    EXPECT_TRUE(max.holds({}, false));
    EXPECT_FALSE(max.holds({}, true));
    EXPECT_FALSE(max.holds({2}, false));
    EXPECT_EQ(prog({"a", "b"}, {{{0, 1}, {}, {1}}}, {{{0}, {1}, 2500, 3}}).text(),
              "a v b :- not b.\n:~ a, not b. [2.5:3]\n");
}

} // namespace
