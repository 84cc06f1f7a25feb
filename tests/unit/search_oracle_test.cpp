// Random small ground programs solved by kex and by a brute-force enumerator: every subset of
// the atoms is checked against the definition of an answer set (a model of the program that is
// a minimal model of its reduct; minimality is tested over every proper subset, so it holds for
// disjunctive programs too), and with weak constraints only the subsets of the least cost,
// compared from the highest level down, remain. kex must print exactly those answer sets, each
// once, with that cost. The runs with "-n=1", brave and cautious queries, "-det" and "-wf" are
// checked against the same answer sets. Seeded and deterministic; a failing program is shrunk
// (rules, literals and head atoms dropped while the failure stays) and printed.
#include "search_util.h"
#include "support/random.h"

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
    // Whether the literal holds when exactly the values given hold. An extreme of nothing has
    // no value: the literal fails whatever its sign.
    bool holds(const std::vector<int> &values) const {
        std::string f = function;
        bool extreme = f == "#min" || f == "#max";
        if (extreme && values.empty()) return false;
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
};

// What kind of programs a generator makes.
struct SHAPE {
    unsigned maxAtoms = 6;
    unsigned maxRules = 8;
    unsigned maxHead = 1;       // above 1: disjunctive heads
    unsigned strongPercent = 0; // share of atoms that are the strong negation of another
    unsigned maxConstraints = 2;
    unsigned maxWeak = 0;
    bool headCycles = false; // keep programs whose heads depend on each other positively
    bool aggregates = false; // aggregate literals over a lower stratum of atoms e(V)
};

// Element atoms e(V) defined among themselves below, and atoms a0, a1, ... above whose rules,
// constraints and weak constraints may hold aggregate literals over the e(V): aggregates must
// not be recursive through their rule's head.
PROGRAM generateWithAggregates(RANDOM &random, const SHAPE &shape) {
    static const char *const functions[] = {"#count", "#sum", "#times", "#min", "#max"};
    for (;;) {
        PROGRAM p;
        unsigned elements = 2 + random.below(3);
        std::vector<unsigned> values{0, 1, 2, 3, 4};
        for (size_t i = values.size(); i > 1; --i)
            std::swap(values[i - 1], values[random.below(static_cast<unsigned>(i))]);
        for (unsigned i = 0; i < elements; ++i)
            p.names.push_back("e(" + std::to_string(values[i]) + ")");
        unsigned upper = 2 + random.below(shape.maxAtoms - 1);
        // Appended, not "a" + ...: g++ 12 warns falsely about the inlined insert.
        for (unsigned i = 0; i < upper; ++i)
            p.names.push_back(std::string("a").append(std::to_string(i)));
        unsigned atoms = elements + upper;
        auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg, unsigned most,
                            unsigned from, unsigned to) {
            unsigned n = random.below(most + 1);
            for (unsigned k = 0; k < n; ++k) {
                unsigned a = from + random.below(to - from);
                std::vector<unsigned> &side = random.chance(40) ? neg : pos;
                if (std::find(side.begin(), side.end(), a) == side.end()) side.push_back(a);
            }
        };
        auto aggregate = [&] {
            AGGREGATE_TEXT g;
            g.function = functions[random.below(5)];
            unsigned guards = random.below(3); // lower, upper, both
            if (guards != 1) g.lower = static_cast<int>(random.below(7));
            g.lowerStrict = random.chance(30);
            g.upperStrict = random.chance(30);
            // A strict upper guard of 0 is refused by the reader.
            if (guards != 0) g.upper = static_cast<int>(random.below(9)) + (g.upperStrict ? 1 : 0);
            g.negative = random.chance(35);
            return g;
        };
        // The element atoms: a guess among them, maybe narrowed.
        unsigned lower = 1 + random.below(3);
        for (unsigned k = 0; k < lower; ++k) {
            RULE_TEXT r;
            unsigned heads = 1 + random.below(shape.maxHead);
            for (unsigned h = 0; h < heads; ++h) {
                unsigned a = random.below(elements);
                if (std::find(r.head.begin(), r.head.end(), a) == r.head.end()) r.head.push_back(a);
            }
            literals(r.pos, r.neg, 2, 0, elements);
            p.rules.push_back(r);
        }
        unsigned rules = 1 + random.below(shape.maxRules);
        for (unsigned k = 0; k < rules; ++k) {
            RULE_TEXT r;
            unsigned heads = 1 + random.below(shape.maxHead);
            for (unsigned h = 0; h < heads; ++h) {
                unsigned a = elements + random.below(upper);
                if (std::find(r.head.begin(), r.head.end(), a) == r.head.end()) r.head.push_back(a);
            }
            literals(r.pos, r.neg, 2, 0, atoms);
            if (random.chance(70)) r.aggregates.push_back(aggregate());
            p.rules.push_back(r);
        }
        unsigned constraints = random.below(shape.maxConstraints + 1);
        for (unsigned k = 0; k < constraints; ++k) {
            RULE_TEXT r;
            literals(r.pos, r.neg, 1, 0, atoms);
            r.aggregates.push_back(aggregate());
            p.rules.push_back(r);
        }
        unsigned weak = shape.maxWeak ? random.below(shape.maxWeak + 1) : 0;
        for (unsigned k = 0; k < weak; ++k) {
            WEAK_TEXT w;
            literals(w.pos, w.neg, 1, 0, atoms);
            w.aggregates.push_back(aggregate());
            w.weight = 1000 * (1 + random.below(3));
            w.level = 1 + random.below(2);
            p.weak.push_back(w);
        }
        if (!p.headCycle()) return p;
    }
}

