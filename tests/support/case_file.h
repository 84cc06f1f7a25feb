// The reader of end-to-end case files (tests/e2e/runner.cpp describes the format) and the
// comparison form of their outputs, shared by the runner and every test that reads or writes
// cases.
#pragma once

#include "support/models.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kex::test {

// readBack defaults to true and status to 0. Files keep the order in which their sections first
// appear, and normalize collects patterns in header order.
struct CASE {
    std::string args;
    bool sets = false;
    bool readBack = true;
    std::string stdoutTo; // a file standard output goes to instead of being captured
    std::vector<std::string> normalize;
    std::vector<std::pair<std::string, std::string>> files;
    bool hasStdin = false;
    std::string stdinText, stdoutText, stderrText;
    int status = 0;
};

// Parses a case file into its runs: one unnamed run, or one per "=== case" line.
inline bool parseCase(const std::string &text, std::vector<std::pair<std::string, CASE>> &runs,
                      std::string &error) {
    // shared gathers everything before the first case line, and c points at the CASE now being
    // filled. target is the text that section lines are appended to, and it is null while header
    // lines are expected.
    std::istringstream in(text);
    std::string line, section, name;
    CASE shared;
    CASE *c = &shared;
    bool inCase = false;
    std::string *target = nullptr;
    std::string statusText;
    // A status section becomes a number only when it ends, at the next case line or at the end of
    // the text, and std::stoi reads its leading integer, so "3\n" gives 3. An empty status section
    // leaves the inherited status.
    auto finishStatus = [&]() {
        if (!statusText.empty()) c->status = std::stoi(statusText);
        statusText.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            std::istringstream h(line.substr(4));
            h >> section;
            if (section == "case") {
                // The one empty line before a case line is dropped from the section it ended: a
                // stdout of "{a}\n\n" keeps "{a}\n", and a section holding just "\n" becomes
                // empty.
                if (target && (*target == "\n" || target->ends_with("\n\n"))) target->pop_back();
                finishStatus();
                h >> name;
                // Each run starts as a copy of shared, which no line after the first case line
                // changes, so runs never inherit from each other.
                runs.emplace_back(name, shared);
                c = &runs.back().second;
                inCase = true;
                target = nullptr;
                continue;
            }
            if (section == "file") {
                h >> name;
                // A file that is already present is cleared and refilled in place, so it keeps its
                // position.
                auto same = std::find_if(c->files.begin(), c->files.end(),
                                         [&](const auto &f) { return f.first == name; });
                if (same == c->files.end()) {
                    c->files.emplace_back(name, "");
                    target = &c->files.back().second;
                } else {
                    same->second.clear();
                    target = &same->second;
                }
            } else if (section == "stdin") {
                c->hasStdin = true;
                target = &c->stdinText;
            } else if (section == "stdout") {
                target = &c->stdoutText;
            } else if (section == "stderr") {
                target = &c->stderrText;
            } else if (section == "status") {
                statusText.clear();
                target = &statusText;
            } else {
                error = "unknown section " + section;
                return false;
            }
            // Inside a run a section replaces what it inherited. Before the first case line only
            // file sections are cleared, so a repeated stdout section adds to the earlier text.
            if (inCase) target->clear();
            continue;
        }
        // Lines count as headers until a section opens in the current run; once one opens, every
        // line, including blank ones and those starting with '#', belongs to it.
        if (!target) {
            if (line.empty() || line[0] == '#') continue;
            auto colon = line.find(':');
            if (colon == std::string::npos) {
                error = "bad header line: " + line;
                return false;
            }
            std::string key = line.substr(0, colon), value = line.substr(colon + 1);
            // One space after the colon is dropped, so "args: -silent p" gives "-silent p".
            if (!value.empty() && value[0] == ' ') value.erase(0, 1);
            if (key == "args")
                c->args = value;
            else if (key == "compare")
                c->sets = value == "sets";
            else if (key == "normalize")
                c->normalize.push_back(value);
            else if (key == "readback" && value == "no")
                c->readBack = false;
            else if (key == "stdout-to")
                c->stdoutTo = value;
            else {
                // A readback header whose value is not "no" also ends up here, as an unknown
                // header, while any compare value other than "sets" means exact comparison.
                error = "unknown header " + key;
                return false;
            }
            continue;
        }
        *target += line;
        *target += '\n';
    }
    finishStatus();
    // A file without any case line is one run with an empty name.
    if (!inCase) runs.emplace_back("", shared);
    return true;
}

