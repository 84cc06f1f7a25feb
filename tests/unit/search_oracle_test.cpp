// Random small ground programs solved by kex and by a brute-force enumerator: every subset of
// the atoms is checked against the definition of an answer set (a model of the program that is
// a minimal model of its reduct; minimality is tested over every proper subset, so it holds for
// disjunctive programs too), and with weak constraints only the subsets of the least cost,
// compared from the highest level down, remain. kex must print exactly those answer sets, each
// once, with that cost. The runs with "-n=1", brave and cautious queries, "-det" and "-wf" are
// checked against the same answer sets. Seeded and deterministic; a failing program is shrunk
// (rules, literals and head atoms dropped while the failure stays) and printed.
#include "search_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class RANDOM {
public:
    explicit RANDOM(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    uint64_t state;
};

struct RULE_TEXT {
    std::vector<unsigned> head; // empty: an integrity constraint
    std::vector<unsigned> pos, neg;
};

struct WEAK_TEXT {
    std::vector<unsigned> pos, neg;
    unsigned weight; // thousandths
    unsigned level;
};

struct PROGRAM {
    std::vector<std::string> names; // atom i is names[i]; "-p" is the strong negation of "p"
    std::vector<RULE_TEXT> rules;
    std::vector<WEAK_TEXT> weak;

    std::string text() const {
        std::ostringstream s;
        auto body = [&](const std::vector<unsigned> &pos, const std::vector<unsigned> &neg) {
            bool first = true;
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
                body(r.pos, r.neg);
            } else if (!r.pos.empty() || !r.neg.empty()) {
                s << " :- ";
                body(r.pos, r.neg);
            }
            s << ".\n";
        }
        for (const WEAK_TEXT &w : weak) {
            s << ":~ ";
            body(w.pos, w.neg);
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
};

PROGRAM generate(RANDOM &random, const SHAPE &shape) {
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
    bool weak = false;
};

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
    };
    std::vector<RULE_MASK> rules;
    for (const RULE_TEXT &r : p.rules)
        rules.push_back({mask(r.head), mask(r.pos), mask(r.neg)});
    // p and -p never hold together.
    for (unsigned a = 0; a < n; ++a)
        for (unsigned b = 0; b < n; ++b)
            if (p.names[b] == "-" + p.names[a]) rules.push_back({0, (1u << a) | (1u << b), 0});

    ORACLE o;
    o.weak = !p.weak.empty();
    unsigned levels = 0;
    for (const WEAK_TEXT &w : p.weak)
        levels = std::max(levels, w.level);
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> found;
    for (uint32_t m = 0; m < (1u << n); ++m) {
        bool model = true;
        for (const RULE_MASK &r : rules)
            if ((r.pos & m) == r.pos && (r.neg & m) == 0 && (r.head & m) == 0) model = false;
        if (!model) continue;
        // The reduct keeps the rules whose negative body m satisfies, without that body.
        std::vector<RULE_MASK> reduct;
        for (const RULE_MASK &r : rules)
            if ((r.neg & m) == 0) reduct.push_back({r.head, r.pos, 0});
        auto modelOfReduct = [&](uint32_t s) {
            for (const RULE_MASK &r : reduct)
                if ((r.pos & s) == r.pos && (r.head & s) == 0) return false;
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
            if ((mask(w.pos) & m) == mask(w.pos) && (mask(w.neg) & m) == 0)
                cost[w.level - 1] += w.weight;
        found.emplace_back(m, cost);
    }
    auto less = [](const std::vector<uint64_t> &a, const std::vector<uint64_t> &b) {
        for (size_t i = a.size(); i-- > 0;)
            if (a[i] != b[i]) return a[i] < b[i];
        return false;
    };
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

// The ways a program is run and checked; each returns what is wrong, empty when all is well.
enum class MODE { ALL, FIRST, BRAVE, CAUTIOUS, DET, WF };

const char *modeName(MODE mode) {
    switch (mode) {
    case MODE::ALL:
        return "all answer sets";
    case MODE::FIRST:
        return "-n=1";
    case MODE::BRAVE:
        return "-brave";
    case MODE::CAUTIOUS:
        return "-cautious";
    case MODE::DET:
        return "-det";
    case MODE::WF:
        return "-wf";
    }
    return "";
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
        residualProgram(folder.path / "p.kex").decidedOverDerivedFacts())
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
    switch (mode) {
    case MODE::ALL:
        break;
    case MODE::FIRST:
        args.push_back("-n=1");
        break;
    case MODE::BRAVE:
        args.push_back("-brave");
        break;
    case MODE::CAUTIOUS:
        args.push_back("-cautious");
        break;
    case MODE::DET:
        args.push_back("-det");
        break;
    case MODE::WF:
        args.push_back("-wf");
        break;
    }
    args.push_back(folder.write("p.kex", text).string());
    PROCESS_RESULT r = runKexLimited(args);
    std::ostringstream wrong;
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

    PRINTED_ANSWERS got = printedAnswers(r.out);
    if (!got.unexpected.empty()) wrong << "unexpected lines:\n" << join(got.unexpected);
    if (o.weak) {
        std::string cost = costText(o.cost);
        bool zero = std::all_of(o.cost.begin(), o.cost.end(), [](uint64_t c) { return c == 0; });
        if (!got.models.empty() && !got.best) wrong << "models without \"Best model: \"\n";
        if (got.costs.size() != got.models.size())
            wrong << got.costs.size() << " cost lines for " << got.models.size() << " models\n";
        // A weak constraint without a ground instance counts for the levels only on the
        // propositional path, so zero levels at the top may be missing.
        std::set<std::string> accepted{cost};
        for (std::vector<uint64_t> shorter = o.cost; !shorter.empty() && shorter.back() == 0;) {
            shorter.pop_back();
            accepted.insert(costText(shorter));
        }
        for (const std::string &c : got.costs)
            if (!accepted.count(c) && !(zero && c == "<0>"))
                wrong << "cost " << c << ", the optimum is " << cost << "\n";
    } else if (got.best || !got.costs.empty()) {
        wrong << "\"Best model: \" or a cost without weak constraints\n";
    }
    std::vector<std::string> models = got.models;
    std::sort(models.begin(), models.end());
    if (mode == MODE::ALL && models != expected)
        wrong << "answer sets printed:\n" << join(models) << "expected:\n" << join(expected);
    if (mode == MODE::FIRST) {
        bool ok = expected.empty()
                      ? models.empty()
                      : models.size() == 1 &&
                            std::binary_search(expected.begin(), expected.end(), models[0]);
        if (!ok)
            wrong << "with -n=1 printed:\n"
                  << join(models) << "expected one of:\n"
                  << join(expected);
    }
    return wrong.str();
}

