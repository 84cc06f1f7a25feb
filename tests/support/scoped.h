// The one guard for process-wide settings in tests: sets a variable for a scope and gives it
// back its value at the end, also when an assertion leaves the test early.
#pragma once

#include <utility>

namespace kex::test {

template <class T>
class SCOPED_SETTING {
public:
    SCOPED_SETTING(T &variable, T value) : variable(variable), saved(std::move(variable)) {
        variable = std::move(value);
    }
    ~SCOPED_SETTING() { variable = std::move(saved); }
    SCOPED_SETTING(const SCOPED_SETTING &) = delete;
    SCOPED_SETTING &operator=(const SCOPED_SETTING &) = delete;

private:
    T &variable;
    T saved;
};

} // namespace kex::test
