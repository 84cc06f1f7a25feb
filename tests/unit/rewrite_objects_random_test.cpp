// Random programs with objects, solved by kex as written and as the flat program a user would
// write without objects, built here independently of the object rewriting: every atom of a
// predicate with a strong-negation twin carries its object as a first argument (the object's
// name in facts and heads, one variable shared by a body's positive literals, one variable of
// its own for each literal of a query and of an aggregate's conjunction), "not p(t)" reads no
// object, an ancestor's fact or rule head that a descendant contradicts word for word is
// blocked where some descendant derives the contradiction (a fact as the rule whose body always
// holds). An object may have several parents, in any order, and reach an ancestor along several
// lines; children often contradict what an ancestor holds, facts as well as rules, and do so by
// facts and by ground rules whose bodies may or may not hold; siblings often hold the same atom.
// The two must print the same answer sets (the object argument left out), the same brave and
// cautious verdicts for a ground query over atoms of two objects, and the same tuples for a
// query with variables over two objects. Aggregates over object predicates occur in the
// default object, inside objects and in constraints; the object program runs under the
// default options and then under one of the rewriting and search options. Seeded and
// deterministic.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/random.h"
#include "support/sample.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// The predicates with a twin, "p" and "q" with "-p" and "-q"; all atoms are unary.
const char *const OBJECT_PREDICATES[] = {"p", "-p", "q", "-q"};

std::string twin(const std::string &pred) {
    return pred[0] == '-' ? pred.substr(1) : "-" + pred;
}
// The flat program's own predicates begin with "zz"; "-p" is written "mp" inside their names.
std::string tag(const std::string &pred) {
    return pred[0] == '-' ? "m" + pred.substr(1) : pred;
}

struct LIT {
    enum KIND { BASE, OBJECT, COMPARISON, AGGREGATE } kind;
    bool naf = false;
    std::string pred, arg;    // BASE, OBJECT: pred(arg); COMPARISON: the text in pred
    std::vector<LIT> inner{}; // AGGREGATE: the conjunction over Y, with its head in pred
};

struct ATOM_TEXT {
    std::string pred, arg; // an object predicate, "X" or a constant
    bool operator==(const ATOM_TEXT &) const = default;
};

struct RULE_TEXT {
    bool isObjectHead = true;
    ATOM_TEXT head{};          // isObjectHead: an object predicate
    std::string plainHead{};   // otherwise
    std::vector<LIT> body{};   // empty: a fact
    bool isConstraint = false; // no head at all
};

struct OBJECT_TEXT {
    std::string name;
    std::vector<size_t> parents; // indices into the objects, in the order written
    std::vector<RULE_TEXT> rules;
};

struct QUERY_TEXT {
    std::vector<LIT> literals; // OBJECT literals over constants, or X and Y
    bool ground;
};

struct PROGRAM_TEXT {
    std::string factsOnly;      // an object predicate that only facts define, or ""
    std::vector<int> s;         // the values of s
    bool choice;                // t(X) v u(X) :- s(X).  else t holds for the first value
    std::vector<RULE_TEXT> top; // the default object's facts, rules and constraints
    std::vector<OBJECT_TEXT> objects;
    QUERY_TEXT ground, open;
};

// Whether each object is a proper ancestor of the object o.
std::vector<bool> ancestorsOf(const std::vector<OBJECT_TEXT> &objects, size_t o) {
    std::vector<bool> above(objects.size(), false);
    std::vector<size_t> stack = objects[o].parents;
    while (!stack.empty()) {
        size_t a = stack.back();
        stack.pop_back();
        if (above[a]) continue;
        above[a] = true;
        stack.insert(stack.end(), objects[a].parents.begin(), objects[a].parents.end());
    }
    return above;
}

// ---------------------------------------------------------------------------------------------
// Generation

class GENERATOR {
public:
    explicit GENERATOR(uint64_t seed) : random(seed) {}

