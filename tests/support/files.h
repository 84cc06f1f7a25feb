// A whole file read into a string, for the tests that compare files or read test data.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kex::test {

inline std::string readFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace kex::test
