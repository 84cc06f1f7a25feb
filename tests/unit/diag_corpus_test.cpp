// The answer-set corpus as diagnosis theories without hypotheses: observing atoms keeps exactly
// the answer sets that hold them, and each such answer set is the empty diagnosis. So an
// observation of atom a prints one line "Diagnosis:" per answer set that contains a, and
// "not a" one per answer set without it. While the model search is not built, a program that
// needs it must end with the "not available" line and print nothing.
#include "corpus_util.h"
#include "driver_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// Whether an observation file can state the atom: no strong negation, no function term and
// no negative number.
bool observable(const std::string &atom) {
    static const std::regex form("[a-z][A-Za-z0-9_]*(\\(([a-z][A-Za-z0-9_]*|[0-9]{1,9})(,([a-z]["
                                 "A-Za-z0-9_]*|[0-9]{1,9}))*\\))?");
    return std::regex_match(atom, form);
}

struct OUTCOME {
    bool notAvailable = false;
    size_t diagnoses = 0; // lines "Diagnosis:"
    bool clean = true;    // nothing else printed, status 0
};

OUTCOME diagnose(const fs::path &program, const fs::path &observations) {
    PROCESS_RESULT r = runKex({"-silent", "-FD", program.string(), observations.string()});
    OUTCOME o;
    std::vector<std::string> err = splitLines(r.err);
    if (r.status == 1 && r.out.empty() && err.size() == 1 &&
        err[0] == "The model search is not available yet.") {
        o.notAvailable = true;
        return o;
    }
    o.clean = r.status == 0 && r.err.empty();
    for (const std::string &line : splitLines(r.out)) {
        if (line == "Diagnosis:")
            ++o.diagnoses;
        else
            o.clean = false;
    }
    return o;
}

class TempDir {
public:
    TempDir() : path(fs::temp_directory_path() / ("kex-diag-corpus-" + std::to_string(getpid()))) {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path write(const std::string &name, const std::string &text) const {
        fs::path p = path / name;
        std::ofstream(p) << text;
        return p;
    }
    fs::path path;
};

} // namespace

TEST(DiagCorpus, ObservationsSelectTheAnswerSetsThatHoldThem) {
    TempDir dir;
    size_t decidedChecked = 0;
    bool searchMissing = false;
    for (const fs::path &program : corpusPrograms(corpusDir())) {
        if (program.filename().string().rfind("weak-", 0) == 0) continue; // optima move
        const bool decided = program.parent_path().filename() == "decided";
        if (!decided && searchMissing) continue;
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
        if (no.notAvailable) {
            // Only a program that needs the search may stop here; then every other one does.
            EXPECT_FALSE(decided);
            searchMissing = true;
            continue;
        }
        EXPECT_TRUE(no.clean);
        EXPECT_EQ(models.size() - with, no.diagnoses);
        if (decided) {
            // Every observable atom of the one answer set at once.
            std::string all;
            for (const std::string &b : observed)
                all += b + ".\n";
            OUTCOME every = diagnose(program, dir.write("all.obs", all));
            EXPECT_TRUE(every.clean && !every.notAvailable);
            EXPECT_EQ(1u, every.diagnoses);
            ++decidedChecked;
        } else {
            OUTCOME yes = diagnose(program, dir.write("yes.obs", a + ".\n"));
            if (yes.notAvailable) {
                searchMissing = true;
                continue;
            }
            EXPECT_TRUE(yes.clean);
            EXPECT_EQ(with, yes.diagnoses);
        }
    }
    EXPECT_GT(decidedChecked, 50u);
}
