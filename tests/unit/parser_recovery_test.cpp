// Syntax errors: one bad statement costs one report, the statements after it are read and
// stored, lines follow the tokens actually read, and nesting ends in "memory exhausted".
#include "support/parser_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace kex;
using namespace kex::test;

namespace {

class Recovery : public ParserTest {};

TEST_F(Recovery, ResumesAtTheOffendingToken) {
    // The tail of a broken statement is read as statements of its own.
    EXPECT_EQ(parse("a :- b c d."), "line 1: syntax error.\n");
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"d"}));
    EXPECT_EQ(parser_errors, 2u); // once per restart: at "c" and at "d"
    EXPECT_TRUE(IDB.empty());

    clearProgram();
    EXPECT_EQ(parse("p(X) :- q(Y) r(Z)."), "line 1: syntax error.\nline 1: Rule is not safe.\n");
    clearProgram();
    EXPECT_EQ(parse("a :- b c.\np(X)."), "line 1: syntax error.\nline 2: Rule is not safe.\n");
}

TEST_F(Recovery, ReportsAgainAfterThreeTokens) {
    EXPECT_EQ(parse("a :- b c. d :- e f."), "line 1: syntax error.\nline 1: syntax error.\n");
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"c", "f"}));
    // Fewer than three tokens between two errors: the second is silent.
    clearProgram();
    EXPECT_EQ(parse("a :- b c d e.\ng."), "line 1: syntax error.\n");
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"e", "g"}));
}

TEST_F(Recovery, DropsTokensThatCannotBeginAStatement) {
    EXPECT_EQ(parse(". ) } a."), "line 1: syntax error.\n");
    EXPECT_EQ(parser_errors, 4u); // the first "." is retried once, then every token is dropped
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"a"}));
}

TEST_F(Recovery, FollowingStatementsAreStored) {
    EXPECT_EQ(parse("a :- b ] .\nd.\ne :- d.\n:- e.\n"), "line 1: syntax error.\n");
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"d"}));
    EXPECT_EQ(printed(IDB), (std::vector<std::string>{"e :- d."}));
    EXPECT_EQ(printed(Constraints), (std::vector<std::string>{":- e."}));
}

TEST_F(Recovery, EndOfInputInsideAStatement) {
    EXPECT_EQ(parse("a.\na :- b"), "line 2: syntax error.\n");
    EXPECT_EQ(parser_errors, 1u);
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"a"}));
}

TEST_F(Recovery, EachInputStartsWithoutPendingRecovery) {
    parse("a :- b c");
    // Had the second input inherited the recovery, its error would go unreported.
    EXPECT_EQ(parse("d e."), "line 1: syntax error.\n");
}

TEST_F(Recovery, AbandonedStatementLeavesNoVariablesBehind) {
    std::string vars40, vars30;
    for (int i = 0; i < 40; ++i)
        vars40 += (i ? ",X" : "X") + std::to_string(i);
    for (int i = 0; i < 30; ++i)
        vars30 += (i ? ",Y" : "Y") + std::to_string(i);
    std::string program = "big40(" + vars40 + ") :- big40(" + vars40 + ") ] .\n" + "big30(" +
                          vars30 + ") :- big30(" + vars30 + ").\n";
    EXPECT_EQ(parse(program), "line 1: syntax error.\n");
    EXPECT_EQ(IDB.size(), 1u);
}

TEST_F(Recovery, AbandonedObjectIsLeft) {
    EXPECT_EQ(parse("ob { a :- b c. }\nd.\n"), "line 1: syntax error.\n");
    // c and d belong to the default object: the object ended with the error.
    EXPECT_EQ(atoms(EDB), (std::set<std::string>{"c", "d"}));
    ASSERT_EQ(ObjectIDs.size(), 2u);
    EXPECT_TRUE(ObjectIDs[1].facts->empty());
    EXPECT_EQ(CurrentOID, 0u);
}

TEST_F(Recovery, LinesFollowTheTokensRead) {
    // A weak constraint without brackets looks for "[" first: its message has the next line.
    EXPECT_EQ(parse(":~ not q(X).\n\nc."), "line 3: Weak constraint is not safe.\n");
    clearProgram();
    EXPECT_EQ(parse(":~ not q(X).\n\n"), "line 3: Weak constraint is not safe.\n");
    clearProgram();
    EXPECT_EQ(parse(":~ not q(X). [1:1]\n\nc."), "line 1: Weak constraint is not safe.\n");
    clearProgram();
    EXPECT_EQ(parse("not q(X)?\n\nc."), "line 1: Query is not safe.\n");
    clearProgram();
    EXPECT_EQ(parse("p(\n-1\n)."), "line 2: Cannot use true negation for terms.\n");
}

std::string nested(int levels, const char *open, const char *core, const char *close) {
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += open;
    s += core;
    for (int i = 0; i < levels; ++i)
        s += close;
    return s;
}

TEST_F(Recovery, DeepNestingParses) {
    EXPECT_EQ(parse("deep(" + nested(1000, "f(", "a", ")") + ")."), "");
    EXPECT_EQ(EDB.size(), 1u);
}

TEST_F(Recovery, TooDeepNestingEndsThePartAsAnError) {
    // The rest of the input is not read, and the error is counted.
    std::string program = "deep(" + nested(10001, "f(", "a", ")") + ").\nlater.\n";
    EXPECT_EQ(parse(program), "line 1: memory exhausted.\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(EDB.empty());
    clearProgram();
    EXPECT_EQ(parse("deep(" + nested(20000, "-", "a", "") + ")."), "line 1: memory exhausted.\n");
    clearProgram();
    std::string aggregates = "a :- " + nested(3000, "#count{X : ", "p(X)", "} > 0") + " > 0.";
    EXPECT_EQ(parse(aggregates), "line 1: memory exhausted.\n");
}

} // namespace

namespace {

class Streams : public ParserTest {
protected:
    // Reads the text through yyparse from a stream; returns the number of facts stored.
    size_t readThrough(FILE *stream) {
        yyin = stream;
        ::testing::internal::CaptureStderr();
        yyparse();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "");
        yyin = nullptr;
        return EDB.size();
    }
    static std::string facts(int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "sf(" + std::to_string(i) + ").\n";
        return s;
    }
};

TEST_F(Streams, FileFromItsCurrentPosition) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string text = "sf(skipped).\n" + facts(3);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fseek(f, 13, SEEK_SET);
    EXPECT_EQ(readThrough(f), 3u);
    std::fclose(f);
}

TEST_F(Streams, PipeLongerThanOneChunk) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string text = facts(20000); // a quarter of a megabyte
    std::fflush(nullptr);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(fds[0]);
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(1);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    FILE *in = fdopen(fds[0], "r");
    EXPECT_EQ(readThrough(in), 20000u);
    std::fclose(in);
    waitpid(writer, nullptr, 0);
}

} // namespace
