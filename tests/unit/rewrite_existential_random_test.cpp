// Random existential programs against the same programs with their nulls written as function
// terms and read as ordinary programs.
//
// Layered programs, with negation, aggregates and disjunctive heads, are weakly acyclic (a null
// reaches an existential rule's body only through the layer below), so the flat program is
// finite: once the levels reach the fixpoint (a level that builds no null of its own, where no
// instance is redundant any more) both have the same answer sets.
//
// Cyclic programs make a null of every null (everyone has a father, who is a person): their
// flat program bounds the depth of its function terms, and its answer is the one that no
// longer changes as the bound grows.
//
// Queries of both run under the default options, so that the level the run computes for
// itself is what is tried: their answers must be those of the flat program, unless the run
// warns that more levels may change them.
//
// Cyclic programs whose chains start from atoms that are not certain (a disjunction or an
// even loop through negation) have no true atom for a null to map onto: each level ends its
// chains by depth alone, and is the flat program whose nulls nest one deeper than the level.
#include "support/corpus_util.h"
#include "support/models.h"
#include "support/process.h"
#include "support/random.h"
#include "support/sample.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sys/resource.h>

using namespace kex::test;
namespace fs = std::filesystem;

namespace {

// A program written twice: with "#exists" and flat.
struct PROGRAMS {
    std::string existential, flat;
    unsigned layers = 0;
    bool positive = true; // no negation and no aggregate
    void both(const std::string &text) {
        existential += text;
        flat += text;
    }
};

struct GENERATOR {
    RANDOM random;
    unsigned skolem = 0; // the next Skolem functor, numbered as the reader numbers them

    explicit GENERATOR(uint64_t seed) : random(seed) {}

    const char *constant() { return random.chance(50) ? "a" : "b"; }

    // Layer k: u<k> holds the terms of layers up to k (u0 is e), n<k> and o<k> pair each term
    // of the layer below with a null of its own. Only the first layer chooses between n and o:
    // the answer sets multiply with every term a choice ranges over.
    void layer(PROGRAMS &out, unsigned k, bool negation, bool disjunction) {
        std::string below = k == 1 ? "e" : "u" + std::to_string(k - 1);
        std::string n = "n" + std::to_string(k), o = "o" + std::to_string(k),
                    u = "u" + std::to_string(k);
        std::string body = below + "(X)";
        if (negation && random.chance(40)) {
            body += ", not s" + std::to_string(1 + random.below(out.layers)) + "(X)";
            out.positive = false;
        }
        bool disjunctive = disjunction && k == 1 && random.chance(70);
        out.existential += "#exists{F} " + n + "(X,F)";
        out.flat += n + "(X,sk" + std::to_string(skolem++) + "(X))";
        if (disjunctive) {
            out.existential += " v " + o + "(X,F)";
            out.flat += " v " + o + "(X,sk" + std::to_string(skolem++) + "(X))";
        }
        out.both(" :- " + body + ".\n");
        out.both(u + "(X) :- " + below + "(X).\n");
        out.both(u + "(F) :- " + n + "(X,F).\n");
        // m<k> tells the terms the layer has built on: a negated m<k> over a null of the layer
        // below holds until that layer's level is reached.
        out.both("m" + std::to_string(k) + "(X) :- " + n + "(X,F).\n");
        if (disjunctive) out.both(u + "(F) :- " + o + "(X,F).\n");
    }

    // A literal over a random predicate of the program, its variables drawn from vars; with
    // backbone, over a predicate that the layers define.
    std::string literal(const PROGRAMS &out, const std::vector<std::string> &vars,
                        bool backbone = false) {
        auto var = [&] { return vars[random.below(static_cast<unsigned>(vars.size()))]; };
        unsigned k = 1 + random.below(out.layers);
        static const unsigned BACKBONE[] = {0, 1, 2, 3, 5};
        switch (backbone ? BACKBONE[random.below(5)] : random.below(7)) {
        case 0:
            return "e(" + var() + ")";
        case 1:
            return "g(" + var() + "," + var() + ")";
        case 2:
            return "u" + std::to_string(k) + "(" + var() + ")";
        case 3:
            return "n" + std::to_string(k) + "(" + var() + "," + var() + ")";
        case 4:
            return "s" + std::to_string(k) + "(" + var() + ")";
        case 5:
            return "m" + std::to_string(k) + "(" + var() + ")";
        default:
            return "t" + std::to_string(k) + "(" + var() + "," + var() + ")";
        }
    }