// Single quotes group blanks into one argument and are dropped. any marks a quoted empty argument,
// so "-x 'a b' ''" gives -x, "a b" and an empty argument, while repeated blanks give nothing.
inline std::vector<std::string> splitArgs(const std::string &s) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char ch : s) {
        if (ch == '\'') {
            quoted = !quoted;
            any = true;
        } else if (ch == ' ' && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += ch;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

// Splits at top-level blanks (outside quotes and parentheses).
inline std::vector<std::string> splitItems(const std::string &text) {
    // Double quotes toggle quoting, and parentheses outside quotes change the depth, so `p(a, b)
    // q` gives "p(a, b)" and "q".
    std::vector<std::string> items;
    int depth = 0;
    bool quoted = false;
    std::string cur;
    for (char ch : text) {
        if (ch == '"') quoted = !quoted;
        if (!quoted && ch == '(') ++depth;
        if (!quoted && ch == ')') --depth;
        if (!quoted && depth == 0 && ch == ' ') {
            if (!cur.empty()) items.push_back(cur);
            cur.clear();
            continue;
        }
        cur += ch;
    }
    if (!cur.empty()) items.push_back(cur);
    return items;
}

// The literals of one step of a plan, sorted.
inline std::string sortedStep(const std::string &step) {
    std::vector<std::string> literals = splitAtoms(step);
    std::sort(literals.begin(), literals.end());
    std::string out;
    for (size_t i = 0; i < literals.size(); ++i)
        out += (i ? ", " : "") + literals[i];
    return out;
}

// A "STATE", "ACTIONS" or "PLAN" line with the literals of each step sorted.
inline bool canonicalPlanLine(std::string &line) {
    // Any line starting with "PLAN" counts as a plan. Only plans are split at "; " into steps and
    // have a trailing "  COST: " part set aside, so step order is kept and only literals within a
    // step move. Other lines, and lines without ": ", return false and stay unchanged.
    bool plan = line.rfind("PLAN", 0) == 0;
    if (!plan && line.rfind("STATE ", 0) != 0 && line.rfind("ACTIONS: ", 0) != 0) return false;
    size_t colon = line.find(": ");
    if (colon == std::string::npos) return false;
    std::string label = line.substr(0, colon + 2), rest = line.substr(colon + 2), cost;
    if (size_t at = rest.find("  COST: "); plan && at != std::string::npos) {
        cost = rest.substr(at);
        rest.erase(at);
    }
    std::string out = label;
    size_t start = 0;
    for (;;) {
        size_t end = plan ? rest.find("; ", start) : std::string::npos;
        out += sortedStep(rest.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        out += "; ";
        start = end + 2;
    }
    line = out + cost;
    return true;
}

inline std::string canonical(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    const std::string diagnosis = "Diagnosis:";
    // Diagnosis lines, plan lines and model lines are tried in that order. The final sort of all
    // lines makes the comparison ignore line order, and since every line gets a newline, a missing
    // one at the end makes no difference.
    while (std::getline(in, line)) {
        if (line.rfind(diagnosis, 0) == 0) {
            std::vector<std::string> items = splitItems(line.substr(diagnosis.size()));
            std::sort(items.begin(), items.end());
            line = diagnosis;
            for (const auto &item : items)
                line += " " + item;
            lines.push_back(line);
            continue;
        }
        if (canonicalPlanLine(line)) {
            lines.push_back(line);
            continue;
        }
        auto open = line.find('{');
        // A model line needs a '{' and must end in '}'; the label before the first brace is kept
        // as it is.
        if (open != std::string::npos && !line.empty() && line.back() == '}') {
            std::vector<std::string> atoms =
                splitAtoms(line.substr(open + 1, line.size() - open - 2));
            std::sort(atoms.begin(), atoms.end());
            std::string rebuilt = line.substr(0, open + 1);
            for (size_t i = 0; i < atoms.size(); ++i)
                rebuilt += (i ? ", " : "") + atoms[i];
            line = rebuilt + "}";
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto &l : lines)
        out += l + "\n";
    return out;
}

// The program files of a case file's runs, each (name, text) once, in the order met.
inline std::vector<std::pair<std::string, std::string>>
caseFiles(const std::vector<std::pair<std::string, CASE>> &runs) {
    std::vector<std::pair<std::string, std::string>> files;
    // A file counts as seen only when both its name and its text match, so one name with two texts
    // appears twice.
    for (const auto &run : runs)
        for (const auto &file : run.second.files)
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    return files;
}

} // namespace kex::test
