// How a run ends when it cannot go on, and the exit statuses of the process.
//
// Every status the process ends with is named here. An end that must not wait for the driver's
// orderly end (a broken invariant, input that cannot be read, a value a rule cannot use) goes
// through one of the functions below: each first flushes what standard output holds, so the
// message on standard error comes after what the run printed.
#pragma once

#include <iostream>

namespace kex {

enum EXIT_STATUS : int {
    EXIT_STATUS_OK = 0,    // the run did what was asked, with or without answer sets
    EXIT_STATUS_ERROR = 1, // bad input or options, or an answer the run must refuse
    EXIT_STATUS_FATAL = 2, // input or output that could not be read or written, no memory
    // The SQL translation's own statuses; 1 and 2 there also mean an attribute that cannot be
    // resolved and one that is ambiguous.
    EXIT_STATUS_SQL_AMBIGUOUS = 2,   // a column that several FROM items could mean
    EXIT_STATUS_SQL_UNSUPPORTED = 4, // SQL the translation cannot express
    EXIT_STATUS_SQL_DUPLICATE = 8,   // a FROM item's correlation registered twice
    EXIT_STATUS_SQL_UNKNOWN = 9,     // a correlation that is no FROM item of the block
    EXIT_STATUS_INTERNAL = 99,       // a broken invariant
    EXIT_STATUS_USAGE = 255,         // a command line the option reader refused, or no input at all
    // The child run of the existential-rule support: a pipe, fork, wait or read that failed
    // in the parent, an executable the child could not start.
    EXIT_STATUS_CHILD_FAILED = 255,
};

// Reports the reason on standard error and ends the process with EXIT_STATUS_INTERNAL.
[[noreturn]] void InternalError(const char *reason);

// Ends the process with the status behind what standard output holds, printing nothing.
[[noreturn]] void endNow(EXIT_STATUS status);

// Writes the parts as one line on standard error, behind what standard output holds, and ends
// the process with the status.
template <class... PARTS>
[[noreturn]] void endWithMessage(EXIT_STATUS status, const PARTS &...parts) {
    std::cout.flush();
    (std::cerr << ... << parts) << std::endl;
    endNow(status);
}

} // namespace kex
