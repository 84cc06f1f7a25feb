// Helpers of the tests that walk the answer-set corpus or compare printed models: where the
// test data lies, the corpus programs in a fixed order, their expected answers, and a run's
// answer sets in the corpus's form.
#pragma once

#include "support/files.h"
#include "support/models.h"
#include "support/sample.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kex::test {

// The tests folder: the corpus and the end-to-end cases lie below it.
inline const std::filesystem::path &testsDir() {
    static const std::filesystem::path dir =
        std::filesystem::path(__FILE__).parent_path().parent_path();
    return dir;
}

inline std::filesystem::path corpusDir() {
    return testsDir() / "corpus";
}

// The programs (*.kex) below the folder, its subfolders included, whose names begin with the
// prefix, sorted.
inline std::vector<std::filesystem::path> corpusPrograms(const std::filesystem::path &dir,
                                                         const std::string &prefix = "") {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().extension() == ".kex" &&
            entry.path().filename().string().rfind(prefix, 0) == 0)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The answer sets the independent solver found for a corpus program, as its file holds them.
inline std::string expectedAnswer(const std::filesystem::path &program) {
    std::filesystem::path file = program;
    file.replace_extension(".expected");
    return readFile(file);
}

inline std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The answer sets and the cost line of a run, in the corpus's own form: the models sorted
// as sets, then "cost <...>" for an optimisation run; any other line is kept, marked.
inline std::vector<std::string> answerOf(const std::string &out) {
    std::vector<std::string> models;
    std::string cost;
    for (const std::string &line : splitLines(out)) {
        if (line.rfind("Best model: ", 0) == 0)
            models.push_back(sortedModel(line.substr(12)));
        else if (line.rfind("Cost ([Weight:Level]): ", 0) == 0)
            cost = std::string("cost ").append(line, 23);
        else if (!line.empty() && line[0] == '{')
            models.push_back(sortedModel(line));
        else
            models.push_back(std::string("unexpected line: ").append(line));
    }
    std::sort(models.begin(), models.end());
    if (!cost.empty()) models.push_back(cost);
    return models;
}

} // namespace kex::test
