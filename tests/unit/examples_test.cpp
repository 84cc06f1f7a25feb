// The examples that ship with the sources: every command the README shows works, and so does
// every mode it names for an example.
#include "support/case_file.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

const std::string SOURCES = KEX_SOURCE_DIR;

// The arguments of every "./build/kex" command in the README's code: its code spans and its
// indented lines, up to the end of the code or a following "&&".
std::vector<std::vector<std::string>> readmeCommands() {
    std::ifstream in(SOURCES + "/README.md");
    std::string text, line;
    std::vector<std::string> code;
    while (std::getline(in, line)) {
        if (line.rfind("    ", 0) == 0) {
            code.push_back(line);
        } else {
            text += line;
            text += ' ';
        }
    }
    // A code span may run over a line end; the odd pieces are inside spans.
    std::istringstream spans(text);
    for (int i = 0; std::getline(spans, line, '`'); ++i)
        if (i % 2 == 1) code.push_back(line);

    std::vector<std::vector<std::string>> commands;
    const std::string program = "./build/kex ";
    for (const std::string &c : code) {
        for (size_t at = c.find(program); at != std::string::npos; at = c.find(program, at + 1)) {
            size_t end = c.find("&&", at);
            std::istringstream words(c.substr(at + program.size(), end - at - program.size()));
            std::vector<std::string> args;
            for (std::string w; words >> w;)
                args.push_back(w);
            commands.push_back(args);
        }
    }
    return commands;
}

PROCESS_RESULT runInSources(std::vector<std::string> args) {
    return runKexAfter([] { (void)!chdir(SOURCES.c_str()); }, std::move(args));
}

TEST(Examples, EveryReadmeCommandWorks) {
    std::vector<std::vector<std::string>> commands = readmeCommands();
    EXPECT_FALSE(commands.empty()) << "no command found in README.md";
    for (const std::vector<std::string> &args : commands) {
        std::string shown;
        for (const std::string &a : args)
            shown += " " + a;
        PROCESS_RESULT r = runInSources(args);
        EXPECT_EQ(r.status, 0) << shown << "\n" << r.err;
        EXPECT_EQ(r.err, "") << shown;
        EXPECT_NE(r.out, "") << shown;
    }
}

TEST(Examples, EveryModeTheReadmeNames) {
    struct ROW {
        std::vector<std::string> args;
        const char *out; // compared as a multiset of lines, each diagnosis as a set
    } rows[] = {
        {{"-FD", "examples/lawn.dl", "examples/lawn.hyp", "examples/lawn.obs"},
         "Diagnosis: rain sprinkler\nDiagnosis: sprinkler\nDiagnosis: rain\n"},
        {{"-FDmin", "examples/lawn.dl", "examples/lawn.hyp", "examples/lawn.obs"},
         "Diagnosis: rain\nDiagnosis: sprinkler\n"},
        {{"-FDsingle", "examples/lawn.dl", "examples/lawn.hyp", "examples/lawn.obs"},
         "Diagnosis: rain\nDiagnosis: sprinkler\n"},
        {{"-FDmincost", "examples/lawn.dl", "examples/lawn_costs.hyp", "examples/lawn.obs"},
         "Diagnosis: sprinkler\n"},
        {{"-FR", "examples/circuit.dl", "examples/circuit.hyp", "examples/circuit.obs"},
         "Diagnosis: ab(c1)\nDiagnosis: ab(c2)\nDiagnosis: ab(c1) ab(c2)\n"},
        {{"-FRmin", "examples/circuit.dl", "examples/circuit.hyp", "examples/circuit.obs"},
         "Diagnosis: ab(c1)\nDiagnosis: ab(c2)\n"},
        {{"-FRsingle", "examples/circuit.dl", "examples/circuit.hyp", "examples/circuit.obs"},
         "Diagnosis: ab(c1)\nDiagnosis: ab(c2)\n"},
        {{"-FPsec", "examples/blocks.dl", "examples/blocks.plan"},
         "PLAN: move(c,table); move(b,c); move(a,b)\n"},
    };
    for (ROW &row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.begin(), "-silent");
        PROCESS_RESULT r = runInSources(args);
        EXPECT_EQ(r.status, 0) << row.args[0] << "\n" << r.err;
        EXPECT_EQ(r.err, "") << row.args[0];
        EXPECT_EQ(canonical(r.out), canonical(row.out)) << row.args[0];
    }
}

} // namespace
