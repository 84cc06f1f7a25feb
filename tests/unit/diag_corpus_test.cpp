// The diagnosis front-end against references of its own.
//
// The answer-set corpus as diagnosis theories without hypotheses: observing atoms keeps exactly
// the answer sets that hold them, and each such answer set is the empty diagnosis. So an
// observation of atom a prints one line "Diagnosis:" per answer set that contains a, and
// "not a" one per answer set without it.
//
// Random theories with strong negation in every mode but minimal cost, against a brute force
// over the subsets of the hypotheses (below). Both walks are split into shards that run as
// tests of their own, in parallel.
#include "support/brute_force.h"
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/random.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// Whether an observation file can state the atom: no strong negation, no function term and
// no negative number.
bool observable(const std::string &atom) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (atom.empty() || !std::islower(static_cast<unsigned char>(atom[0]))) return false;
    size_t open = atom.find('(');
    for (size_t i = 0; i < std::min(open, atom.size()); ++i)
        if (!word(atom[i])) return false;
    if (open == std::string::npos) return true;
    if (atom.back() != ')') return false;
    // Arguments: words that start with a lower-case letter, or numbers of at most 9 digits.
    std::string args = atom.substr(open + 1, atom.size() - open - 2) + ",";
    size_t start = 0;
    for (size_t comma; (comma = args.find(',', start)) != std::string::npos; start = comma + 1) {
        std::string arg = args.substr(start, comma - start);
        if (arg.empty()) return false;
        bool number = std::isdigit(static_cast<unsigned char>(arg[0]));
        if (!number && !std::islower(static_cast<unsigned char>(arg[0]))) return false;
        for (char c : arg)
            if (number ? !std::isdigit(static_cast<unsigned char>(c)) : !word(c)) return false;
        if (number && arg.size() > 9) return false;
    }
    return true;
}

struct OUTCOME {
    size_t diagnoses = 0; // lines "Diagnosis:"
    bool clean = true;    // nothing else printed, status 0
};

OUTCOME diagnose(const fs::path &program, const fs::path &observations) {
    PROCESS_RESULT r = runKex({"-silent", "-FD", program.string(), observations.string()});
    OUTCOME o;
    o.clean = r.status == 0 && r.err.empty();
    for (const std::string &line : splitLines(r.out)) {
        if (line == "Diagnosis:")
            ++o.diagnoses;
        else
            o.clean = false;
    }
    return o;
}

constexpr unsigned SHARDS = 4;

class DiagCorpus : public ::testing::TestWithParam<unsigned> {};

TEST_P(DiagCorpus, ObservationsSelectTheAnswerSetsThatHoldThem) {
    TEMP_FOLDER dir("diag-corpus");
    size_t decidedChecked = 0;
    for (const fs::path &program :
         sampled(shard(corpusPrograms(corpusDir()), GetParam(), SHARDS))) {
        if (program.filename().string().rfind("weak-", 0) == 0) continue; // optima move
        const bool decided = program.parent_path().filename() == "decided";
        SCOPED_TRACE(program.string());
        std::vector<std::string> models = splitLines(expectedAnswer(program));
        if (models.empty()) continue;
        std::vector<std::string> observed;
        for (const std::string &a : modelAtoms(models[0]))
            if (observable(a)) observed.push_back(a);
        if (observed.empty()) continue;
        const std::string &a = observed.front();
        size_t with = 0;
        for (const std::string &m : models) {
            std::vector<std::string> atoms = modelAtoms(m);
            with += std::find(atoms.begin(), atoms.end(), a) != atoms.end();
        }

        OUTCOME no = diagnose(program, dir.write("no.obs", "not " + a + ".\n"));
        EXPECT_TRUE(no.clean);
        EXPECT_EQ(models.size() - with, no.diagnoses);
        if (decided) {
            // Every observable atom of the one answer set at once.
            std::string all;
            for (const std::string &b : observed)
                all += b + ".\n";
            OUTCOME every = diagnose(program, dir.write("all.obs", all));
            EXPECT_TRUE(every.clean);
            EXPECT_EQ(1u, every.diagnoses);
            ++decidedChecked;
        } else {
            OUTCOME yes = diagnose(program, dir.write("yes.obs", a + ".\n"));
            EXPECT_TRUE(yes.clean);
            EXPECT_EQ(with, yes.diagnoses);
        }
    }
    EXPECT_GT(decidedChecked, 50u / (SHARDS * sampleStride()));
}

