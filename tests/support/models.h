// The one reader of printed models for the tests: a model line "{a, p(1,"x, y"), q({b, c})}"
// split into its atoms, and the same line with its atoms sorted, so that models whose order
// follows instantiation compare as sets.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace kex::test {

// Splits the inside of "{...}" at the ", " that lie outside quotes, parentheses and braces.
inline std::vector<std::string> splitAtoms(const std::string &inner) {
    std::vector<std::string> atoms;
    int depth = 0;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < inner.size(); ++i) {
        char ch = inner[i];
        if (ch == '"') quoted = !quoted;
        if (!quoted && (ch == '(' || ch == '{')) ++depth;
        if (!quoted && (ch == ')' || ch == '}')) --depth;
        if (!quoted && depth == 0 && ch == ',' && i + 1 < inner.size() && inner[i + 1] == ' ') {
            atoms.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        cur += ch;
    }
    if (!cur.empty()) atoms.push_back(cur);
    return atoms;
}

// The atoms of a model line "{a, b(1,2)}", sorted by their text; none for any other line.
inline std::vector<std::string> modelAtoms(const std::string &model) {
    if (model.size() < 2 || model.front() != '{' || model.back() != '}') return {};
    std::vector<std::string> atoms = splitAtoms(model.substr(1, model.size() - 2));
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

// A model line "{a, b(1,2)}" with its atoms sorted by their text; any other line as it is.
inline std::string sortedModel(const std::string &model) {
    if (model.size() < 2 || model.front() != '{' || model.back() != '}') return model;
    std::vector<std::string> atoms = modelAtoms(model);
    std::string out = "{";
    for (size_t i = 0; i < atoms.size(); ++i)
        out += (i ? ", " : "") + atoms[i];
    return out + "}";
}

} // namespace kex::test
