// The one scratch folder of the tests: named after the test's tag and the process, so that
// tests running in parallel never share one; empty at the start and removed with everything in
// it at the end, also when an assertion leaves the test early.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kex::test {

class TEMP_FOLDER {
public:
    explicit TEMP_FOLDER(const std::string &tag)
        : path(std::filesystem::temp_directory_path() /
               ("kex-" + tag + "-" + std::to_string(getpid()))) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::create_directories(path);
    }
    ~TEMP_FOLDER() {
        std::error_code ignored; // a destructor must not throw
        std::filesystem::remove_all(path, ignored);
    }
    TEMP_FOLDER(const TEMP_FOLDER &) = delete;
    TEMP_FOLDER &operator=(const TEMP_FOLDER &) = delete;

    // Writes the text into the file of that name (which may hold subfolders) and returns its
    // path.
    std::filesystem::path write(const std::string &name, const std::string &text) const {
        std::filesystem::path p = path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    const std::filesystem::path path;
};

} // namespace kex::test
