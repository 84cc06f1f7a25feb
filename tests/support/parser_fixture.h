// A clean slate for reader tests, and views of what the reader stored.
//
// The program containers and the reader state are process-wide; the fixture empties them
// before and after every test. The interning tables cannot be emptied, so tests never rely on
// fresh indices, and tests that make auxiliary rules use predicate names of their own (an
// auxiliary predicate made by an earlier test is shared, and its rule is not made again).
#pragma once

#include "driver/globals.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "support/print.h"
#include "support/reset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kex::test {

inline void clearProgram() {
    resetParserLayer();
    ParserStateInternal = false; // the reader's messages as for a user's file
    // Kinds follow the facts and rules, which are gone.
    for (auto &kind : ATOM::Predicates().type)
        if (kind == PREDICATE_NAMES::TYPE_EDB || kind == PREDICATE_NAMES::TYPE_IDB)
            kind = PREDICATE_NAMES::TYPE_UNKNOWN;
}

template <class T>
std::string show(const T &x) {
    return text(x);
}

// The atoms of an atom set as text.
inline std::set<std::string> atoms(const VATOMSET &set) {
    std::set<std::string> out;
    set.foreach ([&](const ATOM &a) { out.insert(show(a)); });
    return out;
}

template <class C>
std::vector<std::string> printed(const C &container) {
    std::vector<std::string> out;
    for (const auto &x : container)
        out.push_back(show(x));
    return out;
}

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override { clearProgram(); }
    void TearDown() override { clearProgram(); }

    // Parses the text as one input; returns what the reader wrote on standard error, and keeps
    // the standard output in `out` and the result in `ok`.
    std::string parse(std::string_view text) {
        static bool handlerSet = false;
        if (!handlerSet) {
            // A predicate used with two arities ends the process inside the parse; show why.
            std::atexit([] {
                if (!capturing()) return;
                capturing() = false;
                std::string err = ::testing::internal::GetCapturedStderr();
                ::testing::internal::GetCapturedStdout();
                std::fprintf(stderr, "exit while reading\n%s\n: %s", input().c_str(), err.c_str());
            });
            handlerSet = true;
        }
        capturing() = true;
        input() = text;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        ok = parseStringStream(text);
        out = ::testing::internal::GetCapturedStdout();
        capturing() = false;
        return ::testing::internal::GetCapturedStderr();
    }
    static bool &capturing() {
        static bool on = false;
        return on;
    }
    static std::string &input() {
        static auto *text = new std::string(); // still there for the exit handler
        return *text;
    }

    // The predicate kind of a name.
    static PREDICATE_NAMES::TYPE kindOf(std::string_view name) {
        auto [index, found] = ATOM::Predicates().find(name);
        EXPECT_TRUE(found) << name;
        return found ? ATOM::Predicates().type[index] : PREDICATE_NAMES::TYPE_LOOKUP;
    }

    bool ok = false;
    std::string out;
};

} // namespace kex::test
