// Instantiation through the kex executable: the options that change how instantiation works
// must not change what it produces, the residual program of "-instantiate" must read back to
// the same model, and every program of the decided corpus must give its answer.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// The program's lines of output, models with sorted atoms, the lines sorted.
std::vector<std::string> canonicalLines(const std::string &out) {
    std::vector<std::string> lines;
    for (const std::string &line : splitLines(out))
        lines.push_back(sortedModel(line));
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct PROGRAM {
    const char *name;
    const char *text;
    bool decided;  // stratified and without disjunction: a model without search
    bool builtins; // "-OGo0" and "-OGo1" refuse it
};

const PROGRAM programs[] = {
    {"linear", "e(1,2). e(2,3). e(3,4). e(4,2).\nt(X,Y) :- e(X,Y). t(X,Z) :- t(X,Y), e(Y,Z).", true,
     false},
    {"nonlinear",
     "e(1,2). e(2,3). e(3,4). e(4,5). e(5,1).\nt(X,Y) :- e(X,Y). t(X,Z) :- t(X,Y), t(Y,Z).", true,
     false},
    {"idbfacts", "t(1,2). t(3,4). e(2,3). e(4,1).\nt(X,Y) :- e(X,Y). t(X,Z) :- t(X,Y), t(Y,Z).",
     true, false},
    {"strata",
     "n(1). n(2). n(3). e(1,2). e(2,3).\nr(X) :- e(1,X). r(Y) :- r(X), e(X,Y).\n"
     "u(X) :- n(X), not r(X). w(X) :- u(X), not e(X,3).",
     true, false},
    {"functions",
     "n(z). m(z). m(s(z)). n(s(X)) :- n(X), m(X).\n"
     "p(f(X,Y)) :- n(X), n(Y). q(X) :- p(f(X,X)).",
     true, false},
    {"arithmetic",
     "#maxint = 9.\nv(1). v(2). v(3). e(1,2). e(2,3). e(3,1). e(1,3).\n"
     "tri(X,Y,Z) :- e(X,Y), e(Y,Z), e(Z,X), X < Y, Y < Z.\n"
     "s(X,Z) :- v(X), v(Y), Z = X + Y, Z < 6. k(X) :- #int(X), X > 7.",
     true, true},
    {"undefined",
     "e(1,2). e(2,3). e(3,1). e(3,4).\nt(X,Y) v u(X,Y) :- e(X,Y).\n"
     "t(X,Z) :- t(X,Y), t(Y,Z).\n:- t(X,X), u(X,X).",
     false, false},
    {"unstratified",
     "d(1). d(2). d(3). e(1,2). e(2,3).\n"
     "a(X) :- d(X), not b(X). b(X) :- d(X), not a(X).\n"
     "r(X,Y) :- e(X,Y), a(X). r(X,Z) :- r(X,Y), e(Y,Z), not b(Z).",
     false, false},
    {"weak",
     "p(1). p(2). q(1,a). q(2,b).\nr(X) v s(X) :- p(X).\n"
     ":~ r(X), q(X,Y). [X:1]\n:~ s(X). [1.5:2]",
     false, false},
};

struct OPTION_SET {
    std::vector<std::string> args;
    bool orderOnly; // changes the order of the work only (not semi-naive evaluation)
};

} // namespace

// Every program under every option set: the same model for the decided ones, the same
// residual program for all. Naive evaluation ("-OGs-") also emits again, in later iterations,
// rules it emitted before, so its residual program is compared as a set of lines. The fast
// path ("-OGp-") only takes variable-free programs and none of these is.
TEST(GroundingPipeline, OptionsDoNotChangeModelsOrResidualPrograms) {
    TEMP_FOLDER folder("grounding");
    const OPTION_SET sets[] = {{{"-OGs-"}, false},
                               {{"-OGo0"}, true},
                               {{"-OGo1"}, true},
                               {{"-OGp-"}, true},
                               {{"-OGo1", "-OGs-"}, false}};
    for (const PROGRAM &p : programs) {
        std::string file = folder.write(std::string(p.name) + ".dl", p.text);
        PROCESS_RESULT baseModel = runKex({"-silent", file});
        PROCESS_RESULT baseResidual = runKex({"-silent", "-instantiate", file});
        ASSERT_EQ(baseResidual.status, 0) << p.name << "\n" << baseResidual.err;
        if (p.decided) {
            ASSERT_EQ(baseModel.status, 0) << p.name << "\n" << baseModel.err;
        }
        std::vector<std::string> residual = canonicalLines(baseResidual.out);
        for (const OPTION_SET &o : sets) {
            bool reorder = std::find(o.args.begin(), o.args.end(), "-OGo0") != o.args.end() ||
                           std::find(o.args.begin(), o.args.end(), "-OGo1") != o.args.end();
            if (p.builtins && reorder) continue;
            std::string label = std::string(p.name);
            for (const std::string &a : o.args)
                label += " " + a;
            std::vector<std::string> args = o.args;
            args.insert(args.begin(), "-silent");
            args.push_back(file);
            if (p.decided) {
                PROCESS_RESULT model = runKex(args);
                EXPECT_EQ(model.status, 0) << label;
                EXPECT_EQ(canonicalLines(model.out), canonicalLines(baseModel.out)) << label;
            }
            args.insert(args.begin() + 1, "-instantiate");
            std::vector<std::string> other = canonicalLines(runKex(args).out);
            if (o.orderOnly) {
                EXPECT_EQ(other, residual) << label;
            } else {
                EXPECT_EQ(std::set<std::string>(other.begin(), other.end()),
                          std::set<std::string>(residual.begin(), residual.end()))
                    << label;
            }
        }
    }
}

// The residual program of a decided program is its model as facts: read back, it gives the
// same model. Without projection: its auxiliary predicates would be read back as the user's.
TEST(GroundingPipeline, ResidualProgramReadsBackToTheSameModel) {
    TEMP_FOLDER folder("grounding");
    for (const PROGRAM &p : programs) {
        if (!p.decided) continue;
        std::string file = folder.write(std::string(p.name) + ".dl", p.text);
        PROCESS_RESULT model = runKex({"-silent", file});
        PROCESS_RESULT residual = runKex({"-silent", "-ORp-", "-instantiate", file});
        ASSERT_EQ(residual.status, 0) << p.name;
        std::string again = folder.write(std::string(p.name) + ".residual.dl", residual.out);
        PROCESS_RESULT reread = runKex({"-silent", again});
        EXPECT_EQ(reread.status, 0) << p.name << "\n" << reread.err;
        EXPECT_EQ(canonicalLines(reread.out), canonicalLines(model.out)) << p.name;
    }
}

// Every program of the corpus's decided folder prints exactly its answer set.
TEST(GroundingPipeline, DecidedCorpusProgramsGiveTheirAnswerSets) {
    std::vector<fs::path> files = corpusPrograms(corpusDir() / "decided");
    ASSERT_FALSE(files.empty());
    for (const fs::path &file : sampled(files)) {
        PROCESS_RESULT r = runKex({"-silent", file.string()});
        EXPECT_EQ(r.status, 0) << file << "\n" << r.err;
        EXPECT_EQ(r.err, "") << file;
        EXPECT_EQ(canonicalLines(r.out), canonicalLines(expectedAnswer(file))) << file;
    }
}
