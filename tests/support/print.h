// The one text printer of the tests: what operator<< writes for a value, and a list one item
// a line.
#pragma once

#include <sstream>
#include <string>

namespace kex::test {

template <class T>
std::string text(const T &x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

template <class L>
std::string lines(const L &list) {
    std::string out;
    for (const auto &x : list)
        out += text(x) + "\n";
    return out;
}

} // namespace kex::test
