// The executables the tests start. The test code is compiled once and linked into the plain and
// the sanitized build alike (tests/CMakeLists.txt), so the paths, which differ by build, are not
// in it: KEX_BINARY, KEX_CHRONOLOGICAL_BINARY and KEX_UNFILTERED_BINARY name these, and each
// build defines them in binaries.cpp of its own folder.
#pragma once

namespace kex::test {

extern const char *const KexBinary;
extern const char *const KexChronologicalBinary;
extern const char *const KexUnfilteredBinary;

} // namespace kex::test
