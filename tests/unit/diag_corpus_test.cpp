// The answer-set corpus as diagnosis theories without hypotheses: observing atoms keeps exactly
// the answer sets that hold them, and each such answer set is the empty diagnosis. So an
// observation of atom a prints one line "Diagnosis:" per answer set that contains a, and
// "not a" one per answer set without it. The programs are split into shards that run as tests
// of their own, in parallel.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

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

} // namespace
