/*
 * Ends the process, either after reporting a broken invariant on standard error or silently with a
 * given status.
 */
#include "model/failure.h"

#include <cstdlib>
#include <iostream>

namespace kex {

void InternalError(const char *reason) {
    endWithMessage(EXIT_STATUS_INTERNAL, "\nAn internal error occurred (", reason, ").\n",
                   "Please report this problem, together with the input that caused it, to the "
                   "KEX developers.");
}

void endNow(EXIT_STATUS status) {
    std::cout.flush();
    std::exit(status);
}

} // namespace kex
