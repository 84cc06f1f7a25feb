// The model check through the executable: the three statistics lines of "-stats++", and no
// file written by runs that solve clause sets.
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
// g++ 12 with the sanitizers warns falsely inside the standard regex code it inlines here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <unistd.h>
#include <vector>

using namespace kex::test;

namespace {

std::string checkerLine(const std::string &err, const std::string &label) {
    std::smatch m;
    std::regex line("\n" + label + ": ([^\n]*)\n");
    return std::regex_search(err, m, line) ? m[1].str() : "(missing)";
}

} // namespace

TEST(ModelCheckRun, StatisticsLines) {
    namespace fs = std::filesystem;
    TEMP_FOLDER folder("check-stats");
    const fs::path &dir = folder.path;
    std::string plain = folder.write("or.dl", "a v b.\n");
    std::string qbf = folder.write("qbf.dl", "x v nx.\ny v ny.\ny :- w.\nny :- w.\nw :- x, y.\n"
                                             "w :- x, ny.\n:- not w.\n");
    std::regex seconds("[0-9.e+-]+s");
    // Runs in the folder, so that any file a run wrote would show up there.
    auto run = [&](std::vector<std::string> args) {
        return runKexAfter([&] { (void)!chdir(dir.c_str()); }, std::move(args));
    };

    PROCESS_RESULT r = run({"-silent", "-stats++", plain});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(checkerLine(r.err, "Worst single MC time      "), seconds))
        << r.err;
    EXPECT_EQ(checkerLine(r.err, "Worst single inner MC time"), "0s");
    EXPECT_EQ(checkerLine(r.err, "Max. atoms for inner MC   "), "0");

    // The support step leaves y, ny and w; mode 9 hands all four holding atoms over.
    r = run({"-silent", "-stats++", qbf});
    EXPECT_EQ(r.out, "{x, y, ny, w}\n");
    EXPECT_TRUE(std::regex_match(checkerLine(r.err, "Worst single inner MC time"), seconds));
    EXPECT_EQ(checkerLine(r.err, "Max. atoms for inner MC   "), "3");
    r = run({"-silent", "-stats++", "-OMm=9", qbf});
    EXPECT_EQ(checkerLine(r.err, "Max. atoms for inner MC   "), "4");

    // "-stats" alone and "-OM-" print none of them.
    r = run({"-silent", "-stats", qbf});
    EXPECT_EQ(checkerLine(r.err, "Max. atoms for inner MC   "), "(missing)");
    r = run({"-silent", "-stats++", "-OM-", qbf});
    EXPECT_EQ(checkerLine(r.err, "Max. atoms for inner MC   "), "(missing)");

    // Nothing but the two programs is in the folder after runs that solved clause sets.
    std::vector<std::string> entries;
    for (const auto &e : fs::directory_iterator(dir))
        entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"or.dl", "qbf.dl"}));
}
