// The child run of the existential-rule support: KEX solving a program text of its own making.
//
// The text goes to the child's standard input through a pipe and the answer comes back through
// another; no file is involved, so nothing in the working directory is read, written, raced by
// a second run or hit by a planted link, and a read-only directory is no obstacle. The child is
// the running executable itself (/proc/self/exe), started with execv: no shell and no search of
// PATH, whatever argv[0] says. The parent writes the whole text and closes it, reads the answer
// to its end, and only then waits for the child, so neither side can block the other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kex {

// Runs the executable at path with the arguments "kx", "-silent", "-cautious", "-ODMS-" and
// "--", the text (and a line end) on its standard input and its standard error going nowhere.
// At most size - 1 bytes of its standard output are kept in buf, ended by a 0 byte; the rest is
// read and dropped. Returns the child's wait status. A failure of pipe, fork, wait or read is
// reported on standard error and ends the process with EXIT_STATUS_CHILD_FAILED; a child that
// cannot start the executable says so on standard error and ends itself with that status.
int systemCallTo(const char *path, const std::string &text, char *buf, size_t size);

// The resumption level that the child at path computes for the text: the leading decimal number
// of its answer; none when the child fails or answers no number (the caller warns, naming the
// level it uses instead).
std::optional<int> childResumptionLevel(const char *path, const std::string &text);

} // namespace kex