    PROGRAM_TEXT program() {
        PROGRAM_TEXT p;
        // A predicate of facts alone turns rule-defined when one of its facts is guarded.
        factsOnly = random.chance(70) ? objectPredicate() : "";
        p.factsOnly = factsOnly;
        for (int v = 1; v <= 4; ++v)
            if (v <= 2 || random.chance(60)) p.s.push_back(v);
        p.choice = random.chance(60);
        unsigned count = 3 + random.below(3);
        for (unsigned i = 0; i < count; ++i) {
            OBJECT_TEXT o{std::string("o") + char('a' + i), parents(i), {}};
            p.objects.push_back(std::move(o));
            std::vector<bool> above = ancestorsOf(p.objects, i);
            std::vector<bool> earlier(i + 1, true);
            earlier[i] = false;
            for (unsigned k = 2 + random.below(2); k > 0; --k) {
                // A contradiction of what an ancestor holds, or an atom that an earlier object
                // holds as well, word for word; else a new one.
                unsigned shape = random.below(100), kind = random.below(100);
                ATOM_TEXT h;
                RULE_TEXT r = kind < 35   ? fact()
                              : kind < 50 ? groundRule(fact().head)
                                          : objectRule();
                if (shape < 45 && heldBy(p.objects, above, h))
                    r = ruleFor({twin(h.pred), h.arg});
                else if (shape >= 45 && shape < 80 && heldBy(p.objects, earlier, h))
                    r = ruleFor(h);
                p.objects[i].rules.push_back(std::move(r));
            }
            if (random.chance(30)) p.objects[i].rules.push_back(aggregateRule());
        }
        // A fact of the default object, which is moved with the others when its predicate
        // turns rule-defined; a predicate of no fact and no rule would end a query early.
        if (!factsOnly.empty()) p.top.push_back(RULE_TEXT{true, {factsOnly, value()}});
        for (unsigned k = random.below(3); k > 0; --k) {
            unsigned kind = random.below(100);
            p.top.push_back(kind < 20 ? objectRule() : kind < 50 ? fact() : aggregateRule());
        }
        if (random.chance(30)) {
            RULE_TEXT c;
            c.isConstraint = true;
            if (random.chance(50)) {
                c.body = {object("X", false), object("X", random.chance(30))};
            } else {
                c.body = {aggregate()};
            }
            p.top.push_back(c);
        }
        p.ground = query(true);
        p.open = query(false);
        return p;
    }

private:
    std::string objectPredicate() { return OBJECT_PREDICATES[random.below(4)]; }
    // The head of a rule with a body: not the predicate of facts alone.
    std::string rulePredicate() {
        std::string pred = objectPredicate();
        while (pred == factsOnly)
            pred = objectPredicate();
        return pred;
    }

    // The parents of the i-th object: none, one or several of the earlier objects, in any
    // order; several more often than not where there are two to choose from.
    std::vector<size_t> parents(unsigned i) {
        std::vector<size_t> all(i);
        std::iota(all.begin(), all.end(), size_t{0});
        for (size_t k = all.size(); k > 1; --k)
            std::swap(all[k - 1], all[random.below(static_cast<unsigned>(k))]);
        unsigned n = i == 0 ? 0 : random.below(std::min(i, 3u) + 1);
        if (i >= 2 && random.chance(60)) n = std::max(n, 2u);
        all.resize(n);
        return all;
    }

    // A head atom or fact of one of the chosen objects, drawn at random; false if they have
    // none.
    bool heldBy(const std::vector<OBJECT_TEXT> &objects, const std::vector<bool> &chosen,
                ATOM_TEXT &head) {
        std::vector<ATOM_TEXT> held;
        for (size_t o = 0; o < chosen.size(); ++o)
            if (chosen[o])
                for (const RULE_TEXT &r : objects[o].rules)
                    if (r.isObjectHead) held.push_back(r.head);
        if (held.empty()) return false;
        head = held[random.below(static_cast<unsigned>(held.size()))];
        return true;
    }

    // A rule with the given head: over X, or for a ground head a fact or a rule whose body may
    // or may not hold.
    RULE_TEXT ruleFor(const ATOM_TEXT &head) {
        if (head.arg != "X") return random.chance(50) ? RULE_TEXT{true, head} : groundRule(head);
        RULE_TEXT r = objectRule();
        if (head.pred != factsOnly) r.head = head;
        return r;
    }

