// Helpers of the black-box tests of the model search: runs of the kex executable over program
// text, the answer sets and costs a run printed, and the head cycles of a ground program.
#pragma once

#include "driver/exit.h"
#include "driver/kx.h"
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace kex::test {

// A run of kex that ends itself after the given seconds: a search that never ends fails the
// test instead of hanging the suite.
inline PROCESS_RESULT runKexLimited(std::vector<std::string> args, unsigned seconds = 30) {
    return runKexAfter([seconds] { alarm(seconds); }, std::move(args));
}

// The entry point in a forked child, with the argument vector (its name included), after setup
// has set the test settings the run reads; ends itself after the given seconds, as runKexLimited.
template <class F>
PROCESS_RESULT runMainInChild(std::vector<std::string> args, unsigned seconds, F setup) {
    return runInChild([&] {
        alarm(seconds);
        setup();
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        installProcessEnds();
        std::exit(kxMain(static_cast<int>(args.size()), argv.data()));
    });
}

// The statistics a run wrote on standard error, with the times made equal: two runs that searched
// alike then print the same text.
inline std::string timeless(const std::string &err) {
    static const std::regex time("[0-9]+\\.[0-9]+(e-?[0-9]+)?|[0-9]+e-?[0-9]+|(MC time *: )[^\n]*");
    return std::regex_replace(err, time, "T");
}

// What a plain run printed: its models (atoms sorted) and, with weak constraints, the cost line
// after each; any other line is kept as unexpected.
struct PRINTED_ANSWERS {
    std::vector<std::string> models;     // "{a, b}" with sorted atoms, in printed order
    std::vector<std::string> costs;      // "<[1:1]>" after a model with "Best model: "
    std::vector<std::string> unexpected; // every other line
    bool best = false;                   // models came with "Best model: "
};

inline PRINTED_ANSWERS printedAnswers(const std::string &out) {
    PRINTED_ANSWERS a;
    const std::string bestLabel = "Best model: ", costLabel = "Cost ([Weight:Level]): ";
    for (const std::string &line : splitLines(out)) {
        if (line.rfind(bestLabel, 0) == 0) {
            a.best = true;
            a.models.push_back(sortedModel(line.substr(bestLabel.size())));
        } else if (line.rfind(costLabel, 0) == 0) {
            a.costs.push_back(line.substr(costLabel.size()));
        } else if (!line.empty() && line.front() == '{' && line.back() == '}') {
            a.models.push_back(sortedModel(line));
        } else {
            a.unexpected.push_back(line);
        }
    }
    return a;
}

// A cost in thousandths per level (entry 0 for level 1) as the answers print it: "<[2:1]>",
// "<[1.500:1],[0:2]>".
inline std::string costText(const std::vector<uint64_t> &levels) {
    std::string out = "<";
    for (size_t i = 0; i < levels.size(); ++i) {
        char fraction[8] = "";
        if (levels[i] % 1000)
            std::snprintf(fraction, sizeof fraction, ".%03u", unsigned(levels[i] % 1000));
        out += (i ? ",[" : "[") + std::to_string(levels[i] / 1000) + fraction + ":" +
               std::to_string(i + 1) + "]";
    }
    return out + ">";
}

// Whether two ground atoms of a rule head depend positively on each other: a head cycle. The
// graph has an edge from every head atom to every positive body atom of the same rule; atoms
// are dense numbers below atomCount. Iterative Tarjan, so that large programs are fine.
struct GROUND_RULE_SHAPE {
    std::vector<unsigned> head, positiveBody;
};

inline bool hasHeadCycle(unsigned atomCount, const std::vector<GROUND_RULE_SHAPE> &rules) {
    std::vector<std::vector<unsigned>> edges(atomCount);
    for (const auto &r : rules)
        if (r.head.size() > 1)
            for (unsigned h : r.head)
                edges[h].insert(edges[h].end(), r.positiveBody.begin(), r.positiveBody.end());
    for (const auto &r : rules)
        if (r.head.size() == 1)
            edges[r.head[0]].insert(edges[r.head[0]].end(), r.positiveBody.begin(),
                                    r.positiveBody.end());
    const unsigned none = ~0u;
    std::vector<unsigned> index(atomCount, none), low(atomCount, 0), component(atomCount, none);
    std::vector<bool> onStack(atomCount, false);
    std::vector<unsigned> stack;
    std::vector<std::pair<unsigned, size_t>> calls; // atom, next edge to follow
    unsigned counter = 0, components = 0;
    for (unsigned root = 0; root < atomCount; ++root) {
        if (index[root] != none) continue;
        calls.emplace_back(root, 0);
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!calls.empty()) {
            auto &[v, next] = calls.back();
            if (next < edges[v].size()) {
                unsigned w = edges[v][next++];
                if (index[w] == none) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    calls.emplace_back(w, 0);
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                unsigned w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component[w] = components;
                } while (w != v);
                ++components;
            }
            unsigned done = v;
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[done]);
        }
    }
    for (const auto &r : rules)
        for (size_t i = 0; i < r.head.size(); ++i)
            for (size_t j = i + 1; j < r.head.size(); ++j)
                if (r.head[i] != r.head[j] && component[r.head[i]] == component[r.head[j]])
                    return true;
    return false;
}

