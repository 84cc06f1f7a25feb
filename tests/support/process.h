// The one process runner of the tests: runs code or the kex executable in a forked child with
// standard input from /dev/null and collects what it printed and its exit status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kex::test {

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

// Runs start(out, err), which starts a child with standard output and error going to those
// descriptors and returns its pid, and collects what the child printed and its exit status.
template <class START>
PROCESS_RESULT capture(START start) {
    char outName[] = "/tmp/kex-unit-out-XXXXXX";
    char errName[] = "/tmp/kex-unit-err-XXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_t pid = start(out, err);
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

// In a child: standard input from /dev/null, standard output and error to out and err.
inline void redirect(int out, int err) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
}

// Runs body in a forked child with standard input from /dev/null and standard output and
// error going to files, and collects what it printed; body ends the child itself.
template <class F>
PROCESS_RESULT runCaptured(F body) {
    return capture([&body](int out, int err) {
        pid_t pid = fork();
        if (pid == 0) {
            redirect(out, err);
            body();
            _exit(127);
        }
        return pid;
    });
}

// Runs the binary with the argument vector after setup has run in the child (system calls
// only). The child is made by vfork: it borrows the test process's memory until the exec,
// where a fork would copy the page tables of a large test process and make both sides take a
// fault on every page they write next.
template <class F>
PROCESS_RESULT runExecCaptured(F setup, const char *binary, char *const argv[]) {
    return capture([&setup, binary, argv](int out, int err) {
        pid_t pid = vfork();
        if (pid == 0) {
            redirect(out, err);
            setup();
            execv(binary, argv);
            _exit(127);
        }
        return pid;
    });
}

// Runs kex with exactly the given argument vector (argv[0] included, or none at all) and
// standard input from /dev/null.
inline PROCESS_RESULT runKex(char *const argv[], const char *binary = KEX_BINARY) {
    return runExecCaptured([] {}, binary, argv);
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
    return runExecCaptured(setup, binary, argv.data());
}

inline PROCESS_RESULT runKex(std::vector<std::string> args, const char *binary = KEX_BINARY) {
    return runKexAfter([] {}, std::move(args), binary);
}

// The address-space limit of a run under a memory limit: enough for small programs, and soon
// reached by a large one. A sanitizer build reserves far more address space than that for its
// shadow memory, so such runs are skipped there (the test code itself is built without the
// instrumentation, so the build says so with KEX_SANITIZED).
constexpr rlim_t MEMORY_LIMIT = rlim_t(32) << 20;
#if defined(__SANITIZE_ADDRESS__) || defined(KEX_SANITIZED)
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
        // Code that ends the process ends this child as soon as its own exit handlers have
        // run: the static destructors and the leak check of the whole test process, whose heap
        // the child holds a copy of, would otherwise run once per child.
        on_exit(
            [](int status, void *) {
                std::cout.flush();
                std::fflush(nullptr);
                _exit(status);
            },
            nullptr);
        f();
        std::cout.flush();
        std::fflush(nullptr);
        _exit(0);
    });
}

} // namespace kex::test