    // head :- one or two ground literals: of s (some values are missing), of t (guessed when
    // there is a choice) or of an object predicate, either way.
    RULE_TEXT groundRule(const ATOM_TEXT &head) {
        RULE_TEXT r{true, head};
        if (head.pred == factsOnly) return r;
        for (unsigned k = 1 + random.below(2); k > 0; --k) {
            unsigned kind = random.below(3);
            if (kind == 0) r.body.push_back({LIT::BASE, random.chance(30), "s", value()});
            if (kind == 1) r.body.push_back({LIT::BASE, random.chance(30), "t", value()});
            if (kind == 2) r.body.push_back(object(value(), random.chance(40)));
        }
        return r;
    }
    std::string value() { return std::to_string(1 + random.below(4)); }
    LIT object(const std::string &arg, bool naf) {
        return {LIT::OBJECT, naf, objectPredicate(), arg};
    }

    RULE_TEXT fact() {
        RULE_TEXT r;
        bool own = !factsOnly.empty() && random.chance(35);
        r.head = {own ? factsOnly : objectPredicate(), value()};
        return r;
    }

    // pred(X) :- a binder of X, then maybe a comparison and an object literal either way.
    RULE_TEXT objectRule() {
        RULE_TEXT r;
        r.head = {rulePredicate(), "X"};
        unsigned binder = random.below(3);
        if (binder == 0) r.body.push_back({LIT::BASE, false, "s", "X"});
        if (binder == 1) r.body.push_back({LIT::BASE, false, "t", "X"});
        if (binder == 2) r.body.push_back(object("X", false));
        if (random.chance(30))
            r.body.push_back({LIT::COMPARISON, false,
                              std::string("X ") + (random.chance(50) ? "> " : "< ") + value(), ""});
        if (random.chance(50)) r.body.push_back(object("X", random.chance(60)));
        return r;
    }

    LIT aggregate() {
        static const char *const functions[] = {"#count", "#sum", "#max", "#min"};
        LIT a{LIT::AGGREGATE, random.chance(15), functions[random.below(4)], ""};
        a.inner.push_back(object("Y", false));
        if (random.chance(50)) {
            unsigned second = random.below(3);
            if (second == 0) a.inner.push_back({LIT::BASE, false, "s", "Y"});
            if (second == 1) a.inner.push_back(object("Y", false));
            if (second == 2) a.inner.push_back(object("Y", true));
        }
        const char *guards[] = {" >= ", " > ", " <= "};
        a.arg = guards[random.below(3)] + std::to_string(random.below(5));
        return a;
    }

    // agg<k> :- an aggregate.
    RULE_TEXT aggregateRule() {
        RULE_TEXT r;
        r.isObjectHead = false;
        r.plainHead = "agg" + std::to_string(aggregates++);
        r.body.push_back(aggregate());
        return r;
    }

    QUERY_TEXT query(bool ground) {
        QUERY_TEXT q;
        q.ground = ground;
        if (ground) {
            q.literals = {object(value(), random.chance(20)), object(value(), random.chance(20))};
        } else {
            q.literals.push_back(object("X", false));
            if (random.chance(60))
                q.literals.push_back(object("Y", false));
            else
                q.literals.push_back(object(random.chance(50) ? "X" : value(), true));
        }
        return q;
    }

    RANDOM random;
    unsigned aggregates = 0;
    std::string factsOnly;
};

// ---------------------------------------------------------------------------------------------
// The program with objects, and the flat program

std::string atomText(const std::string &pred, const std::string &args) {
    return pred + "(" + args + ")";
}

// A literal; objectArg is the flat program's object argument ("" in the object program).
std::string literalText(const LIT &l, bool flat, const std::string &objectArg,
                        unsigned &innerVariables) {
    std::string naf = l.naf ? "not " : "";
    switch (l.kind) {
    case LIT::BASE:
        return naf + atomText(l.pred, l.arg);
    case LIT::COMPARISON:
        return l.pred;
    case LIT::OBJECT:
        if (!flat) return naf + atomText(l.pred, l.arg);
        if (l.naf) return "not " + atomText("zzproj" + tag(l.pred), l.arg);
        return atomText(l.pred, objectArg + "," + l.arg);
    case LIT::AGGREGATE: {
        std::string text = naf + l.pred + "{Y : ";
        for (size_t i = 0; i < l.inner.size(); ++i) {
            std::string own = "A" + std::to_string(innerVariables++);
            text += (i ? ", " : "") + literalText(l.inner[i], flat, own, innerVariables);
        }
        return text + "}" + l.arg;
    }
    }
    return "";
}

