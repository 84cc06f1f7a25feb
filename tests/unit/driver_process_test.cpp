// Runs of the kex executable that a case file cannot express.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RUN {
    int status = -1;
    std::string out, err;
};

std::string readAll(int fd) {
    std::string s;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        s.append(buffer, size_t(n));
    return s;
}

// Runs kex with exactly the given argument vector (argv[0] included, possibly none at all).
RUN runWithArgv(char *const argv[]) {
    char outName[] = "/tmp/kex-process-out-XXXXXX";
    char errName[] = "/tmp/kex-process-err-XXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(KEX_BINARY, argv);
        _exit(127);
    }
    RUN r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    lseek(out, 0, SEEK_SET);
    lseek(err, 0, SEEK_SET);
    r.out = readAll(out);
    r.err = readAll(err);
    close(out);
    close(err);
    unlink(outName);
    unlink(errName);
    return r;
}

} // namespace

TEST(Process, NoProgramNameAtAll) {
    // A caller may start the program with an empty argument vector: no crash, the usage names
    // the program "kex".
    char *const argv[] = {nullptr};
    RUN r = runWithArgv(argv);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "usage: kex {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n");
    EXPECT_NE(r.out.find("Specify -help for more detailed usage information."), std::string::npos);
}

TEST(Process, ProgramNameAsInvoked) {
    std::string name = "some/other/name";
    std::string option = "-silent";
    char *const argv[] = {name.data(), option.data(), nullptr};
    RUN r = runWithArgv(argv);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "usage: some/other/name {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n");
}
