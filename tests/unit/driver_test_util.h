// Helpers of the driver's unit tests: building small programs by hand and resetting the
// driver's process-wide state between tests.
#pragma once

#include "driver/globals.h"
#include "model/rule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kex::test {

template <class T>
std::string text(const T &x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

inline TERM c(const char *name) {
    return TERM::constant(name);
}
inline TERM v(unsigned number) {
    return TERM::variable(number);
}

inline ATOM atom(const char *pred, std::vector<TERM> args = {},
                 PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::TYPE_UNKNOWN) {
    return ATOM(pred, std::span<const TERM>(args), kind);
}
inline LITERAL pos(ATOM a) {
    return LITERAL(std::move(a), false);
}
inline LITERAL neg(ATOM a) {
    return LITERAL(std::move(a), true);
}

inline CONJUNCTION body(std::vector<LITERAL> literals) {
    CONJUNCTION b;
    for (const LITERAL &l : literals)
        b.add(l);
    return b;
}
inline RULE rule(std::vector<ATOM> head, std::vector<LITERAL> literals) {
    if (literals.empty()) return RULE(DISJUNCTION(std::move(head)));
    return RULE(DISJUNCTION(std::move(head)), body(std::move(literals)));
}
// A fact of a fact-only predicate, stored in EDB.
inline ATOM fact(const char *pred, std::vector<TERM> args = {}) {
    ATOM a = atom(pred, std::move(args), PREDICATE_NAMES::TYPE_EDB);
    EDB.add(a);
    return a;
}

// Lines of a list printed one per line.
template <class L>
std::string lines(const L &list) {
    std::string out;
    for (const auto &x : list)
        out += text(x) + "\n";
    return out;
}

// The program, the ground program and the settings the driver's stages read, as at start.
inline void resetDriverState() {
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    Query.reset();
    EDB = VATOMSET();
    I = INTERPRET();
    NegativeAtoms.clear();
    ExistentQuantQueryVars.reset();
    GroundIDB.clear();
    GroundConstraints.clear();
    GroundWConstraints.clear();
    ViolatedWConstraints.clear();
    IsIDBGround = IsConstraintsGround = IsWConstraintsGround = IsQueryGround = true;
    IsQueryBoolean = true;
    ObjectsExist = false;
    MaxWeakConstraintLevel = 0;
    QueryI.reset();
    QueryAnswered = false;
    OptionFrontend = FRONTEND_PLAIN;
    OptionSilent = false;
    OptionInstantiate = false;
    OptionPrintFacts = true;
    OptionPrintWitness = false;
    OptionMagicSetsExplicit = false;
    PredFilter.clear();
    PredPFilter.clear();
    GATOM::frozen = false;
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
}

// What a run of the kex executable printed and its exit status.
struct PROCESS_RESULT {
    int status = -1;
    std::string out, err;
};

inline std::string readDescriptor(int fd) {
    std::string s;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        s.append(buffer, static_cast<size_t>(n));
    return s;
}

// Runs body in a forked child with standard input from /dev/null and standard output and
// error going to files, and collects what it printed; body ends the child itself.
template <class F>
PROCESS_RESULT runCaptured(F body) {
    char outName[] = "/tmp/kex-unit-out-XXXXXX";
    char errName[] = "/tmp/kex-unit-err-XXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        body();
        _exit(127);
    }
    PROCESS_RESULT r; // a failed fork leaves status -1
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid)
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = readDescriptor(out);
    r.err = readDescriptor(err);
    close(out);
    close(err);
    unlink(outName);
    unlink(errName);
    return r;
}

// Runs kex with exactly the given argument vector (argv[0] included, or none at all) and
// standard input from /dev/null.
inline PROCESS_RESULT runKex(char *const argv[], const char *binary = KEX_BINARY) {
    return runCaptured([argv, binary] { execv(binary, argv); });
}

// Runs the binary (kex unless given) with the arguments after its own name, after setup has
// run in the child, just before the exec: a limit on memory, a standard output that cannot be
// written.
template <class F>
PROCESS_RESULT runKexAfter(F setup, std::vector<std::string> args,
                           const char *binary = KEX_BINARY) {
    std::string program = binary;
    std::vector<char *> argv{program.data()};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return runCaptured([&] {
        setup();
        execv(binary, argv.data());
    });
}

inline PROCESS_RESULT runKex(std::vector<std::string> args, const char *binary = KEX_BINARY) {
    return runKexAfter([] {}, std::move(args), binary);
}

// The address-space limit of a run under a memory limit: enough for small programs, and soon
// reached by a large one. A sanitizer build reserves far more address space than that for its
// shadow memory, so such runs are skipped there.
constexpr rlim_t MEMORY_LIMIT = rlim_t(32) << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MEMORY_LIMITS_WORK = false;
#else
constexpr bool MEMORY_LIMITS_WORK = true;
#endif
inline void limitMemory() {
    rlimit limit{MEMORY_LIMIT, MEMORY_LIMIT};
    setrlimit(RLIMIT_AS, &limit);
}

// Runs f in a forked child, for code that ends the process (SafeExit); the child ends with
// status 0 if f returns.
template <class F>
PROCESS_RESULT runInChild(F f) {
    return runCaptured([&f] {
        f();
        std::cout.flush();
        std::fflush(nullptr);
        _exit(0);
    });
}

// Runs the check in a fresh process of its own (the test binary started again for this one
// test), for checks whose interning would clash with that of other tests: the predicate table
// is process-wide. The check reports what went wrong on standard error and returns whether all
// was well.
#define EXPECT_IN_CHILD(check)                                                                     \
    do {                                                                                           \
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";                                    \
        EXPECT_EXIT(std::exit((check) ? 0 : 1), ::testing::ExitedWithCode(0), "");                 \
    } while (false)

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { resetDriverState(); }
    void TearDown() override { resetDriverState(); }
};

} // namespace kex::test