    // A rule for s<k> or t<k>, which no existential body reads positively: its first literal
    // binds X and Y, the others test them. Stratified negation reads only the layers' own
    // predicates, so that it closes no cycle.
    void extraRule(PROGRAMS &out, bool negation, bool stratified, bool disjunction,
                   bool aggregates) {
        unsigned layer = 1 + random.below(out.layers);
        std::string k = std::to_string(layer);
        std::string first;
        unsigned firstKind = random.below(3);
        switch (firstKind) {
        case 0:
            first = "n" + k + "(X,Y)";
            break;
        case 1:
            first = "t" + k + "(Y,X)";
            break;
        default:
            first = "g(X,Y)";
        }
        std::string body = first;
        // Has the null Y a successor yet: not until the next layer's level.
        if (negation && firstKind == 0 && layer < out.layers && random.chance(60)) {
            body += ", not m" + std::to_string(layer + 1) + "(Y)";
            out.positive = false;
        }
        for (unsigned i = random.below(3); i > 0; --i) {
            bool negative = negation && random.chance(50);
            body += std::string(", ") + (negative ? "not " : "") +
                    literal(out, {"X", "Y"}, negative && stratified);
            out.positive &= !negative;
        }
        if (aggregates && random.chance(25)) {
            std::string m = std::to_string(1 + random.below(out.layers));
            body +=
                random.chance(50)
                    ? ", #count{Z : u" + m + "(Z)} > " + std::to_string(2 + random.below(4))
                    : ", #count{Z,W : n" + m + "(Z,W)} <= " + std::to_string(1 + random.below(4));
            out.positive = false;
        }
        std::string head = random.chance(50) ? "s" + k + "(X)" : "t" + k + "(X,Y)";
        if (disjunction && firstKind == 2 && random.chance(50))
            head += " v s" + std::to_string(1 + random.below(out.layers)) + "(Y)";
        out.both(head + " :- " + body + ".\n");
    }

    PROGRAMS program(bool negation, bool stratified, bool disjunction, bool aggregates) {
        skolem = 0;
        PROGRAMS out;
        // Negation over nulls needs a layer above them to be refuted.
        out.layers = stratified ? 2 + random.below(2) : 1 + random.below(disjunction ? 2 : 3);
        out.both("e(a).\n");
        if (random.chance(60)) out.both("e(b).\n");
        for (unsigned i = random.below(4); i > 0; --i)
            out.both(std::string("g(") + constant() + "," + constant() + ").\n");
        for (unsigned k = 1; k <= out.layers; ++k)
            layer(out, k, negation && !stratified, disjunction);
        for (unsigned i = 1 + random.below(4); i > 0; --i)
            extraRule(out, negation, stratified, disjunction, aggregates);
        // Every predicate that a literal may name is defined, so that arities are fixed.
        for (unsigned k = 1; k <= out.layers; ++k) {
            std::string s = std::to_string(k);
            out.both("s" + s + "(X) :- t" + s + "(X,X), e(X).\nt" + s + "(X,X) :- g(X,X).\n");
        }
        return out;
    }