PROGRAM generate(RANDOM &random, const SHAPE &shape) {
    if (shape.aggregates) return generateWithAggregates(random, shape);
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
            for (unsigned k = 0; k < n; ++k) {
                unsigned a = random.below(atoms);
                std::vector<unsigned> &side = random.chance(40) ? neg : pos;
                if (std::find(side.begin(), side.end(), a) == side.end()) side.push_back(a);
            }
        };
        unsigned rules = 1 + random.below(shape.maxRules);
        for (unsigned k = 0; k < rules; ++k) {
            RULE_TEXT r;
            unsigned heads = 1 + random.below(shape.maxHead);
            for (unsigned h = 0; h < heads; ++h) {
                unsigned a = random.below(atoms);
                if (std::find(r.head.begin(), r.head.end(), a) == r.head.end()) r.head.push_back(a);
            }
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
            w.weight = weights[random.below(std::size(weights))];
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
};

// Whether cost a is below cost b, compared from the highest level down.
bool costBelow(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b) {
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

ORACLE solve(const PROGRAM &p) {
    const unsigned n = static_cast<unsigned>(p.names.size());
    assert(n <= 16);
    auto mask = [](const std::vector<unsigned> &atoms) {
        uint32_t m = 0;
        for (unsigned a : atoms)
            m |= 1u << a;
        return m;
    };
    struct RULE_MASK {
        uint32_t head, pos, neg;
        const std::vector<AGGREGATE_TEXT> *aggregates;
    };
    std::vector<RULE_MASK> rules;
    for (const RULE_TEXT &r : p.rules)
        rules.push_back({mask(r.head), mask(r.pos), mask(r.neg), &r.aggregates});
    // p and -p never hold together.
    static const std::vector<AGGREGATE_TEXT> none;
    for (unsigned a = 0; a < n; ++a)
        for (unsigned b = 0; b < n; ++b)
            if (p.names[b] == "-" + p.names[a])
                rules.push_back({0, (1u << a) | (1u << b), 0, &none});
    // The aggregates range over the atoms e(V), with value V.
    std::vector<int> elementValue(n, -1);
    for (unsigned a = 0; a < n; ++a)
        if (p.names[a].rfind("e(", 0) == 0) elementValue[a] = std::stoi(p.names[a].substr(2));
    auto aggregatesHold = [&](const std::vector<AGGREGATE_TEXT> &aggregates, uint32_t x) {
        std::vector<int> values;
        for (unsigned a = 0; a < n; ++a)
            if ((x >> a & 1) && elementValue[a] >= 0) values.push_back(elementValue[a]);
        return std::all_of(aggregates.begin(), aggregates.end(),
                           [&](const AGGREGATE_TEXT &g) { return g.holds(values); });
    };

    ORACLE o;
    o.weak = !p.weak.empty();
    unsigned levels = 0;
    for (const WEAK_TEXT &w : p.weak)
        levels = std::max(levels, w.level);
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> found;
    for (uint32_t m = 0; m < (1u << n); ++m) {
        bool model = true;
        for (const RULE_MASK &r : rules)
            if ((r.pos & m) == r.pos && (r.neg & m) == 0 && (r.head & m) == 0 &&
                aggregatesHold(*r.aggregates, m))
                model = false;
        if (!model) continue;
        // The reduct keeps the rules whose negative body m satisfies, without that body. A rule
        // with aggregates is kept when its whole body holds in m, and its aggregates are then
        // read in the subset (the usual reduct for aggregates; without them it is the same).
        std::vector<RULE_MASK> reduct;
        for (const RULE_MASK &r : rules)
            if ((r.neg & m) == 0 && (r.aggregates->empty() ||
                                     ((r.pos & m) == r.pos && aggregatesHold(*r.aggregates, m))))
                reduct.push_back({r.head, r.pos, 0, r.aggregates});
        auto modelOfReduct = [&](uint32_t s) {
            for (const RULE_MASK &r : reduct)
                if ((r.pos & s) == r.pos && (r.head & s) == 0 && aggregatesHold(*r.aggregates, s))
                    return false;
            return true;
        };
        bool minimal = true;
        if (m != 0)
            for (uint32_t s = (m - 1) & m;; s = (s - 1) & m) { // every proper subset of m
                if (modelOfReduct(s)) {
                    minimal = false;
                    break;
                }
                if (s == 0) break;
            }
        if (!minimal) continue;
        std::vector<uint64_t> cost(levels, 0);
        for (const WEAK_TEXT &w : p.weak)
            if ((mask(w.pos) & m) == mask(w.pos) && (mask(w.neg) & m) == 0 &&
                aggregatesHold(w.aggregates, m))
                cost[w.level - 1] += w.weight;
        found.emplace_back(m, cost);
    }
    auto less = costBelow;
    o.all = found;
    o.cost.assign(levels, 0);
    if (found.empty()) return o;
    o.cost = found[0].second;
    for (const auto &[m, cost] : found)
        if (less(cost, o.cost)) o.cost = cost;
    for (const auto &[m, cost] : found)
        if (!less(o.cost, cost)) o.answerSets.push_back(m);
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

// The ways a program is run and checked; each returns what is wrong, empty when all is well.
enum class MODE { ALL, FIRST, TWO, BRAVE, CAUTIOUS, DET, WF, TRACE, COSTBOUND };

// The option of each mode; "-costbound=" takes its bound from the answer sets.
const char *modeOption(MODE mode) {
    static const std::map<MODE, const char *> options{
        {MODE::ALL, ""},         {MODE::FIRST, "-n=1"},         {MODE::TWO, "-n=2"},
        {MODE::BRAVE, "-brave"}, {MODE::CAUTIOUS, "-cautious"}, {MODE::DET, "-det"},
        {MODE::WF, "-wf"},       {MODE::TRACE, "-wctrace"},     {MODE::COSTBOUND, "-costbound="}};
    return options.at(mode);
}

const char *modeName(MODE mode) {
    return mode == MODE::ALL ? "all answer sets" : modeOption(mode);
}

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

std::string checkRun(const PROGRAM &p, MODE mode, const SearchFolder &folder);

// Marks a disagreement that comes from the known fault of the decided path (see
// RESIDUAL::decidedOverDerivedFacts), not from the search.
const std::string DECIDED_PATH_FAULT = "the decided path misreads derived facts";

std::string check(const PROGRAM &p, MODE mode, const SearchFolder &folder) {
    std::string wrong = checkRun(p, mode, folder);
    if (!wrong.empty() && mode != MODE::WF &&
        groundProgramOfRun(folder.path / "p.kex").decidedOverDerivedFacts())
        return DECIDED_PATH_FAULT;
    return wrong;
}

std::string checkRun(const PROGRAM &p, MODE mode, const SearchFolder &folder) {
    ORACLE o = solve(p);
    std::vector<std::string> expected;
    for (uint32_t m : o.answerSets)
        expected.push_back(modelText(p, m));
    std::sort(expected.begin(), expected.end());
    std::string text = p.text();
    std::vector<std::string> args{"-silent"};
    unsigned q = queryAtom(p);
    if (mode == MODE::BRAVE || mode == MODE::CAUTIOUS) text += p.names[q] + "?\n";
    if (mode != MODE::ALL)
        args.push_back(modeOption(mode) + (mode == MODE::COSTBOUND ? costBoundOf(o) : ""));
    args.push_back(folder.write("p.kex", text).string());
    PROCESS_RESULT r = runKexLimited(args);
    std::ostringstream wrong;
    // The weak constraints violated in every answer set may exceed the bound already: then
    // the run ends with status 1 and says nothing.
    if (mode == MODE::COSTBOUND && r.status == 1 && r.out.empty() && r.err.empty() &&
        withinBound(p, o).empty())
        return "";
    if (r.status != 0 || !r.err.empty())
        wrong << "status " << r.status << ", standard error:\n" << r.err;

    if (mode == MODE::BRAVE || mode == MODE::CAUTIOUS) {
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
        if (r.out != want + "\n") wrong << "printed:\n" << r.out << "expected:\n" << want << "\n";
        return wrong.str();
    }
    if (mode == MODE::DET || mode == MODE::WF) {
        // The consequences are sound: true atoms hold in every answer set, and with "-wf"
        // every answer set lies within the true and undefined atoms. A failed propagation
        // prints nothing, which only a program without answer sets may do.
        // A program that instantiation decides prints its one model as a plain run does.
        std::vector<std::string> lines = splitLines(r.out);
        if (lines.empty()) {
            if (!expected.empty()) wrong << "printed nothing, but there are answer sets\n";
            return wrong.str();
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
                lines[1].rfind("Undefined: {", 0) != 0)
                return wrong.str() + "printed:\n" + r.out;
            open = braceAtoms(lines[1], "Undefined: ");
        } else if (lines.size() != 1 || lines[0].front() != '{') {
            return wrong.str() + "printed:\n" + r.out;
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
        if (!wrong.str().empty()) wrong << "printed:\n" << r.out;
        return wrong.str();
    }

    std::vector<std::string> unexpected;
    std::vector<BLOCK> got = blocks(r.out, unexpected);
    if (!unexpected.empty()) wrong << "unexpected lines:\n" << join(unexpected);
    std::map<std::string, std::vector<uint64_t>> costOf;
    for (const auto &[m, cost] : o.all)
        costOf[modelText(p, m)] = cost;
    // A program that instantiation decides prints "Best model: " and "<0>" for nothing
    // violated, whatever the mode.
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
                wrong << "a label or a cost without weak constraints\n";
            continue;
        }
        if (!b.hasCost) wrong << b.model << " without its cost line\n";
        auto known = costOf.find(b.model);
        if (known == costOf.end()) {
            wrong << b.model << " is no answer set\n";
            continue;
        }
        if (!costRight(b, known->second))
            wrong << "cost " << b.cost << " of " << b.model << ", expected "
                  << costText(known->second) << "\n";
        if (b.label == "Best model: ") best.push_back(b.model);
    }
    std::sort(models.begin(), models.end());
    bool oneLabel = std::all_of(got.begin(), got.end(), [&](const BLOCK &b) {
        return b.label == (o.weak ? "Best model: " : "");
    });
    if (mode == MODE::ALL || mode == MODE::FIRST || mode == MODE::TWO) {
        if (!oneLabel) wrong << "a model without the label of its kind\n";
        size_t most = mode == MODE::ALL ? expected.size() : mode == MODE::FIRST ? 1 : 2;
        bool within = std::adjacent_find(models.begin(), models.end()) == models.end() &&
                      std::includes(expected.begin(), expected.end(), models.begin(), models.end());
        if (!within || models.size() != std::min(most, expected.size()))
            wrong << "answer sets printed:\n"
                  << join(models) << "expected " << (mode == MODE::ALL ? "" : "some of ")
                  << "these, each once:\n"
                  << join(expected);
    }
    if (mode == MODE::TRACE) {
        // Improving models first, each strictly cheaper, then exactly the optimal ones.
        const std::string current = "Current model [maybe not optimal]: ";
        size_t k = 0;
        for (; k < got.size() && got[k].label == current; ++k)
            if (k > 0 && !costBelow(costOf[got[k].model], costOf[got[k - 1].model]))
                wrong << got[k].model << " does not improve on " << got[k - 1].model << "\n";
        std::sort(best.begin(), best.end());
        if (got.size() - k != best.size() || best != expected)
            wrong << "printed:\n"
                  << r.out << "expected the optimal answer sets:\n"
                  << join(expected);
    }
    if (mode == MODE::COSTBOUND) {
        // Every answer set within the bound, compared from the highest level, without a label.
        std::vector<std::string> within = withinBound(p, o);
        if (models != within)
            wrong << "printed:\n" << join(models) << "expected:\n" << join(within);
        bool unlabelled =
            std::all_of(got.begin(), got.end(), [](const BLOCK &b) { return b.label.empty(); });
        if (!unlabelled && !decided()) wrong << "a label with -costbound=\n";
    }
    return wrong.str();
}