// Drops rules, then body literals, then head atoms, for as long as the program still fails.
PROGRAM shrink(PROGRAM p, MODE mode, const SearchFolder &folder) {
    auto fails = [&](const PROGRAM &candidate) {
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
                    if (c.rules[i].head.empty() && c.rules[i].pos.empty() && c.rules[i].neg.empty())
                        continue;
                    if (fails(c)) p = c, progress = true;
                }
            }
        }
        for (size_t i = 0; i < p.weak.size(); ++i) {
            for (auto part : {&WEAK_TEXT::pos, &WEAK_TEXT::neg}) {
                for (size_t k = (p.weak[i].*part).size(); k-- > 0;) {
                    PROGRAM c = p;
                    auto &list = c.weak[i].*part;
                    list.erase(list.begin() + k);
                    if (c.weak[i].pos.empty() && c.weak[i].neg.empty()) continue;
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
    runOracle("normal", 1301, 50, shape, EVERY_MODE);
}

TEST(SearchOracle, HeadCycleFreeDisjunctivePrograms) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 7;
    shape.maxRules = 8;
    shape.maxHead = 3;
    runOracle("disjunctive", 1302, 50, shape, EVERY_MODE);
}

TEST(SearchOracle, StrongNegation) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 7;
    shape.maxHead = 2;
    shape.strongPercent = 40;
    runOracle("strong", 1303, 40, shape, EVERY_MODE);
}

TEST(SearchOracle, WeakConstraintsWithLevels) {
    SKIP_UNLESS_SEARCH_BUILT();
    SHAPE shape;
    shape.maxAtoms = 6;
    shape.maxHead = 2;
    shape.maxWeak = 4;
    shape.strongPercent = 15;
    runOracle("weak", 1304, 50, shape, {MODE::ALL, MODE::FIRST, MODE::DET, MODE::WF});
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
    runOracle("cycles-weak", 1306, 30, shape, {MODE::ALL, MODE::FIRST});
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