std::string bodyText(const std::vector<LIT> &body, bool flat) {
    std::string text;
    unsigned innerVariables = 0;
    for (size_t i = 0; i < body.size(); ++i)
        text += (i ? ", " : "") + literalText(body[i], flat, "OB", innerVariables);
    return text;
}

std::string sharedPart(const PROGRAM_TEXT &p) {
    std::string text;
    for (int v : p.s)
        text += "s(" + std::to_string(v) + "). ";
    text += p.choice ? "t(X) v u(X) :- s(X).\n" : "t(" + std::to_string(p.s[0]) + ").\n";
    return text;
}

// Whether the atom of the object is contradicted word for word by a proper descendant (by a
// rule with a body, with byRule).
bool defeasible(const PROGRAM_TEXT &p, size_t o, const ATOM_TEXT &a, bool byRule = false) {
    for (size_t d = 0; d < p.objects.size(); ++d) {
        if (!ancestorsOf(p.objects, d)[o]) continue;
        for (const RULE_TEXT &r : p.objects[d].rules)
            if (r.isObjectHead && r.head == ATOM_TEXT{twin(a.pred), a.arg} &&
                (!byRule || !r.body.empty()))
                return true;
    }
    return false;
}

std::string ruleText(const RULE_TEXT &r, bool flat, const std::string &object, bool guarded) {
    std::string text;
    if (!r.isConstraint) {
        text = r.isObjectHead ? atomText(r.head.pred, (flat ? object + "," : "") + r.head.arg)
                              : r.plainHead;
    }
    std::string body = bodyText(r.body, flat);
    if (guarded)
        body += (body.empty() ? "not " : ", not ") +
                atomText("zzovr" + tag(r.head.pred), object + "," + r.head.arg);
    if (!body.empty()) text += (r.isConstraint ? ":- " : " :- ") + body;
    return text + ".\n";
}

// Makes the object predicate known before the objects are read: by a rule that never fires,
// or for the predicate of facts alone by a constraint, which leaves it to the facts.
std::string declaration(const PROGRAM_TEXT &p, const std::string &pred, const std::string &args) {
    if (pred == p.factsOnly) return ":- " + atomText(pred, args) + ", never(X).\n";
    return atomText(pred, args) + " :- never(X).\n";
}

std::string objectProgram(const PROGRAM_TEXT &p) {
    std::string text = sharedPart(p);
    for (const char *pred : OBJECT_PREDICATES)
        text += declaration(p, pred, "X");
    for (const RULE_TEXT &r : p.top)
        text += ruleText(r, false, "", false);
    for (const OBJECT_TEXT &o : p.objects) {
        text += o.name;
        for (size_t k = 0; k < o.parents.size(); ++k)
            text += (k ? ", " : " : ") + p.objects[o.parents[k]].name;
        text += " {\n";
        for (const RULE_TEXT &r : o.rules)
            text += "    " + ruleText(r, false, "", false);
        text += "}\n";
    }
    return text;
}

std::string flatProgram(const PROGRAM_TEXT &p) {
    std::string text = sharedPart(p);
    for (const char *pred : OBJECT_PREDICATES) {
        text += declaration(p, pred, "odef,X");
        text += atomText("zzproj" + tag(pred), "X") + " :- " + atomText(pred, "O,X") + ".\n";
    }
    for (const RULE_TEXT &r : p.top)
        text += ruleText(r, true, "odef", false);
    for (size_t o = 0; o < p.objects.size(); ++o) {
        const std::string &name = p.objects[o].name;
        std::vector<bool> above = ancestorsOf(p.objects, o);
        for (size_t a = 0; a < above.size(); ++a)
            if (above[a]) text += "zzprec(" + name + "," + p.objects[a].name + ").\n";
        for (const char *pred : OBJECT_PREDICATES)
            text += atomText("zzovr" + tag(pred), name + ",X") + " :- " +
                    atomText(twin(pred), "D,X") + ", zzprec(D," + name + ").\n";
        for (const RULE_TEXT &r : p.objects[o].rules) {
            text += ruleText(r, true, name, r.isObjectHead && defeasible(p, o, r.head));
        }
    }
    return text;
}