// A ground program read back with its atoms as text.
struct RESIDUAL {
    struct STATEMENT {
        std::vector<std::string> head, pos, neg;
    };
    std::set<std::string> derived; // the facts derived to be true in every answer set
    std::vector<STATEMENT> rules, constraints, weak;
    bool aggregate = false; // an aggregate literal is left
    int status = -1;

    bool headCycle() const {
        std::map<std::string, unsigned> number;
        auto atom = [&](const std::string &text) {
            return number.emplace(text, static_cast<unsigned>(number.size())).first->second;
        };
        std::vector<GROUND_RULE_SHAPE> shapes;
        for (const STATEMENT &r : rules) {
            GROUND_RULE_SHAPE shape;
            for (const std::string &h : r.head)
                shape.head.push_back(atom(h));
            for (const std::string &b : r.pos)
                shape.positiveBody.push_back(atom(b));
            shapes.push_back(std::move(shape));
        }
        return hasHeadCycle(static_cast<unsigned>(number.size()), shapes);
    }
};

// The ground program a run searches, as the dump options print it before the search: ground
// rules, constraints and weak constraints, and the atoms of the interpretation's true part.
inline RESIDUAL groundProgramOfRun(const std::filesystem::path &program) {
    PROCESS_RESULT r =
        runKexLimited({"-silent", "--print-gidb", "--print-gconstraints", "--print-gwconstraints",
                       "--print-interpret", "-n=1", program.string()});
    RESIDUAL residual;
    residual.status = r.status;
    auto body = [](const std::string &text, RESIDUAL::STATEMENT &s) {
        for (const std::string &literal : modelAtoms("{" + text + "}")) {
            if (literal.rfind("not ", 0) == 0)
                s.neg.push_back(literal.substr(4));
            else
                s.pos.push_back(literal);
        }
    };
    for (const std::string &line : splitLines(r.out)) {
        if (line.empty()) continue;
        if (line.rfind("< {", 0) == 0) { // the last dump: the models follow
            for (const std::string &a : modelAtoms(line.substr(2, line.find("} , {") - 1)))
                residual.derived.insert(a);
            break;
        }
        if (line.find('#') != std::string::npos) residual.aggregate = true;
        RESIDUAL::STATEMENT s;
        if (line.rfind(":~ ", 0) == 0) {
            body(line.substr(3, line.rfind(". [") - 3), s);
            residual.weak.push_back(std::move(s));
        } else if (line.rfind(":- ", 0) == 0) {
            body(line.substr(3, line.size() - 4), s);
            residual.constraints.push_back(std::move(s));
        } else {
            std::string rule = line.substr(0, line.size() - 1); // without the final "."
            size_t neck = rule.find(" :- ");
            std::string head = rule.substr(0, neck);
            for (size_t start = 0;;) {
                size_t bar = head.find(" v ", start);
                s.head.push_back(head.substr(start, bar - start));
                if (bar == std::string::npos) break;
                start = bar + 3;
            }
            if (neck != std::string::npos) body(rule.substr(neck + 4), s);
            residual.rules.push_back(std::move(s));
        }
    }
    return residual;
}

} // namespace kex::test