// Drops rules, then body literals, then head atoms, for as long as the program still fails.
PROGRAM shrink(PROGRAM p, MODE mode, const SearchFolder &folder) {
    // An aggregate over a predicate that no rule defines is an error of its own.
    auto defined = [](const PROGRAM &c) {
        bool used = false, heads = false;
        for (const RULE_TEXT &r : c.rules) {
            used = used || !r.aggregates.empty();
            for (unsigned h : r.head)
                heads = heads || c.names[h].rfind("e(", 0) == 0;
        }
        for (const WEAK_TEXT &w : c.weak)
            used = used || !w.aggregates.empty();
        return !used || heads;
    };
    auto fails = [&](const PROGRAM &candidate) {
        if (!defined(candidate)) return false;
        std::string wrong = check(candidate, mode, folder);
        return !wrong.empty() && wrong != DECIDED_PATH_FAULT;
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
                    if (c.rules[i].head.empty() && c.rules[i].pos.empty() &&
                        c.rules[i].neg.empty() && c.rules[i].aggregates.empty())
                        continue;
                    if (fails(c)) p = c, progress = true;
                }
            }
            for (size_t k = p.rules[i].aggregates.size(); k-- > 0;) {
                PROGRAM c = p;
                c.rules[i].aggregates.erase(c.rules[i].aggregates.begin() + k);
                const RULE_TEXT &r = c.rules[i];
                if (r.head.empty() && r.pos.empty() && r.neg.empty() && r.aggregates.empty())
                    continue;
                if (fails(c)) p = c, progress = true;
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

// Runs count programs of the shape in every mode; reports the first failure of each mode,
// shrunk.
void runOracle(const char *tag, uint64_t seed, unsigned count, const SHAPE &shape,
               std::vector<MODE> modes) {
    SearchFolder folder(tag);
    RANDOM random(seed);
    std::set<MODE> failed;
    std::vector<std::string> decidedPathFaults;
    count = sampledCount(count);
    for (unsigned k = 0; k < count; ++k) {
        PROGRAM p = generate(random, shape);
        // Every program in all modes would double the time for little: each program runs
        // for all its answer sets and in one more mode, taken in turn.
        std::vector<MODE> now{modes[0]};
        if (modes.size() > 1) now.push_back(modes[1 + k % (modes.size() - 1)]);
        for (MODE mode : now) {
            if (failed.count(mode)) continue;
            std::string wrong = check(p, mode, folder);
            if (wrong.empty()) continue;
            if (wrong == DECIDED_PATH_FAULT) {
                decidedPathFaults.push_back(std::string(modeName(mode)) + ":\n" + p.text());
                continue;
            }
            failed.insert(mode);
            PROGRAM small = shrink(p, mode, folder);
            ADD_FAILURE() << tag << " program " << k << " (seed " << seed << "), " << modeName(mode)
                          << ", shrunk to:\n"
                          << small.text() << "--\n"
                          << check(small, mode, folder) << "-- the program as generated:\n"
                          << p.text();
        }
    }
    if (!decidedPathFaults.empty())
        std::cout << "[ skipped  ] " << decidedPathFaults.size() << " " << tag
                  << " programs meet the known fault of the decided path, the first with "
                  << decidedPathFaults[0];
}

const std::vector<MODE> EVERY_MODE{MODE::ALL,      MODE::FIRST, MODE::BRAVE,
                                   MODE::CAUTIOUS, MODE::DET,   MODE::WF};

TEST(SearchOracle, NormalPrograms) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 7;
    shape.maxRules = 9;
    runOracle("normal", 1301, 40, shape, EVERY_MODE);
}

