// Rules of more than 65,535 literals through the executable: reading, instantiation, the
// dependency graph, the search and the model check must neither wrap a count nor take time
// that grows with the square of a rule's length. Each program is written out here, at a size
// where a 16-bit count has wrapped and a quadratic step takes minutes.
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

constexpr int N = 70000;

std::string atoms(const char *name, const char *sign, const char *separator) {
    std::string s;
    for (int k = 0; k < N; ++k) {
        if (k) s += separator;
        s += sign;
        s += name;
        s += '(' + std::to_string(k) + ')';
    }
    return s;
}

// The models a run printed, each reduced to the atoms not named in hidden, of which it must
// hold exactly N (so that the N atoms every model holds need not be spelled out).
std::set<std::string> run(const std::string &name, const std::string &program,
                          const std::vector<std::string> &options,
                          const std::vector<std::string> &hidden) {
    TEMP_FOLDER folder("large-" + name);
    std::vector<std::string> args{"-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(folder.write(name + ".kex", program).string());
    PROCESS_RESULT r = runKexLimited(args, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PRINTED_ANSWERS a = printedAnswers(r.out);
    EXPECT_TRUE(a.unexpected.empty());
    std::set<std::string> models;
    for (const std::string &m : a.models) {
        std::string kept = "{";
        int hiddenAtoms = 0;
        for (const std::string &atom : modelAtoms(m)) {
            bool hide = false;
            for (const std::string &h : hidden)
                hide |= atom.rfind(h + "(", 0) == 0;
            hiddenAtoms += hide;
            if (hide) continue;
            if (kept.size() > 1) kept += ", ";
            kept += atom;
        }
        EXPECT_EQ(hiddenAtoms, hidden.empty() ? 0 : N);
        EXPECT_TRUE(models.insert(kept + "}").second) << "a model came twice";
    }
    return models;
}

} // namespace

// One head of N atoms; every atom but the last is ruled out, so the last one holds alone.
TEST(LargeRules, HeadOfManyAtoms) {
    std::string program = atoms("h", "", " v ") + ".\n";
    for (int k = 0; k + 1 < N; ++k)
        program += ":- h(" + std::to_string(k) + ").\n";
    for (const char *heuristic : {"-OH", "-OH-"})
        EXPECT_EQ(run("head", program, {heuristic}, {}),
                  std::set<std::string>{"{h(" + std::to_string(N - 1) + ")}"});
}

// The same head closed into one cycle of N rules: a head cycle, so each candidate goes to the
// model check; the one answer set holds every atom, a candidate with fewer is no model.
TEST(LargeRules, HeadCycleThroughManyAtoms) {
    std::string program = atoms("h", "", " v ") + ".\n";
    for (int k = 0; k + 1 < N; ++k)
        program += "h(" + std::to_string(k + 1) + ") :- h(" + std::to_string(k) + ").\n";
    program += "h(0) :- h(" + std::to_string(N - 1) + ").\nq v r.\n";
    for (const char *mode : {"-OMm=0", "-OMm=1", "-OMm=5"})
        EXPECT_EQ(run("cycle", program, {mode}, {"h"}), (std::set<std::string>{"{q}", "{r}"}))
            << mode;
}

// Bodies of N positive and of N negative literals. Every b(k) holds and no c(k): k holds, k2
// only with x; z (against every b) fails and w (against every c) holds. A count that wrapped
// at 16 bits would fire k2 without x, or z.
TEST(LargeRules, BodiesOfManyLiterals) {
    std::string program = "x v y.\n";
    for (int k = 0; k < N; ++k) {
        std::string n = std::to_string(k);
        program += "b(" + n + ") v c(" + n + ").\n:- c(" + n + ").\n";
    }
    std::string bs = atoms("b", "", ", ");
    program += "k :- " + bs + ".\nk2 :- " + bs + ", x.\n";
    program += "z :- " + atoms("b", "not ", ", ") + ".\n";
    program += "w :- " + atoms("c", "not ", ", ") + ".\n";
    EXPECT_EQ(run("body", program, {}, {"b"}),
              (std::set<std::string>{"{k, k2, w, x}", "{k, w, y}"}));
}