INSTANTIATE_TEST_SUITE_P(Shards, DiagCorpus, ::testing::Range(0u, SHARDS));

// ---------------------------------------------------------------------------------------------
// Random diagnosis problems against a brute force over the subsets of the hypotheses.
//
// The theories use p/1, t/2 and r/0 with their strong negations, defined by rules and facts;
// e/2, defined by facts alone (possibly none); ab/1 for the components of Reiter's diagnosis;
// and s/0, a hypothesis nothing else defines. Rules take X, Y, 1 and 2 in any argument order
// and may meet their own head atom or its strong negation in the body. A set S of hypothesis
// numbers is a diagnosis once for every answer set of the theory with S (Reiter's: the
// observations as facts, ab of S true and of the other hypotheses false; abductive: the
// hypotheses of S as facts, the observations as constraints); the single-error modes keep the
// sets of one, the subset-minimal modes the diagnoses from which no single hypothesis can be
// dropped. Where a smaller set can only fail, as over the theories of the abductive minimal
// mode, that is subset-minimality; in Reiter's diagnosis a hypothesis written twice, or ab in a
// positive constraint literal, can make a set pass with a diagnosis among its subsets.

struct LIT_T {
    std::string pred;              // "-p" for a strong negation
    std::vector<std::string> args; // "1", "2", "X" or "Y"
    bool naf = false;
};

struct RULE_T {
    std::vector<LIT_T> head; // none: a constraint; two: a disjunction
    std::vector<LIT_T> body;
};

struct PROBLEM {
    bool reiter = false;
    std::vector<RULE_T> theory;
    std::vector<std::string> edb; // the facts of e, as "e(1,2)"
    std::vector<LIT_T> hypotheses;
    std::vector<LIT_T> observations; // naf: "not o"
};

std::string atomText(const LIT_T &l) {
    std::string s = l.pred;
    for (size_t i = 0; i < l.args.size(); ++i)
        s.append(i ? "," : "(").append(l.args[i]);
    return l.args.empty() ? s : s + ")";
}

std::string literalText(const LIT_T &l) {
    return (l.naf ? "not " : "") + atomText(l);
}

std::string ruleText(const RULE_T &r) {
    std::string s;
    for (size_t i = 0; i < r.head.size(); ++i)
        s += (i ? " v " : "") + atomText(r.head[i]);
    for (size_t i = 0; i < r.body.size(); ++i)
        s += (i ? ", " : (r.head.empty() ? ":- " : " :- ")) + literalText(r.body[i]);
    return s + ".\n";
}

unsigned arityOf(const std::string &pred) {
    const std::string base = pred[0] == '-' ? pred.substr(1) : pred;
    return base == "t" || base == "e" ? 2 : base == "p" || base == "ab" ? 1 : 0;
}

bool isVariable(const std::string &term) {
    return term == "X" || term == "Y";
}

std::string complementOf(const std::string &pred) {
    return pred[0] == '-' ? pred.substr(1) : "-" + pred;
}

class DIAG_GENERATOR {
public:
    explicit DIAG_GENERATOR(uint64_t seed) : random(seed) {}