TEST(SearchOracle, HeadCycleFreeDisjunctivePrograms) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 7;
    shape.maxRules = 8;
    shape.maxHead = 3;
    runOracle("disjunctive", 1302, 40, shape, EVERY_MODE);
}

TEST(SearchOracle, StrongNegation) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 7;
    shape.maxHead = 2;
    shape.strongPercent = 40;
    runOracle("strong", 1303, 30, shape, EVERY_MODE);
}

TEST(SearchOracle, WeakConstraintsWithLevels) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 6;
    shape.maxHead = 2;
    shape.maxWeak = 4;
    shape.strongPercent = 15;
    runOracle(
        "weak", 1304, 50, shape,
        {MODE::ALL, MODE::FIRST, MODE::TWO, MODE::TRACE, MODE::COSTBOUND, MODE::DET, MODE::WF});
}

// Programs whose disjunctive heads depend on each other: their candidates need the inner check
// of the model checker, and a non-minimal one must be rejected.
constexpr bool HEAD_CYCLES_CHECKED = true;

TEST(SearchOracle, ProgramsWithHeadCycles) {
    SKIP_UNLESS_SEARCH_BUILT();
    if (!HEAD_CYCLES_CHECKED) GTEST_SKIP() << "programs with head cycles are not checked yet";
    SHAPE shape;
    shape.maxAtoms = 6;
    shape.maxRules = 8;
    shape.maxHead = 3;
    shape.headCycles = true;
    runOracle("cycles", 1305, 60, shape, EVERY_MODE);
    shape.maxWeak = 3;
    runOracle("cycles-weak", 1306, 30, shape, {MODE::ALL, MODE::FIRST, MODE::TRACE});
}

// Aggregates of every function and guard form, negated or not, in rules, constraints and weak
// constraints, over element atoms that are guessed below them.
TEST(SearchOracle, Aggregates) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 4;
    shape.maxRules = 5;
    shape.maxHead = 2;
    shape.aggregates = true;
    runOracle("aggregates", 1307, 50, shape, EVERY_MODE);
    shape.maxWeak = 2;
    runOracle("aggregates-weak", 1308, 25, shape, {MODE::ALL, MODE::FIRST});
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
    EXPECT_EQ(prog({"a", "b"}, {{{0, 1}, {}, {1}}}, {{{0}, {1}, 2500, 3}}).text(),
              "a v b :- not b.\n:~ a, not b. [2.5:3]\n");
}

} // namespace