    // A query over the layers' nulls, written with "#exists" and as a rule of the flat program;
    // its answer is X.
    std::pair<std::string, std::string> query(const PROGRAMS &p) {
        unsigned layer = 1 + random.below(p.layers);
        std::string k = std::to_string(layer), next = std::to_string(layer + 1);
        std::string body;
        std::string exists = "F";
        switch (random.below(10)) {
        case 0:
            body = "n" + k + "(X,F), u" + k + "(F)";
            break;
        case 1:
            body = "n" + k + "(X,F), s" + k + "(F)";
            break;
        case 2:
            body = "n" + k + "(X,F), t" + k + "(F,Y), t" + k + "(Y,X)";
            exists = "F,Y";
            break;
        case 3:
            body = "s" + k + "(X), n" + k + "(X,F)";
            break;
        case 4:
            body = p.layers >= 2 ? "n1(X,F), n2(F,G)" : "n1(X,F), m1(F)";
            exists = "F,G";
            break;
        case 5:
            body = "n" + k + "(X,F), not m" + next + "(F)";
            if (layer == p.layers) body = "n" + k + "(X,F), not s" + k + "(F)";
            break;
        case 6:
            body = "t" + k + "(X,Y), not s" + k + "(X), n" + k + "(Y,F)";
            exists = "F,Y";
            break;
        case 7:
            // One literal over a predicate that joins nulls in its rules.
            body = random.chance(50) ? "s" + k + "(X)" : "m" + k + "(X), s" + k + "(X)";
            exists.clear();
            break;
        case 8:
            // A chain down the layers ending in a derived literal, in either argument order.
            body = p.layers >= 2
                       ? "n1(X,F), n2(F,G), " + std::string(random.chance(50) ? "s2(G)" : "t2(G,G)")
                       : "n1(X,F), t1(F,G), s1(G)";
            exists = "F,G";
            break;
        default:
            body = "n" + k + "(X,F), not t" + k + "(F,X)";
        }
        std::string written = exists.empty() ? body : "#exists{" + exists + "} " + body;
        return {written + "?\n", "qq(X) :- " + body + ".\nqq(X)?\n"};
    }
};

// Cyclic programs: e holds the persons, n1 gives each person a null who is a person again, n2
// (when drawn) gives each person a null that stays a leaf. The flat program takes the depth of
// its function terms as a parameter.
struct CYCLIC_PROGRAM {
    std::string existential, rules;            // rules: the flat program's part without the nulls
    std::vector<std::string> existentialRules; // "name|body": the flat program writes them
    std::vector<std::string> unary, binary;    // derived predicates a literal may name
    bool leaf = false;
    bool branching = false; // every null is a person in some answer sets only

    std::string flat(unsigned depth) const {
        std::string out = rules + "dep(a,0).\ndep(b,0).\n";
        for (size_t i = 0; i < existentialRules.size(); ++i) {
            const std::string &r = existentialRules[i];
            std::string name = r.substr(0, r.find('|')), body = r.substr(r.find('|') + 1);
            std::string null = "sk" + std::to_string(i) + "(X)";
            out += name + "(X," + null + ") :- " + body + ", dep(X,N), N < " +
                   std::to_string(depth) + ".\n";
            out += "dep(" + null + ",M) :- " + name + "(X," + null + "), dep(X,N), M = N + 1.\n";
        }
        return out;
    }
};

struct CYCLIC_GENERATOR {
    RANDOM random;
    // The persons are not certain, and neither is any atom that a null can reach: every
    // derived rule reads a person, a null or a derived atom positively.
    bool uncertain = false;
    explicit CYCLIC_GENERATOR(uint64_t seed) : random(seed) {}

    std::string pick(const std::vector<std::string> &names) {
        return names[random.below(static_cast<unsigned>(names.size()))];
    }
    std::string null(const CYCLIC_PROGRAM &p) { return p.leaf && random.chance(30) ? "n2" : "n1"; }

    void both(CYCLIC_PROGRAM &p, const std::string &text) {
        p.existential += text;
        p.rules += text;
    }

    // A person that is one only in some answer sets: a disjunction, or an even loop through
    // negation.
    void uncertainPerson(CYCLIC_PROGRAM &p, const std::string &x) {
        std::string e = "e(" + x + ")", other = "w" + x;
        if (random.chance(50))
            both(p, e + " v " + other + ".\n");
        else
            both(p, e + " :- not " + other + ".\n" + other + " :- not " + e + ".\n");
    }

    CYCLIC_PROGRAM program() {
        CYCLIC_PROGRAM p;
        if (uncertain) {
            uncertainPerson(p, "a");
            if (random.chance(50)) uncertainPerson(p, "b");
        } else {
            both(p, "e(a).\n");
            if (random.chance(50)) both(p, "e(b).\n");
        }
        both(p, "g(a,a).\n");
        if (random.chance(50)) both(p, "g(a,b).\n");
        p.existential += "#exists{F} n1(X,F) :- e(X).\n";
        p.existentialRules.push_back("n1|e(X)");
        if (uncertain && random.chance(25)) {
            // A choice at every null: the answer sets double with every level.
            p.branching = true;
            both(p, "e(F) v o(F) :- n1(X,F).\n");
        } else {
            both(p, "e(F) :- n1(X,F).\n");
        }
        if (random.chance(50)) {
            p.leaf = true;
            std::string body = random.chance(50) ? "e(X)" : "n1(Y,X)";
            p.existential += "#exists{F} n2(X,F) :- " + body + ".\n";
            p.existentialRules.push_back("n2|" + body);
        }
        // h never holds: a literal over it meets an empty set.
        both(p, "h(X) :- g(X,X), X != X.\n");
        p.unary = {"e", "h"};
        p.binary = {"n1"};
        // A rule over the facts of g alone would make certain atoms.
        if (!uncertain) p.binary.push_back("g");
        if (p.leaf) p.binary.push_back("n2");
        for (unsigned i = random.below(4) + 2, k = 0; k < i; ++k)
            derivedRule(p, k);
        return p;
    }