std::string queryText(const QUERY_TEXT &q) {
    std::string text;
    for (size_t i = 0; i < q.literals.size(); ++i)
        text += (i ? ", " : "") + std::string(q.literals[i].naf ? "not " : "") +
                atomText(q.literals[i].pred, q.literals[i].arg);
    return text + "?\n";
}

// The flat query: a rule for zzans over the query's variables, with an object variable per
// literal, and the query on zzans. A query with variables keeps its ground literals too, read
// over every object, as brave reasoning turns them into constraints of their own.
std::string flatQueryText(const QUERY_TEXT &q) {
    std::string head = "zzans", extra;
    if (!q.ground) {
        bool y = std::any_of(q.literals.begin(), q.literals.end(),
                             [](const LIT &l) { return l.arg == "Y"; });
        head += y ? "(X,Y)" : "(X)";
        for (const LIT &l : q.literals)
            if (l.arg != "X" && l.arg != "Y")
                extra += std::string(", ") + (l.naf ? "not " : "") +
                         atomText("zzproj" + tag(l.pred), l.arg);
    }
    std::string body;
    unsigned innerVariables = 0;
    for (size_t i = 0; i < q.literals.size(); ++i)
        body += (i ? ", " : "") +
                literalText(q.literals[i], true, "Q" + std::to_string(i), innerVariables);
    return head + " :- " + body + ".\n" + head + extra + "?\n";
}

// ---------------------------------------------------------------------------------------------
// Runs