    PROBLEM problem(bool reiter) {
        PROBLEM p;
        p.reiter = reiter;
        // The extensions that only the plain and single-error modes accept, or none.
        const bool extended = random.chance(35);
        for (const char *fact : {"e(1,1)", "e(1,2)", "e(2,1)", "e(2,2)"})
            if (random.chance(35)) p.edb.push_back(fact);
        for (unsigned n = random.below(3); n > 0; --n)
            p.theory.push_back({{ground(defined())}, {}});
        for (unsigned n = random.below(6); n > 0; --n)
            p.theory.push_back(rule(reiter, extended));
        for (unsigned n = random.below(3); n > 0; --n)
            p.theory.push_back(constraint(reiter, extended));
        static const char *const ABDUCIBLE[] = {"p", "t", "r", "s"};
        for (unsigned n = random.below(4); n > 0; --n)
            p.hypotheses.push_back(ground(reiter ? "ab" : ABDUCIBLE[random.below(4)]));
        for (unsigned n = random.below(4); n > 0; --n) {
            LIT_T o = ground(positive(defined()));
            o.naf = (reiter || extended) && random.chance(30);
            p.observations.push_back(o);
        }
        return p;
    }

private:
    std::string constant() { return random.chance(50) ? "1" : "2"; }
    // p, t or r, strongly negated or not.
    std::string defined() {
        static const char *const PREDICATES[] = {"p", "-p", "t", "-t", "r", "-r"};
        return PREDICATES[random.below(6)];
    }
    static std::string positive(const std::string &pred) {
        return pred[0] == '-' ? pred.substr(1) : pred;
    }
    LIT_T ground(const std::string &pred) {
        LIT_T l{pred, {}};
        for (unsigned i = arityOf(pred); i > 0; --i)
            l.args.push_back(constant());
        return l;
    }
    // An atom whose arguments come from the terms given, or are constants.
    LIT_T over(const std::string &pred, const std::vector<std::string> &terms) {
        LIT_T l{pred, {}};
        for (unsigned i = arityOf(pred); i > 0; --i)
            l.args.push_back(!terms.empty() && random.chance(70)
                                 ? terms[random.below(unsigned(terms.size()))]
                                 : constant());
        return l;
    }
    // Positive body literals over any terms, binding their variables.
    std::vector<LIT_T> positives(unsigned n, std::vector<std::string> &bound) {
        static const std::vector<std::string> ANY = {"X", "Y", "1", "2"};
        std::vector<LIT_T> body;
        for (; n > 0; --n) {
            LIT_T l = over(random.chance(30) ? "e" : random.chance(15) ? "s" : defined(), ANY);
            for (const std::string &a : l.args)
                if (isVariable(a) && std::find(bound.begin(), bound.end(), a) == bound.end())
                    bound.push_back(a);
            body.push_back(l);
        }
        return body;
    }
    // The negative literals: of ab for Reiter's diagnosis, of the theory's atoms otherwise.
    void negatives(RULE_T &r, bool reiter, bool extended, const std::vector<std::string> &bound) {
        if (!reiter && !extended) return;
        for (unsigned n = random.below(3); n > 0; --n) {
            LIT_T l = over(reiter ? "ab" : random.chance(20) ? "s" : defined(), bound);
            l.naf = true;
            r.body.push_back(l);
        }
    }
    RULE_T rule(bool reiter, bool extended) {
        RULE_T r;
        std::vector<std::string> bound;
        r.body = positives(random.below(3), bound);
        if (reiter && extended && random.chance(30)) r.body.push_back(over("ab", {"X", "1"}));
        for (const LIT_T &l : r.body)
            for (const std::string &a : l.args)
                if (isVariable(a) && std::find(bound.begin(), bound.end(), a) == bound.end())
                    bound.push_back(a);
        r.head.push_back(over(defined(), bound));
        if (extended && random.chance(40))
            r.head.push_back(over(reiter && random.chance(50) ? "ab" : defined(), bound));
        // The head atom, or its strong negation, in its own body.
        if (random.chance(30)) {
            LIT_T mirror = r.head[0];
            if (random.chance(50)) mirror.pred = complementOf(mirror.pred);
            r.body.push_back(mirror);
        }
        negatives(r, reiter, extended, bound);
        return r;
    }
    RULE_T constraint(bool reiter, bool extended) {
        RULE_T c;
        std::vector<std::string> bound;
        c.body = positives(1 + random.below(2), bound);
        if (reiter && extended && random.chance(40)) c.body.push_back(over("ab", bound));
        negatives(c, reiter, extended, bound);
        return c;
    }

    RANDOM random;
};

// Whether the subset-minimal mode accepts the theory.
bool minimalAccepts(const PROBLEM &p) {
    for (const RULE_T &r : p.theory) {
        if (r.head.size() >= 2) return false;
        for (const LIT_T &h : r.head)
            if (h.pred == "ab") return false;
        for (const LIT_T &l : r.body)
            if (p.reiter ? l.pred == "ab" && !l.naf && !r.head.empty() : l.naf) return false;
    }
    if (!p.reiter)
        for (const LIT_T &o : p.observations)
            if (o.naf) return false;
    return true;
}

// The ground instances of the statements, over atoms numbered as they are met.
class BRUTE_GROUNDING {
public:
    explicit BRUTE_GROUNDING(const std::vector<std::string> &edb) : edb(edb.begin(), edb.end()) {}