    // A rule for d<k>(X) or t<k>(X,Y), reading only what earlier rules define, so that every
    // cycle through negation passes through the nulls' depth.
    void derivedRule(CYCLIC_PROGRAM &p, unsigned k) {
        std::string d = "d" + std::to_string(k), t = "t" + std::to_string(k);
        switch (random.below(9)) {
        case 0: {
            // Joins further down: d(X) holds when a chain of nulls below X goes on.
            unsigned length = 2 + random.below(2);
            std::string body, from = "X";
            for (unsigned i = 1; i <= length; ++i) {
                std::string to = "Y" + std::to_string(i);
                body += (i > 1 ? ", " : "") + null(p) + "(" + from + "," + to + ")";
                from = to;
            }
            if (random.chance(50)) body += ", " + pick(p.unary) + "(" + from + ")";
            both(p, d + "(X) :- " + body + ".\n");
            p.unary.push_back(d);
            break;
        }
        case 1:
        case 2:
            // A negation over what later levels extend.
            both(p, d + "(X) :- " + null(p) + "(X,F), not " + pick(p.unary) + "(F).\n");
            p.unary.push_back(d);
            break;
        case 3:
            // The mirror of the head in its own body, negated; or positive, with the order of the
            // arguments turned.
            // Over a relation of the nulls, which is never symmetric: over a symmetric one every
            // person would double the flat program's answer sets.
            if (random.chance(50))
                both(p, t + "(X,Y) :- " + null(p) + "(X,Y), not " + t + "(Y,X).\n");
            else
                both(p, t + "(Y,X) :- " + pick(p.binary) + "(X,Y).\n" + t + "(X,Y) :- " + t +
                            "(Y,X), e(X).\n");
            p.binary.push_back(t);
            break;
        case 4:
            // An aggregate: over the nulls of one person, over an empty set, or over everyone.
            switch (random.below(3)) {
            case 0:
                both(p, d + "(X) :- e(X), #count{Y : " + null(p) + "(X,Y)} = 1.\n");
                break;
            case 1:
                both(p, d + "(X) :- e(X), #count{Y : h(Y)} < 1.\n");
                break;
            default:
                both(p, d + "(X) :- g(X,X), #count{Z : e(Z)} > 3.\n");
            }
            p.unary.push_back(d);
            break;
        case 5:
            // The head atom meets itself negated: an odd loop over the constants' facts.
            both(p, d + "(X) :- g(X,Y), not " + d + "(X), " + pick(p.unary) + "(Y).\n" + d +
                        "(X) :- g(X,X)" + (uncertain ? ", e(X)" : "") + ".\n");
            p.unary.push_back(d);
            break;
        case 6:
            // A derived literal joined to a null, seen from the null.
            both(p, d + "(Y) :- " + null(p) + "(X,Y), " + pick(p.unary) + "(X).\n");
            p.unary.push_back(d);
            break;
        case 7:
            both(p, t + "(X,Y) :- " + pick(p.binary) + "(X,Y), " + pick(p.unary) + "(Y).\n");
            p.binary.push_back(t);
            break;
        default: {
            // A negation over a function term of a person, which the person's null decides: at
            // a level where the term is a null, its atom may map onto r(g(b)).
            std::string r = "r" + std::to_string(k);
            if (!uncertain) both(p, r + "(g(b)).\n");
            both(p, r + "(g(X)) :- " + null(p) + "(X,F).\n" + d + "(X) :- e(X), not " + r +
                        "(g(X)).\n");
            p.unary.push_back(d);
        }
        }
    }