// What a run printed, brought to a common form: models with the object argument and the flat
// program's own atoms left out, verdicts without their query, tuples sorted; then its status
// and its standard error, which no notice of the object program may fill.
std::vector<std::string> normalized(const PROCESS_RESULT &r, bool flat) {
    std::vector<std::string> lines;
    for (const std::string &line : splitLines(r.out)) {
        if (!line.empty() && line.front() == '{') {
            std::vector<std::string> kept;
            for (std::string atom : modelAtoms(line)) {
                if (atom.starts_with("zz")) continue;
                size_t open = atom.find('(');
                std::string pred = atom.substr(0, open);
                if (flat && open != std::string::npos &&
                    std::find(std::begin(OBJECT_PREDICATES), std::end(OBJECT_PREDICATES), pred) !=
                        std::end(OBJECT_PREDICATES))
                    atom = pred + "(" + atom.substr(atom.find(',', open) + 1);
                kept.push_back(atom);
            }
            std::sort(kept.begin(), kept.end());
            std::string model = "{";
            for (size_t i = 0; i < kept.size(); ++i)
                model += (i ? ", " : "") + kept[i];
            lines.push_back(model + "}");
        } else if (size_t is = line.find(" is "); is != std::string::npos) {
            lines.push_back(line.substr(is));
        } else {
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    lines.push_back("status " + std::to_string(r.status));
    lines.push_back("stderr " + r.err);
    return lines;
}

constexpr unsigned SHARDS = 4;
// Options that must not change the answers, one per round after the default options.
const char *const VARIANTS[] = {"-ORp-", "-OS", "-OR-", "-ORb-", "-ORdr-", "-OH-", "--noGUS"};
constexpr size_t VARIANT_COUNT = std::size(VARIANTS);

// What a program blocks: rules or facts of two objects (the shape where the order of a parent
// list once mattered), a fact, a fact that a descendant contradicts through a rule whose body
// may or may not hold, and a fact of the predicate that only facts define.
struct BLOCKED {
    unsigned twoObjects = 0, fact = 0, factByRule = 0, factsOnly = 0;
    void add(const PROGRAM_TEXT &p) {
        unsigned objects = 0;
        bool f = false, byRule = false, only = false;
        for (size_t o = 0; o < p.objects.size(); ++o) {
            bool here = false;
            for (const RULE_TEXT &r : p.objects[o].rules) {
                if (!r.isObjectHead || !defeasible(p, o, r.head)) continue;
                here = true;
                f = f || r.body.empty();
                byRule = byRule || (r.body.empty() && defeasible(p, o, r.head, true));
                only = only || r.head.pred == p.factsOnly;
            }
            objects += here;
        }
        twoObjects += objects >= 2;
        fact += f;
        factByRule += byRule;
        factsOnly += only;
    }
};

class ObjectsAgainstTheFlatProgram : public ::testing::TestWithParam<unsigned> {};

TEST_P(ObjectsAgainstTheFlatProgram, SameAnswersAndQueryAnswers) {
    TEMP_FOLDER folder("objects-random-" + std::to_string(GetParam()));
    const unsigned rounds = scaledRounds(40);
    unsigned roundsWithModels = 0;
    BLOCKED blocked;
    for (unsigned round = 0; round < rounds; ++round) {
        const uint64_t seed = shiftedSeed(1000 * GetParam() + round);
        GENERATOR generator(seed);
        PROGRAM_TEXT p = generator.program();
        // A program without answer sets compares little: up to two more draws look for one with
        // some, so that most rounds have answers to compare however few rounds run.
        for (int draw = 0; draw < 2; ++draw) {
            PROCESS_RESULT r =
                runKex({"-silent", folder.write("flat.kex", flatProgram(p)).string()});
            if (!answerOf(r.out).empty()) break;
            p = generator.program();
        }
        blocked.add(p);
        const std::string objects = objectProgram(p), flat = flatProgram(p);
        fs::path objectFile = folder.write("objects.kex", objects);
        fs::path flatFile = folder.write("flat.kex", flat);
        const std::string variant = VARIANTS[seed % VARIANT_COUNT];
        auto run = [&](const std::vector<std::string> &args) {
            std::vector<std::string> all{"-silent"};
            all.insert(all.end(), args.begin(), args.end());
            return runKex(all);
        };
        // The flat program under the default options against the object program under the
        // default options and then under the round's variant.
        auto compare = [&](const char *mode, const QUERY_TEXT *q) {
            std::vector<std::string> objectArgs, flatArgs;
            if (mode) objectArgs = flatArgs = {mode};
            objectArgs.push_back(objectFile.string());
            flatArgs.push_back(flatFile.string());
            std::string queries;
            if (q) {
                objectArgs.push_back(folder.write("query.kex", queryText(*q)).string());
                flatArgs.push_back(folder.write("flatquery.kex", flatQueryText(*q)).string());
                queries = queryText(*q) + flatQueryText(*q);
            }
            PROCESS_RESULT expected = run(flatArgs);
            const std::vector<std::string> want = normalized(expected, true);
            PROCESS_RESULT first;
            for (const std::string &options : {std::string(), variant}) {
                std::vector<std::string> args = objectArgs;
                if (!options.empty()) args.insert(args.begin() + (mode ? 1 : 0), options);
                PROCESS_RESULT got = run(args);
                EXPECT_EQ(normalized(got, false), want)
                    << "seed " << seed << " " << (mode ? mode : "") << " " << options << "\n"
                    << objects << "flat:\n"
                    << flat << queries << got.err << expected.err;
                if (options.empty()) first = got;
            }
            return first;
        };
        PROCESS_RESULT plain = compare(nullptr, nullptr);
        roundsWithModels += !answerOf(plain.out).empty();
        compare("-brave", &p.ground);
        compare("-cautious", &p.ground);
        compare("-brave", &p.open);
        compare("-cautious", &p.open);
        if (HasFailure()) break;
    }
    // Most programs have answer sets to compare, some block atoms in two objects, and some
    // block a fact, also through a rule.
    EXPECT_GT(2 * roundsWithModels, rounds);
    EXPECT_GT(blocked.twoObjects, 0u);
    EXPECT_GT(blocked.fact, 0u);
    EXPECT_GT(blocked.factByRule, 0u);
    EXPECT_GT(blocked.factsOnly, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shards, ObjectsAgainstTheFlatProgram, ::testing::Range(0u, SHARDS));

} // namespace
