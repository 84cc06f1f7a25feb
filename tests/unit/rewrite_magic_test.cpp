// Magic sets: the naming functions, the sideways-information-passing tests and the worklist
// targets as tables; and the differential tests: the rewriting never changes a brave or
// cautious answer, over a table of programs, random programs and the answer-set corpus.
#include "rewrite/magic.h"
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/parser_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

using namespace kex;
using namespace kex::test;

namespace {

namespace fs = std::filesystem;

TEST(MagicNames, AdornedAndPlainNames) {
    struct CASE {
        const char *name;
        bool adorned;
        const char *adornment, *unadorned;
    };
    const CASE cases[] = {
        {"path#bf", true, "bf", "path"},      {"magic#path#bf", true, "bf", "magic#path"},
        {"#query", false, "query", "#query"}, {"#query#ff", true, "ff", "#query"},
        {"aux#1", true, "1", "aux"},          {"#count", false, "count", "#count"},
        {"#aux#1", false, "1", "#aux#1"},     {"p", false, "", "p"},
        {"#query#", true, "", "#query"},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(MagicSets::isAdorned(c.name), c.adorned) << c.name;
        EXPECT_EQ(MagicSets::getAdornment(c.name), c.adornment) << c.name;
        EXPECT_EQ(MagicSets::getUnadornedName(c.name), c.unadorned) << c.name;
    }
}

// Literals of one rule read from text; X, Y, Z, W are the variables 0..3 when the head is
// h(X,Y,Z,W).
class MagicLiterals : public ParserTest {
protected:
    // Parses a fresh program whose last rule is h(X,Y,Z,W) with four e1 guards followed by the
    // body under test, and returns the body literals after those guards. e1 and e2 have facts
    // while i0, i1 and i2 are defined by rules, which is the difference the Preferable cases rely
    // on.
    std::vector<LITERAL> literals(const std::string &body) {
        clearProgram();
        EXPECT_EQ(
            parse("#maxint=3. e1(1). e2(1,1). i1(X) :- e1(X). i2(X,Y) :- e2(X,Y). i0 :- e1(1).\n"
                  "h(X,Y,Z,W) :- e1(X), e1(Y), e1(Z), e1(W), " +
                  body + "."),
            "")
            << body;
        // This relies on the h rule being the last rule stored in IDB, since it is written last.
        const RULE &rule = IDB.back();
        // Drops the four e1 guards, assuming the reader keeps them as the first four body
        // literals.
        std::vector<LITERAL> out(rule.getBody()->begin() + 4, rule.getBody()->end());
        return out;
    }
    // Maps each letter to a variable number: X is 0, Y is 1, Z is 2 and any other letter is 3. For
    // example, "XZ" gives variables 0 and 2, and "" gives an empty bound set.
    static MagicSets::BOUND bound(const std::string &names) {
        MagicSets::BOUND b;
        for (char ch : names)
            b.push_back(TERM::variable(ch == 'X' ? 0 : ch == 'Y' ? 1 : ch == 'Z' ? 2 : 3));
        return b;
    }
};

// The cases show that a negated literal or a comparison is permissible only once all its variables
// are bound. #succ, #int and #mod are not permissible even when every argument is bound.
TEST_F(MagicLiterals, Permissible) {
    struct CASE {
        const char *literal, *bound;
        bool permissible;
    };
    const CASE cases[] = {
        {"i0", "", true},
        {"i2(X,Y)", "", true},
        {"e2(X,Y)", "", true},
        {"not i1(X)", "", false},
        {"not i1(X)", "X", true},
        {"X < Y", "X", false},
        {"X < Y", "XY", true},
        {"X != 3", "", false},
        {"X != 3", "X", true},
        // "+" and "==" can compute only once their inputs are bound.
        {"Z = X + 1", "", false},
        {"Z = X + 1", "X", true},
        {"Z = X * Y", "X", false},
        {"Z = X * Y", "XY", true},
        {"X == Y", "X", false},
        {"X == Y", "XY", true},
        {"#succ(X,Y)", "XY", false},
        {"#int(X)", "X", false},
        {"#mod(X,Y,Z)", "XYZ", false},
    };
    for (const CASE &c : cases) {
        std::vector<LITERAL> l = literals(c.literal);
        ASSERT_FALSE(l.empty()) << c.literal;
        // The literal of interest is the last one of the body as the reader ordered it.
        const LITERAL &literal = c.literal[0] == 'n' ? l.back() : l.front();
        EXPECT_EQ(MagicSets::isPermissible(literal, bound(c.bound)), c.permissible)
            << c.literal << " with " << c.bound;
    }
}

// isPreferable returns true when the first literal should be kept ahead of the second. Bound
// arguments count before the fact-or-rule distinction: i2(X,Y) beats e2(Z,W) when X is bound.
// Among equally bound literals, facts come first: e2(X,Y) beats i2(X,Y). Between two rule-defined
// literals, more bound arguments win, and a tie keeps the first.
TEST_F(MagicLiterals, Preferable) {
    struct CASE {
        const char *first, *second, *bound;
        bool keepsFirst;
    };
    const CASE cases[] = {
        // Facts and builtins before rule-defined literals, bound before unbound.
        {"e2(X,Y)", "i2(X,Y)", "X", true},  {"i2(X,Y)", "e2(X,Y)", "X", false},
        {"i2(Z,Y)", "e2(X,W)", "X", false}, {"i2(X,Y)", "e2(Z,W)", "X", true},
        {"i2(Z,W)", "i2(Y,W)", "", true},   {"e2(Z,W)", "i2(Z,W)", "", true},
        {"i2(X,Y)", "i2(X,Z)", "XY", true}, {"i2(X,Z)", "i2(X,Y)", "XY", false},
        {"i2(X,Z)", "i2(X,W)", "X", true},  {"i0", "e2(X,Y)", "", false},
        {"e2(X,Y)", "i0", "", true},
    };
    for (const CASE &c : cases) {
        std::vector<LITERAL> l = literals(std::string(c.first) + ", " + c.second);
        // The comma in the text separates exactly two literals, so both are read back in the order
        // written.
        ASSERT_EQ(l.size(), 2u) << c.first << " " << c.second;
        EXPECT_EQ(MagicSets::isPreferable(l[0], l[1], bound(c.bound)), c.keepsFirst)
            << c.first << " against " << c.second << " with " << c.bound;
    }
}

// Adorns i2(X,Y) as "bf" and checks the target set of its single pending worklist entry. With
// optimisation, one requesting source yields allButSource. Repeating that source is idempotent. A
// second rule widens the entry to all, and the predicate's source is then marked covered.
TEST_F(MagicLiterals, WorklistTargets) {
    std::vector<LITERAL> l = literals("i2(X,Y)");
    RULES rules;
    CONJUNCTION query;
    // r2 is a separate copy, so that g2 names a rule distinct from g1's.
    RULE r1(DISJUNCTION(std::vector<ATOM>{l[0].atom})), r2 = r1;
    MagicSets::ADORNMENT_GENERATOR g1{&r1, &r1}, g2{&r2, &r2};
    // A new MagicSets object is built for each setting, so the pending entries from the first pass
    // cannot leak into the second.
    for (bool optimised : {false, true}) {
        MAGIC_SETTINGS settings;
        settings.optimised = optimised;
        MagicSets magic(rules, &query, settings);
        LITERAL adorned(MagicSets::buildAdornedAtom(l[0].atom, "bf"), false);
        magic.insertPredicate(adorned, 1, MagicSets::AG_DISJUNCTIVE_HEAD, g1);
        ASSERT_EQ(magic.pending().size(), 1u);
        EXPECT_EQ(magic.pending()[0].second, optimised ? allButSource : all);
        // The same source again changes nothing; another rule asks for all of them.
        magic.insertPredicate(adorned, 1, MagicSets::AG_DISJUNCTIVE_HEAD, g1);
        EXPECT_EQ(magic.pending()[0].second, optimised ? allButSource : all);
        magic.insertPredicate(adorned, 2, MagicSets::AG_DISJUNCTIVE_HEAD, g2);
        EXPECT_EQ(magic.pending().size(), 1u);
        EXPECT_EQ(magic.pending()[0].second, all);
        EXPECT_TRUE(magic.sourceOf(adorned.atom.getIndex())->sourceCovered);
    }
}

// ---------------------------------------------------------------------------------------------
// Differential tests through the binary.

struct RUN {
    // The process exit status, its stdout lines and its stderr text.
    int status;
    // Sorted, so that two runs compare equal whatever order they print answers in.
    std::vector<std::string> lines; // sorted
    std::string err;
};

// Runs the binary silently in the given mode. The option, when not null, goes before the file.
// Stdout is split into lines and sorted.
RUN runQuery(const fs::path &file, const char *mode, const char *option) {
    std::vector<std::string> args{"-silent", mode};
    if (option) args.push_back(option);
    args.push_back(file.string());
    PROCESS_RESULT r = runKex(args);
    std::vector<std::string> lines = splitLines(r.out);
    std::sort(lines.begin(), lines.end());
    return {r.status, lines, r.err};
}

struct ROW {
    const char *program;
    const char *mode;
};

// Each program ends with its query, and each row's mode selects brave or cautious answers. The
// rows cover recursion, mutual recursion, disjunction, comparisons, arithmetic, negation and
// #exists; one program appears in both modes.
const ROW ROWS[] = {
    {"e(1,2). e(2,3). e(3,1). e(4,5). p(X,Y) :- e(X,Y). p(X,Y) :- e(X,Z), p(Z,Y). p(1,Y)?",
     "-brave"},
    {"e(1,2). e(2,3). e(4,5). p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), e(Y,Z). p(X,3)?", "-cautious"},
    {"e(1,2). e(2,3). e(3,4). odd(X,Y) :- e(X,Y). odd(X,Y) :- e(X,Z), even(Z,Y).\n"
     "even(X,Y) :- e(X,Z), odd(Z,Y). even(1,Y)?",
     "-brave"},
    {"s(1). s(2). s(3). a(X) v b(X) :- s(X). c(X) :- a(X). c(X) :- b(X). c(2)?", "-cautious"},
    {"s(1). s(2). a(X) v b(X) :- s(X). d(X) :- a(X), s(Y), X < Y. d(X)?", "-brave"},
    {"s(1). s(2). a(X) v b(X) :- s(X). d(X) :- a(X), s(Y), X < Y. d(X)?", "-cautious"},
    {"r(a,1). r(b,2). q(X,N) :- r(X,M), N = M + 1. q(a,N)?", "-brave"},
    {"e(1,2). e(2,3). f(2). p(X) :- e(X,Y), not f(Y). p(X)?", "-brave"},
    {"e(1,2). e(2,3). p(X,Y) :- e(X,Y). p(X,Y) :- e(X,Z), p(Z,Y). #exists{Y} p(1,Y)?", "-brave"},
    {"e(1,2). e(2,3). p(X,Y) :- e(X,Y). #exists{Y} p(3,Y)?", "-cautious"},
    {"t(a). t(b). u(X) v w(X) :- t(X). v :- u(a). v :- w(a). v?", "-cautious"},
};

// The options that are compared, together with the run with no option, against the reference run
// with "-ODMS-".
const char *const MAGIC_VARIANTS[] = {"-ODMS+", "-OODMS", "-ODMS"};

// The reference run uses "-ODMS-" and must exit with 0. Every other run must match its status and
// its sorted lines, and the program text is printed when they differ.
void expectSameAnswers(const fs::path &file, const char *mode) {
    RUN plain = runQuery(file, mode, "-ODMS-");
    EXPECT_EQ(plain.status, 0) << file << " " << mode << "\n" << plain.err;
    for (const char *option : {static_cast<const char *>(nullptr), MAGIC_VARIANTS[0],
                               MAGIC_VARIANTS[1], MAGIC_VARIANTS[2]}) {
        RUN magic = runQuery(file, mode, option);
        EXPECT_EQ(magic.status, plain.status)
            << file << " " << mode << " " << (option ? option : "");
        EXPECT_EQ(magic.lines, plain.lines)
            << file << " " << mode << " " << (option ? option : "") << "\n"
            << readFile(file);
    }
}

// Each row is written to its own file, row0.kex, row1.kex and so on, inside a temporary folder.
TEST(MagicKeepsAnswers, TableOfPrograms) {
    TEMP_FOLDER dir("magic");
    unsigned n = 0;
    for (const ROW &row : ROWS)
        expectSameAnswers(dir.write("row" + std::to_string(n++) + ".kex", row.program), row.mode);
}

// Random positive programs with disjunction, over a small domain, each queried with random
// bindings.
TEST(MagicKeepsAnswers, RandomPositiveDisjunctivePrograms) {
    // A fixed seed makes every run generate the same programs, so a failure can be reproduced.
    std::mt19937 random(20261215);
    // Returns a value in the range 0 to n-1.
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const char *const vars[] = {"X", "Y", "Z"};
    // In one case out of three the term is a constant from 1 to 3; otherwise it is the variable X,
    // Y or Z.
    auto term = [&]() -> std::string {
        return pick(3) == 0 ? std::to_string(1 + pick(3)) : std::string(vars[pick(3)]);
    };
    TEMP_FOLDER dir("magic");
    // The number of programs comes from sampledCount(60).
    for (unsigned k = 0, n = sampledCount(60); k < n; ++k) {
        std::string text;
        // Adds a random subset of the nine edges over the nodes 1 to 3. Since e(1,2) is always
        // added, e never has zero facts.
        for (unsigned i = 1; i <= 3; ++i)
            for (unsigned j = 1; j <= 3; ++j)
                if (pick(2)) text += "e(" + std::to_string(i) + "," + std::to_string(j) + "). ";
        text += "e(1,2).\n";
        // Generates two to four rules. Each head is p0, p1 or p2 over (X,Y), with a one-in-four
        // chance of a second disjunct over (Y,X). Each body is e(X,Z) followed by a p atom or e
        // over (Z,Y), so every head variable occurs in a positive body literal.
        unsigned rules = 2 + pick(3);
        for (unsigned r = 0; r < rules; ++r) {
            const char *const preds[] = {"p0", "p1", "p2"};
            std::string rule = std::string(preds[pick(3)]).append("(X,Y)");
            if (pick(4) == 0) rule.append(" v ").append(preds[pick(3)]).append("(Y,X)");
            rule.append(" :- e(X,Z), ");
            if (pick(2))
                rule.append(preds[pick(3)]).append("(Z,Y).\n");
            else
                rule.append("e(Z,Y).\n");
            text += rule;
        }
        // The queried predicate may be one that no generated rule defines.
        text += "p" + std::to_string(pick(3)) + "(" + term() + "," + term() + ")?\n";
        fs::path file = dir.write("random" + std::to_string(k) + ".kex", text);
        expectSameAnswers(file, pick(2) ? "-brave" : "-cautious");
    }
}

// ---------------------------------------------------------------------------------------------
// The corpus: brave and cautious answers are the union and the intersection of its answer sets.

// The arguments of an atom text "p(1,f(a,b))" split at the top level: {"1", "f(a,b)"}.
std::vector<std::string> argumentsOf(const std::string &atom) {
    // Splits only at commas that sit at depth zero and outside quotes. The loop stops before the
    // last character, which is taken to be the closing ')'. An atom with no '(' yields no
    // arguments, while "p()" yields one empty argument.
    std::vector<std::string> args;
    size_t open = atom.find('(');
    if (open == std::string::npos) return args;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (size_t i = open + 1; i + 1 < atom.size(); ++i) {
        char ch = atom[i];
        if (ch == '"') quoted = !quoted;
        if (!quoted) depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (!quoted && depth == 0 && ch == ',') {
            args.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    args.push_back(current);
    return args;
}

// The text before the first '(', or the whole text if the atom has no '('.
std::string predicateOfAtom(const std::string &atom) {
    return atom.substr(0, atom.find('('));
}

// The corpus is split across eight parameterised instances. Instance s checks programs s, s+8,
// s+16 and so on.
constexpr unsigned CORPUS_SHARDS = 8;

class MagicCorpus : public ::testing::TestWithParam<unsigned> {};

// Programs whose names start with "weak-" are skipped, and at least 100 must remain before
// sampling.
TEST_P(MagicCorpus, BraveIsUnionCautiousIsIntersection) {
    std::vector<fs::path> programs;
    for (const fs::path &p : corpusPrograms(corpusDir()))
        if (!p.filename().string().starts_with("weak-")) programs.push_back(p);
    ASSERT_GT(programs.size(), 100u);
    programs = sampled(programs);
    TEMP_FOLDER dir("magic");
    for (size_t i = GetParam(); i < programs.size(); i += CORPUS_SHARDS) {
        std::vector<std::vector<std::string>> models;
        // Only lines beginning with '{' are taken as answer sets.
        for (const std::string &line : splitLines(expectedAnswer(programs[i])))
            if (!line.empty() && line[0] == '{') models.push_back(modelAtoms(line));
        // One predicate per program, the last in text order, with its arity.
        std::map<std::string, size_t> arity;
        // Records each predicate's arity from its last atom seen. rbegin then picks the predicate
        // whose name sorts greatest in the map.
        for (const auto &m : models)
            for (const std::string &a : m)
                arity[predicateOfAtom(a)] = argumentsOf(a).size();
        // A program with no atoms in any model, or with no models at all, is skipped.
        if (arity.empty()) continue;
        const auto &[pred, n] = *arity.rbegin();
        // Because "here" holds each tuple once per model, a tuple's count never exceeds
        // models.size().
        std::map<std::string, unsigned> seen; // tuple text -> models holding it
        for (const auto &m : models) {
            std::set<std::string> here;
            for (const std::string &a : m) {
                if (predicateOfAtom(a) != pred) continue;
                std::string tuple;
                for (const std::string &arg : argumentsOf(a)) {
                    if (!tuple.empty()) tuple += ", ";
                    tuple += arg;
                }
                here.insert(tuple);
            }
            for (const std::string &t : here)
                ++seen[t];
        }
        // Builds the query from the predicate's arity. For example, n = 2 gives "p(V0,V1)", and n
        // = 0 gives the bare name.
        std::string query = pred;
        if (n > 0) {
            query += "(";
            for (size_t k = 0; k < n; ++k) {
                query += k ? ",V" : "V";
                query += std::to_string(k);
            }
            query += ")";
        }
        fs::path file = dir.write(programs[i].filename().string(),
                                  readFile(programs[i]) + "\n" + query + "?\n");
        for (const char *mode : {"-brave", "-cautious"}) {
            bool brave = mode[1] == 'b';
            std::vector<std::string> expected;
            // A ground query has only the empty tuple as a key. It holds bravely when any model
            // contains it, and cautiously when its count equals the number of models. With no
            // models, the brave answer is false and the cautious answer is true.
            if (n == 0) {
                bool holds = brave ? !seen.empty()
                                   : seen.size() == 1 && seen.begin()->second == models.size();
                if (models.empty()) holds = !brave;
                expected.push_back(pred + " is " + (brave ? "bravely " : "cautiously ") +
                                   (holds ? "true." : "false."));
            } else if (models.empty()) {
                expected.push_back("No stable model found.");
            } else {
                // Brave answers list every tuple seen, while cautious answers list only tuples
                // present in every model. For example, with three models, a tuple seen twice
                // appears only in the brave answer.
                for (const auto &[tuple, count] : seen)
                    if (brave || count == models.size()) expected.push_back(tuple);
            }
            std::sort(expected.begin(), expected.end());
            // Both the default run and the run with "-ODMS-" must print exactly the expected
            // sorted lines.
            for (const char *option : {static_cast<const char *>(nullptr), "-ODMS-"}) {
                RUN r = runQuery(file, mode, option);
                EXPECT_EQ(r.status, 0) << programs[i] << " " << mode;
                EXPECT_EQ(r.lines, expected)
                    << programs[i] << " " << query << " " << mode << " " << (option ? option : "");
            }
        }
    }
}

// Creates one instance for each shard number from 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shards, MagicCorpus, ::testing::Range(0u, CORPUS_SHARDS));

} // namespace
