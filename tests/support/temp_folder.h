// A scratch folder of a test, named after the test and the process and removed at the end,
// with files written into it by name.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kex::test {

class TEMP_FOLDER {
public:
    explicit TEMP_FOLDER(const std::string &name)
        : path(std::filesystem::temp_directory_path() /
               ("kex-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TEMP_FOLDER() { std::filesystem::remove_all(path); }
    TEMP_FOLDER(const TEMP_FOLDER &) = delete;
    TEMP_FOLDER &operator=(const TEMP_FOLDER &) = delete;

    std::filesystem::path write(const std::string &name, const std::string &text) const {
        std::filesystem::path file = path / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    const std::filesystem::path path;
};

} // namespace kex::test