    std::pair<std::string, std::string> query(const CYCLIC_PROGRAM &p) {
        std::string body, exists = "F";
        std::string u = pick(p.unary), b = pick(p.binary);
        switch (random.below(7)) {
        case 0:
            body = u + "(X)";
            exists.clear();
            break;
        case 1:
            body = null(p) + "(X,F), " + u + "(F)";
            break;
        case 2:
            body = null(p) + "(X,F), not " + u + "(F)";
            break;
        case 3:
            body = "n1(X,F), n1(F,G), " + std::string(random.chance(50) ? "" : "not ") + u + "(G)";
            exists = "F,G";
            break;
        case 4:
            body = b + "(F,X), " + u + "(F)";
            break;
        case 5:
            body = "n1(X,F), " + null(p) + "(X,G), " + b + "(G,F)";
            exists = "F,G";
            break;
        default:
            // A listed variable that no literal uses.
            body = "e(X), " + null(p) + "(X,F), " + u + "(F)";
            exists = "F,G";
        }
        std::string written = exists.empty() ? body : "#exists{" + exists + "} " + body;
        return {written + "?\n", "qq(X) :- " + body + ".\nqq(X)?\n"};
    }
};

// A run that does not end is stopped, and so is one that grows without bound.
void limitRun() {
    rlimit cpu{10, 10}, core{0, 0};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &core);
    if (MEMORY_LIMITS_WORK) {
        rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
        setrlimit(RLIMIT_AS, &memory);
    }
}

// The functors of the existential run, f<k>_<variable>, as the flat program names them.
std::string flatNames(const std::string &text) {
    static const std::regex functor("\\bf(\\d+)_\\d+\\(");
    return std::regex_replace(text, functor, "sk$1(");
}

struct RUN {
    int status;
    std::vector<std::string> answers;
    std::string err;
};

RUN run(const fs::path &file, std::vector<std::string> options) {
    options.insert(options.begin(), "-silent");
    options.push_back(file.string());
    PROCESS_RESULT r = runKexAfter(limitRun, options);
    return {r.status, answerOf(flatNames(r.out)), r.err};
}

