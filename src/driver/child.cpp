#include "driver/child.h"

#include "model/failure.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kex {

namespace {

[[noreturn]] void failRun(const char *what, const char *message) {
    std::perror(what);
    endWithMessage(EXIT_STATUS_CHILD_FAILED, message);
}

void closeBoth(int fds[2]) {
    close(fds[0]);
    close(fds[1]);
}

// Writes all of data unless the reader has gone (EPIPE, SIGPIPE being ignored) or writing
// fails otherwise; the child's answer then tells what it made of its input.
void writeAll(int fd, const char *data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char *text) {
    ssize_t ignored = write(fd, text, std::strlen(text));
    (void)ignored;
}

// A failure to start the executable, on the parent's standard error (saved in fd).
[[noreturn]] void startFailed(int fd, const char *what) {
    const char *reason = std::strerror(errno);
    writeText(fd, what);
    writeText(fd, ": ");
    writeText(fd, reason);
    writeText(fd, "\nAn error has occurred\n");
    _exit(EXIT_STATUS_CHILD_FAILED);
}

// In the child: the pipe ends become standard input and output, then the executable. Its
// standard error goes nowhere: what the child says is about the generated text, whose lines are
// not the user's, and the parent tells of a child that gave no level.
[[noreturn]] void startChild(const char *path, int input, int output,
                             const struct sigaction &pipeAction) {
    sigaction(SIGPIPE, &pipeAction, nullptr);
    // Moved above the standard descriptors first, so that no dup2 can overwrite another end
    // when the parent ran with a standard descriptor closed.
    int err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int in = fcntl(input, F_DUPFD_CLOEXEC, 3);
    int out = fcntl(output, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0)
        startFailed(err, "dup2");
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0) startFailed(err, "/dev/null");
    int moved = fcntl(quiet, F_DUPFD_CLOEXEC, 3);
    if (moved < 0 || dup2(moved, STDERR_FILENO) < 0) startFailed(err, "dup2");
    char *const argv[] = {const_cast<char *>("kx"),        const_cast<char *>("-silent"),
                          const_cast<char *>("-cautious"), const_cast<char *>("-ODMS-"),
                          const_cast<char *>("--"),        nullptr};
    execv(path, argv);
    startFailed(err, path);
}

} // namespace

int systemCallTo(const char *path, const std::string &text, char *buf, size_t size) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) failRun("pipe failed", "An error has occurred");
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        closeBoth(toChild);
        failRun("pipe failed", "An error has occurred");
    }
    // A child that ends before reading all of its input must not end this process.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);

    pid_t child = fork();
    if (child < 0) {
        closeBoth(toChild);
        closeBoth(fromChild);
        sigaction(SIGPIPE, &previous, nullptr);
        failRun("fork failed", "An error has occurred");
    }
    if (child == 0) startChild(path, toChild[0], fromChild[1], previous);

    close(toChild[0]);
    close(fromChild[1]);
    writeAll(toChild[1], text.data(), text.size());
    writeAll(toChild[1], "\n", 1);
    close(toChild[1]);

    size_t kept = 0;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fromChild[0], chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fromChild[0]);
            sigaction(SIGPIPE, &previous, nullptr);
            endWithMessage(EXIT_STATUS_CHILD_FAILED, "IO Error");
        }
        size_t room = size > kept + 1 ? size - 1 - kept : 0;
        size_t take = std::min(room, static_cast<size_t>(n));
        std::memcpy(buf + kept, chunk, take);
        kept += take;
    }
    if (size > 0) buf[kept] = '\0';
    close(fromChild[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno == EINTR) continue;
        sigaction(SIGPIPE, &previous, nullptr);
        failRun("wait", "An error has occurred while waiting for the child ending");
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return status;
}

std::optional<int> childResumptionLevel(const char *path, const std::string &text) {
    char answer[1024];
    int status = systemCallTo(path, text, answer, sizeof answer);
    // The leading decimal number: digits after optional white space, no sign.
    const char *p = answer;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    long level = 0;
    bool number = *p >= '0' && *p <= '9';
    for (; *p >= '0' && *p <= '9' && number; ++p) {
        level = level * 10 + (*p - '0');
        if (level > INT_MAX - 1) number = false; // the grounder runs level + 1 levels
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != EXIT_STATUS_OK || !number) return std::nullopt;
    return static_cast<int>(level);
}

} // namespace kex
