// Random existential programs with negation, aggregates and disjunctive heads, against the flat
// program: the same rules with every existential variable replaced by its Skolem function term
// written out, read as an ordinary program. The programs are weakly acyclic (a null reaches an
// existential rule's body only through the layer below), so the flat program is finite, and
// once the levels reach the fixpoint (a level that builds no null of its own, where no instance
// is redundant any more) both must have the same answer sets. Queries are compared as well:
// with the level the child run computes for positive programs, with enough levels for the
// others.
#include "support/corpus_util.h"
#include "support/process.h"
#include "support/random.h"
#include "support/sample.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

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
    // its answer is X. Negated query literals only where enough levels are given: the level of
    // a query counts the nulls its answers meet, not those that decide a negated atom.
    std::pair<std::string, std::string> query(const PROGRAMS &p) {
        unsigned layer = 1 + random.below(p.layers);
        std::string k = std::to_string(layer), next = std::to_string(layer + 1);
        std::string body;
        std::string exists = "F";
        switch (random.below(p.positive ? 5 : 7)) {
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
        default:
            body = "t" + k + "(X,Y), not s" + k + "(X), n" + k + "(Y,F)";
            exists = "F,Y";
        }
        return {"#exists{" + exists + "} " + body + "?\n", "qq(X) :- " + body + ".\nqq(X)?\n"};
    }
};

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
    PROCESS_RESULT r = runKex(options);
    return {r.status, answerOf(flatNames(r.out)), r.err};
}

// Query answers: the tuple lines, as a set, without those that name a null.
RUN runQuery(const fs::path &file, std::vector<std::string> options) {
    options.insert(options.begin(), "-silent");
    options.push_back(file.string());
    PROCESS_RESULT r = runKex(options);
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

constexpr unsigned SHARDS = 4;
constexpr unsigned ROUNDS = 240; // over all shards

class ExistentialAgainstFlat : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExistentialAgainstFlat, SameAnswerSetsAndQueryAnswers) {
    TEMP_FOLDER dir("exist-random-" + std::to_string(GetParam()));
    const unsigned rounds = sampledCount(ROUNDS / SHARDS);
    GENERATOR generate(20270315 + GetParam());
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
            // Without negation the child's level suffices; otherwise the levels of a fixpoint.
            std::vector<std::string> options{mode};
            if (!p.positive) options.push_back("-kernel=" + kernel);
            RUN answered = runQuery(existentialQuery, options);
            RUN expected = runQuery(flatQueried, {mode});
            EXPECT_EQ(expected.status, 0) << queryContext << mode << expected.err;
            EXPECT_EQ(answered.status, expected.status) << queryContext << mode;
            EXPECT_EQ(answered.answers, expected.answers) << queryContext << mode;
            EXPECT_EQ(answered.err, expected.err) << queryContext << mode;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ExistentialAgainstFlat, ::testing::Range(0u, SHARDS));

} // namespace
