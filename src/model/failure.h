// The fatal end for a broken invariant.
#pragma once

namespace kex {

// Reports the reason on standard error and ends the process with status 99.
[[noreturn]] void InternalError(const char *reason);

} // namespace kex