    void statement(const RULE_T &r) {
        std::vector<std::string> variables;
        auto collect = [&](const LIT_T &l) {
            for (const std::string &a : l.args)
                if (isVariable(a) &&
                    std::find(variables.begin(), variables.end(), a) == variables.end())
                    variables.push_back(a);
        };
        for (const LIT_T &l : r.head)
            collect(l);
        for (const LIT_T &l : r.body)
            collect(l);
        for (unsigned assignment = 0; assignment < (1u << variables.size()); ++assignment) {
            auto value = [&](const std::string &term) {
                auto at = std::find(variables.begin(), variables.end(), term);
                if (at == variables.end()) return term;
                return std::string((assignment >> (at - variables.begin()) & 1) ? "2" : "1");
            };
            auto instance = [&](const LIT_T &l) {
                LIT_T g = l;
                for (std::string &a : g.args)
                    a = value(a);
                return atomText(g);
            };
            BRUTE_RULE g;
            bool holds = true;
            for (const LIT_T &h : r.head)
                g.head |= bit(instance(h));
            for (const LIT_T &l : r.body) {
                std::string a = instance(l);
                if (l.pred == "e") {
                    holds = holds && (edb.count(a) != 0) != l.naf;
                    continue;
                }
                (l.naf ? g.neg : g.pos) |= bit(a);
            }
            if (holds) rules.push_back(g);
        }
    }
    // An atom and its strong negation never hold together.
    void consistency() {
        for (const auto &[atom, b] : atoms)
            if (atom[0] == '-') {
                auto twin = atoms.find(atom.substr(1));
                if (twin != atoms.end()) rules.push_back({0, b | twin->second, 0, {}});
            }
    }
    size_t answerSets() const {
        return bruteForceAnswerSets(static_cast<unsigned>(atoms.size()), rules).size();
    }
    uint32_t bit(const std::string &atom) {
        auto [at, inserted] = atoms.emplace(atom, 1u << atoms.size());
        assert(atoms.size() <= 20);
        return at->second;
    }

    std::vector<BRUTE_RULE> rules;

private:
    std::set<std::string> edb;
    std::map<std::string, uint32_t> atoms;
};

// How many answer sets the theory has with the hypotheses of the set (bits over their numbers).
std::vector<size_t> answerSetsBySubset(const PROBLEM &p) {
    const size_t n = p.hypotheses.size();
    std::vector<size_t> counts(size_t(1) << n);
    for (uint32_t s = 0; s < counts.size(); ++s) {
        BRUTE_GROUNDING g(p.edb);
        for (const RULE_T &r : p.theory)
            g.statement(r);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t h = g.bit(atomText(p.hypotheses[i]));
            if (s >> i & 1)
                g.rules.push_back({h, 0, 0, {}});
            else if (p.reiter)
                g.rules.push_back({0, h, 0, {}}); // no other hypothesis makes it abnormal
        }
        for (const LIT_T &o : p.observations) {
            const uint32_t a = g.bit(atomText(o));
            if (p.reiter && !o.naf)
                g.rules.push_back({a, 0, 0, {}});
            else if (o.naf)
                g.rules.push_back({0, a, 0, {}});
            else
                g.rules.push_back({0, 0, a, {}});
        }
        g.consistency();
        counts[s] = g.answerSets();
    }
    return counts;
}

// "Diagnosis:" and the hypotheses of the line, sorted: the printed order follows instantiation.
std::string normalised(const std::string &line) {
    std::istringstream in(line);
    std::string word;
    std::vector<std::string> words;
    in >> word;
    for (std::string h; in >> h;)
        words.push_back(h);
    std::sort(words.begin(), words.end());
    for (const std::string &h : words)
        word += " " + h;
    return word;
}

enum DIAG_MODE { DIAG_MODE_PLAIN, DIAG_MODE_SINGLE, DIAG_MODE_MINIMAL };