// The answer sets of a flat program whose depth bound adds the dep atoms.
std::vector<std::string> withoutDepths(const std::vector<std::string> &models) {
    std::vector<std::string> out;
    for (const std::string &m : models) {
        std::vector<std::string> atoms = modelAtoms(m);
        if (atoms.empty() && m != "{}") {
            out.push_back(m);
            continue;
        }
        std::string kept = "{";
        for (const std::string &a : atoms)
            if (a.rfind("dep(", 0) != 0) kept += (kept.size() > 1 ? ", " : "") + a;
        out.push_back(kept + "}");
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Query answers: the tuple lines, as a set, without those that name a null.
RUN runQuery(const fs::path &file, std::vector<std::string> options) {
    options.insert(options.begin(), "-silent");
    options.push_back(file.string());
    PROCESS_RESULT r = runKexAfter(limitRun, options);
    std::set<std::string> lines;
    for (const std::string &line : splitLines(r.out))
        if (line.find("sk") == std::string::npos) lines.insert(line);
    return {r.status, std::vector<std::string>(lines.begin(), lines.end()), r.err};
}

// The levels run reached the fixpoint: fewer resumptions than the bound allowed.
bool reachedFixpoint(const std::string &err, unsigned kernel) {
    static const std::regex resumptions("Resumptions to fixpoint: (\\d+)");
    std::smatch m;
    return std::regex_search(err, m, resumptions) && std::stoul(m[1]) < kernel;
}

// The warning of a run whose level is not shown to be enough, taken out of its standard error.
bool warned(std::string &err) {
    static const std::regex warning(
        "Warning: The answers may change above resumption level \\d+ \\(a level can be set "
        "with -kernel=\\)\\.\n");
    std::string rest = std::regex_replace(err, warning, "");
    bool found = rest != err;
    err = rest;
    return found;
}

// Options that must not change a query's answers, one per round after the default options.
const char *const VARIANTS[] = {"-OR-", "-ORb-", "-OH-"};

// The query's answers with the level the run computes against the flat program's, under the
// default options (the run given, when there is one) and then under the variant; a run that
// warns may differ.
void expectQueryAnswers(const fs::path &queried, const char *mode, const char *variant,
                        const RUN &expected, const std::string &context,
                        const RUN *byDefault = nullptr) {
    for (const char *options : {"", variant}) {
        RUN answered;
        if (*options || !byDefault)
            answered = runQuery(queried, *options ? std::vector<std::string>{mode, options}
                                                  : std::vector<std::string>{mode});
        else
            answered = *byDefault;
        std::string where = context + mode + " " + options;
        EXPECT_EQ(answered.status, expected.status) << where;
        if (warned(answered.err)) continue;
        EXPECT_EQ(answered.answers, expected.answers) << where;
        EXPECT_EQ(answered.err, expected.err) << where;
    }
}

constexpr unsigned SHARDS = 4;
constexpr unsigned ROUNDS = 160; // over all shards

class ExistentialAgainstFlat : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExistentialAgainstFlat, SameAnswerSetsAndQueryAnswers) {
    TEMP_FOLDER dir("exist-random-" + std::to_string(GetParam()));
    const unsigned rounds = scaledRounds(ROUNDS / SHARDS);
    GENERATOR generate(shiftedSeed(20270315 + GetParam()));
    const std::string kernel = "8";
    for (unsigned round = 0; round < rounds; ++round) {
        // Each kind of program in turn: stratified negation, disjunction, both with any negation,
        // and all with aggregates.
        unsigned kind = round % 4;
        bool negation = kind != 1, disjunction = kind != 0, aggregates = kind == 3;
        PROGRAMS p = generate.program(negation, kind == 0, disjunction, aggregates);
        fs::path existential = dir.write("exist.kex", p.existential);
        fs::path flat = dir.write("flat.kex", p.flat);
        std::string context = "program:\n" + p.existential + "flat:\n" + p.flat;

        RUN levels = run(existential, {"-stats", "-kernel=" + kernel});
        RUN plain = run(flat, {});
        EXPECT_EQ(plain.status, 0) << context << plain.err;
        if (levels.status == 0) {
            ASSERT_TRUE(reachedFixpoint(levels.err, std::stoul(kernel))) << context << levels.err;
        }
        EXPECT_EQ(levels.status, plain.status) << context;
        EXPECT_EQ(levels.answers, plain.answers) << context;

        auto [asked, flatQuery] = generate.query(p);
        fs::path existentialQuery = dir.write("exist-query.kex", p.existential + asked);
        fs::path flatQueried = dir.write("flat-query.kex", p.flat + flatQuery);
        std::string queryContext = context + "query: " + asked;
        for (const char *mode : {"-brave", "-cautious"}) {
            RUN expected = runQuery(flatQueried, {mode});
            EXPECT_EQ(expected.status, 0) << queryContext << mode << expected.err;
            expectQueryAnswers(existentialQuery, mode, VARIANTS[round % std::size(VARIANTS)],
                               expected, queryContext);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ExistentialAgainstFlat, ::testing::Range(0u, SHARDS));

constexpr unsigned CYCLIC_SHARDS = 4;
constexpr unsigned CYCLIC_ROUNDS = 96; // over all shards

class CyclicExistentialAgainstDeep : public ::testing::TestWithParam<unsigned> {};

// The flat program's answer no longer changes from the first of these depths on (checked on
// depths of both parities, as negation over a chain of nulls alternates with the depth).
const unsigned DEPTHS[] = {9, 10};

TEST_P(CyclicExistentialAgainstDeep, QueryAnswersOfTheDefaultLevel) {
    TEMP_FOLDER dir("exist-cyclic-" + std::to_string(GetParam()));
    const unsigned rounds = scaledRounds(CYCLIC_ROUNDS / CYCLIC_SHARDS);
    CYCLIC_GENERATOR generate(shiftedSeed(20270611 + GetParam()));
    unsigned compared = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        CYCLIC_PROGRAM p = generate.program();
        auto [asked, flatQuery] = generate.query(p);
        fs::path queried = dir.write("exist-query.kex", p.existential + asked);
        std::string context = "program:\n" + p.existential + "query: " + asked;
        for (const char *mode : {"-brave", "-cautious"}) {
            std::vector<RUN> deep;
            for (unsigned depth : DEPTHS) {
                fs::path flat = dir.write("flat-query.kex", p.flat(depth) + flatQuery);
                deep.push_back(runQuery(flat, {mode}));
                EXPECT_EQ(deep.back().status, 0) << context << "flat:\n"
                                                 << p.flat(depth) << deep.back().err;
            }
            bool settled = true;
            for (const RUN &r : deep)
                settled &= r.answers == deep.front().answers;
            RUN answered = runQuery(queried, {mode});
            std::string err = answered.err;
            if (warned(err)) continue;
            ++compared;
            // No warning: the level is shown to be enough, so the answer cannot depend on the
            // depth.
            ASSERT_TRUE(settled) << context << mode << ": the flat answers change with the depth";
            expectQueryAnswers(queried, mode, VARIANTS[round % std::size(VARIANTS)], deep.front(),
                               context + "flat:\n" + p.flat(DEPTHS[0]), &answered);
        }
    }
    // A level shown to be enough is the rule: most runs must not warn.
    EXPECT_GE(compared, rounds) << compared << " of " << 2 * rounds << " runs compared";
}

INSTANTIATE_TEST_SUITE_P(Shards, CyclicExistentialAgainstDeep, ::testing::Range(0u, CYCLIC_SHARDS));

constexpr unsigned UNCERTAIN_SHARDS = 2;
constexpr unsigned UNCERTAIN_ROUNDS = 40; // over all shards
constexpr unsigned UNCERTAIN_LEVELS = 3;

class UncertainChainsAgainstFlat : public ::testing::TestWithParam<unsigned> {};

// Each level ends, with the answer sets of the flat program whose nulls nest one deeper than
// the level, and so do its query's answers; at the level the run computes for itself they are
// those of the deep flat program, unless the run warns.
TEST_P(UncertainChainsAgainstFlat, EachLevelIsTheFlatProgramOfItsDepth) {
    TEMP_FOLDER dir("exist-uncertain-" + std::to_string(GetParam()));
    const unsigned rounds = scaledRounds(UNCERTAIN_ROUNDS / UNCERTAIN_SHARDS);
    CYCLIC_GENERATOR generate(shiftedSeed(20271107 + GetParam()));
    generate.uncertain = true;
    unsigned compared = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        CYCLIC_PROGRAM p = generate.program();
        auto [asked, flatQuery] = generate.query(p);
        fs::path existential = dir.write("exist.kex", p.existential);
        fs::path queried = dir.write("exist-query.kex", p.existential + asked);
        std::string context = "program:\n" + p.existential;
        const char *mode = round % 2 ? "-cautious" : "-brave";
        for (unsigned level = 0; level < UNCERTAIN_LEVELS; ++level) {
            std::string kernel = "-kernel=" + std::to_string(level);
            std::string flat = p.flat(level + 1);
            std::string where = context + kernel + "\nflat:\n" + flat;
            RUN levels = run(existential, {kernel});
            RUN plain = run(dir.write("flat.kex", flat), {});
            EXPECT_EQ(levels.status, 0) << where << levels.err;
            EXPECT_EQ(plain.status, 0) << where << plain.err;
            EXPECT_EQ(levels.answers, withoutDepths(plain.answers)) << where;
            RUN answered = runQuery(queried, {mode, kernel});
            RUN expected = runQuery(dir.write("flat-query.kex", flat + flatQuery), {mode});
            EXPECT_EQ(answered.status, 0) << where << "query: " << asked << answered.err;
            EXPECT_EQ(answered.answers, expected.answers) << where << "query: " << asked << mode;
        }
        // The deep flat program of a choice at every null has too many answer sets.
        if (p.branching) continue;
        std::vector<RUN> deep;
        for (unsigned depth : DEPTHS)
            deep.push_back(
                runQuery(dir.write("flat-query.kex", p.flat(depth) + flatQuery), {mode}));
        if (deep.front().answers != deep.back().answers) continue;
        RUN answered = runQuery(queried, {mode});
        std::string err = answered.err;
        if (warned(err)) continue;
        ++compared;
        expectQueryAnswers(queried, mode, VARIANTS[round % std::size(VARIANTS)], deep.front(),
                           context + "query: " + asked + "flat:\n" + p.flat(DEPTHS[0]), &answered);
    }
    EXPECT_GE(3 * compared, rounds) << compared << " of " << rounds << " default levels compared";
}

INSTANTIATE_TEST_SUITE_P(Shards, UncertainChainsAgainstFlat,
                         ::testing::Range(0u, UNCERTAIN_SHARDS));

} // namespace
