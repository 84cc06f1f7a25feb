// The reference of the randomized search tests: small programs as ground rules over named
// atoms, their answer sets by the brute-force enumerator of brute_force.h (with weak constraints
// only the answer sets of the least cost, compared from the highest level down), and the check
// of what a run of kex printed under a reasoning mode and an option against them: exactly those
// answer sets, each once, with their cost; the runs with "-n=", brave and cautious queries
// (ground ones, and "e(X)?" over the atoms of a unary predicate), "-det", "-wf", "-wctrace" and
// "-costbound=" against the same answer sets.
#pragma once

#include "support/brute_force.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kex::test::oracle {

// An aggregate literal over the unary atoms "e(V)" (or those of another predicate) of a
// program, V its value: kind, guards (-1: none), sign.
struct AGGREGATE_TEXT {
    const char *function; // "#count", "#sum", "#times", "#min", "#max"
    int lower = -1, upper = -1;
    bool lowerStrict = false, upperStrict = false;
    bool negative = false;
    const char *predicate = "e"; // the predicate of the set

    std::string text() const {
        std::string s = negative ? "not " : "";
        if (lower >= 0) s += std::to_string(lower) + (lowerStrict ? " < " : " <= ");
        s += std::string(function) + "{X : " + predicate + "(X)}";
        if (upper >= 0) s += std::string(upperStrict ? " < " : " <= ") + std::to_string(upper);
        return s;
    }
    bool extreme() const {
        std::string f = function;
        return f == "#min" || f == "#max";
    }
    // Whether the literal holds when exactly the values given hold. An extreme of nothing has
    // no value, so its atom does not hold and its negation does, whoever finds the set empty.
    bool holds(const std::vector<int> &values) const {
        std::string f = function;
        if (extreme() && values.empty()) return negative;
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
    std::vector<std::string> facts; // atoms true in every answer set, outside the enumeration
    std::string source;             // the text kex reads, when it is not the rules above
    std::string tuples = "e";       // the predicate of the query "e(X)?" of the tuple modes
    unsigned levels = 0;            // levels of weak constraints written, instances or not

    std::string text() const {
        if (!source.empty()) return source;
        std::ostringstream s;
        for (const std::string &f : facts)
            s << f << ".\n";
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
    // The value V of an atom "f(V)" of the tuple predicate, or empty for any other atom.
    std::string tupleOf(const std::string &atom) const {
        if (atom.size() < tuples.size() + 3 || atom.rfind(tuples + "(", 0) != 0) return "";
        return atom.substr(tuples.size() + 1, atom.size() - tuples.size() - 2);
    }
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
};

template <class T>
inline void addOnce(std::vector<T> &list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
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
inline bool costBelow(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b) {
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

inline uint32_t mask(const std::vector<unsigned> &atoms) {
    uint32_t m = 0;
    for (unsigned a : atoms)
        m |= 1u << a;
    return m;
}

inline ORACLE solve(const PROGRAM &p) {
    const unsigned n = static_cast<unsigned>(p.names.size());
    // An aggregate ranges over the atoms "f(V)" of its predicate f, with value V; the facts of
    // f hold in every set.
    struct UNARY {
        std::string predicate;
        int value;
    };
    auto unary = [](const std::string &atom) -> std::optional<UNARY> {
        size_t open = atom.find('(');
        if (open == std::string::npos || open == 0 || atom.back() != ')' || atom[0] == '-')
            return std::nullopt;
        std::string inside = atom.substr(open + 1, atom.size() - open - 2);
        if (inside.empty() || !std::all_of(inside.begin(), inside.end(), ::isdigit))
            return std::nullopt;
        return UNARY{atom.substr(0, open), std::stoi(inside)};
    };
    std::vector<std::optional<UNARY>> element(n);
    for (unsigned a = 0; a < n; ++a)
        element[a] = unary(p.names[a]);
    std::vector<UNARY> factElements;
    for (const std::string &f : p.facts)
        if (auto u = unary(f)) factElements.push_back(*u);
    // Each aggregate with the atoms of its set and the values of the facts among them.
    struct RANGE {
        AGGREGATE_TEXT g;
        std::vector<std::pair<unsigned, int>> atoms;
        std::vector<int> facts;
    };
    auto condition = [&](const std::vector<AGGREGATE_TEXT> &aggregates) {
        std::function<bool(uint32_t)> test;
        if (aggregates.empty()) return test;
        std::vector<RANGE> ranges;
        for (const AGGREGATE_TEXT &g : aggregates) {
            RANGE &r = ranges.emplace_back(RANGE{g, {}, {}});
            for (const UNARY &u : factElements)
                if (u.predicate == g.predicate) r.facts.push_back(u.value);
            for (unsigned a = 0; a < n; ++a)
                if (element[a] && element[a]->predicate == g.predicate)
                    r.atoms.emplace_back(a, element[a]->value);
        }
        test = [ranges = std::move(ranges)](uint32_t x) {
            std::vector<int> values;
            return std::all_of(ranges.begin(), ranges.end(), [&](const RANGE &r) {
                values = r.facts;
                for (auto [a, v] : r.atoms)
                    if (x >> a & 1) values.push_back(v);
                return r.g.holds(values);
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
    o.weak = !p.weak.empty() || p.levels > 0;
    unsigned levels = p.levels;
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

inline std::string modelText(const PROGRAM &p, uint32_t m) {
    std::vector<std::string> atoms = p.facts;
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

inline std::vector<BLOCK> blocks(const std::string &out, std::vector<std::string> &unexpected) {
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

inline std::vector<std::string> splitAt(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// A bound for "-costbound=" that some but usually not all answer sets meet: the cost of the
// answer set in the middle of the enumeration, each level rounded up to whole units.
inline std::string costBoundOf(const ORACLE &o) {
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
inline std::vector<std::string> withinBound(const PROGRAM &p, const ORACLE &o) {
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
inline const char *modeOption(MODE mode) {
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
inline const char *const ANSWER_PRESERVING[] = {
    "", "-OH-", "-OR-", "-ORb-", "--noGUS", "--pospts", "--nocomplpt", "-OMm=0", "-OMm=9", "-OGp-"};
inline constexpr unsigned ANSWER_PRESERVING_COUNT = std::size(ANSWER_PRESERVING);

// One run of a program: the mode and one of the options above.
struct RUN {
    MODE mode;
    const char *option = "";

    std::string name() const {
        std::string s = mode == MODE::ALL ? "all answer sets" : modeOption(mode);
        if (mode == MODE::BRAVE_TUPLES || mode == MODE::CAUTIOUS_TUPLES) s += " of a tuple query";
        if (*option) s += std::string(" ") + option;
        return s;
    }
};

inline std::string join(const std::vector<std::string> &lines) {
    std::string out;
    for (const auto &l : lines)
        out += "  " + l + "\n";
    return out;
}

// The atom a query asks about: the first one of the program's first rule, stable under
// shrinking as long as that rule stays.
inline unsigned queryAtom(const PROGRAM &p) {
    for (const RULE_TEXT &r : p.rules)
        if (!r.head.empty()) return r.head[0];
    return 0;
}

// The atoms of one brace list "True: {a, b}" or "{a}" with the label removed.
inline std::set<std::string> braceAtoms(const std::string &line, const std::string &label) {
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

inline FAULT checkAnswers(const PROGRAM &p, RUN run, const ORACLE &o, const PROCESS_RESULT &r,
                          const TEMP_FOLDER &folder);

inline FAULT check(const PROGRAM &p, RUN run, const TEMP_FOLDER &folder) {
    ORACLE o = solve(p);
    std::string text = p.text();
    std::vector<std::string> args{"-silent"};
    if (*run.option) args.push_back(run.option);
    if (run.mode == MODE::BRAVE || run.mode == MODE::CAUTIOUS)
        text += p.names[queryAtom(p)] + "?\n";
    if (run.mode == MODE::BRAVE_TUPLES || run.mode == MODE::CAUTIOUS_TUPLES)
        text += p.tuples + "(X)?\n";
    if (run.mode != MODE::ALL)
        args.push_back(modeOption(run.mode) +
                       (run.mode == MODE::COSTBOUND ? costBoundOf(o) : std::string()));
    args.push_back(folder.write("p.kex", text).string());
    return checkAnswers(p, run, o, runKexLimited(args), folder);
}

inline FAULT checkAnswers(const PROGRAM &p, RUN run, const ORACLE &o, const PROCESS_RESULT &r,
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
                if (p.tupleOf(p.names[a]).empty()) continue;
                size_t in = std::count_if(o.answerSets.begin(), o.answerSets.end(),
                                          [a](uint32_t m) { return m >> a & 1; });
                if (mode == MODE::BRAVE_TUPLES ? in > 0 : in == o.answerSets.size())
                    want.push_back(p.tupleOf(p.names[a]));
            }
            for (const std::string &f : p.facts)
                if (!p.tupleOf(f).empty()) want.push_back(p.tupleOf(f));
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
            std::set<std::string> atoms(p.facts.begin(), p.facts.end());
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

inline const std::vector<MODE> EVERY_MODE{MODE::ALL,      MODE::FIRST, MODE::TWO, MODE::BRAVE,
                                          MODE::CAUTIOUS, MODE::DET,   MODE::WF};
inline const std::vector<MODE> WEAK_MODES{MODE::ALL,       MODE::FIRST, MODE::TWO, MODE::TRACE,
                                          MODE::COSTBOUND, MODE::DET,   MODE::WF};

} // namespace kex::test::oracle