// The lines a mode prints: each set once for each of its answer sets.
std::vector<std::string> expectedLines(const PROBLEM &p, const std::vector<size_t> &counts,
                                       DIAG_MODE mode) {
    std::vector<std::string> lines;
    for (uint32_t s = 0; s < counts.size(); ++s) {
        if (counts[s] == 0) continue;
        if (mode == DIAG_MODE_SINGLE && std::popcount(s) != 1) continue;
        if (mode == DIAG_MODE_MINIMAL) {
            bool droppable = false;
            for (uint32_t w = s; w != 0 && !droppable; w &= w - 1)
                droppable = counts[s & ~(w & -w)] != 0;
            if (droppable) continue;
        }
        std::string line = "Diagnosis:";
        for (size_t i = 0; i < p.hypotheses.size(); ++i)
            if (s >> i & 1) line.append(" ").append(atomText(p.hypotheses[i]));
        lines.insert(lines.end(), counts[s], normalised(line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Options that must not change a diagnosis: each round runs one of them after the defaults.
const char *const DIAG_VARIANTS[] = {"-OR-", "-ORb-", "-OH-", "-OS", "-ORdr-"};

std::string problemText(const PROBLEM &p) {
    std::string text;
    for (const std::string &f : p.edb)
        text += f + ".\n";
    for (const RULE_T &r : p.theory)
        text += ruleText(r);
    return text;
}

std::string entriesText(const std::vector<LIT_T> &entries) {
    std::string text;
    for (const LIT_T &e : entries)
        text += literalText(e) + ".\n";
    return text;
}

constexpr unsigned RANDOM_SHARDS = 4;

class DiagRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(DiagRandom, DiagnosesAgreeWithTheHypothesisSubsets) {
    TEMP_FOLDER dir("diag-random-" + std::to_string(GetParam()));
    const unsigned rounds = scaledRounds(6);
    size_t diagnoses = 0, minimalRuns = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        const uint64_t seed = shiftedSeed(1000 * GetParam() + round);
        DIAG_GENERATOR generator(seed);
        for (bool reiter : {true, false}) {
            const PROBLEM p = generator.problem(reiter);
            const fs::path theory = dir.write("theory.dl", problemText(p));
            const fs::path hypotheses = dir.write("h.hyp", entriesText(p.hypotheses));
            const fs::path observations = dir.write("o.obs", entriesText(p.observations));
            const std::vector<size_t> counts = answerSetsBySubset(p);
            std::vector<DIAG_MODE> modes = {DIAG_MODE_PLAIN, DIAG_MODE_SINGLE};
            if (minimalAccepts(p)) modes.push_back(DIAG_MODE_MINIMAL);
            for (DIAG_MODE mode : modes) {
                static const char *const REITER[] = {"-FR", "-FRsingle", "-FRmin"};
                static const char *const ABDUCTIVE[] = {"-FD", "-FDsingle", "-FDmin"};
                const std::string option = (reiter ? REITER : ABDUCTIVE)[mode];
                const std::vector<std::string> expected = expectedLines(p, counts, mode);
                const bool refused = mode == DIAG_MODE_SINGLE && p.hypotheses.empty();
                minimalRuns += mode == DIAG_MODE_MINIMAL;
                diagnoses += expected.size();
                for (const char *variant : {"", DIAG_VARIANTS[seed % 5]}) {
                    std::vector<std::string> args = {"-silent", option};
                    if (*variant) args.push_back(variant);
                    args.insert(args.end(),
                                {theory.string(), hypotheses.string(), observations.string()});
                    PROCESS_RESULT r = runKex(args);
                    std::vector<std::string> got;
                    for (const std::string &line : splitLines(r.out))
                        got.push_back(normalised(line));
                    std::sort(got.begin(), got.end());
                    SCOPED_TRACE("seed " + std::to_string(seed) + " " + option + " " + variant +
                                 "\n" + problemText(p) + "hypotheses:\n" +
                                 entriesText(p.hypotheses) + "observations:\n" +
                                 entriesText(p.observations));
                    if (refused) {
                        EXPECT_EQ(1, r.status);
                        EXPECT_EQ("Cannot perform single error diagnostic reasoning without "
                                  "hypotheses.\n",
                                  r.err);
                        EXPECT_EQ("", r.out);
                        continue;
                    }
                    EXPECT_EQ(0, r.status);
                    EXPECT_EQ("", r.err);
                    EXPECT_EQ(expected, got);
                }
            }
        }
    }
    // The draws reach diagnoses and the minimal modes.
    EXPECT_GT(diagnoses, rounds);
    EXPECT_GT(minimalRuns, rounds / 2);
}

INSTANTIATE_TEST_SUITE_P(Shards, DiagRandom, ::testing::Range(0u, RANDOM_SHARDS));

} // namespace
