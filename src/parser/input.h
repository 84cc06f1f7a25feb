// Whole input files as text, for the readers that scan text they hold in memory.
#pragma once

#include <cstdio>
#include <string>

namespace kex {

// What the readers print when their input cannot be read; the run then ends with status 2.
inline constexpr const char *INPUT_READ_FAILED = "input in flex scanner failed";

// Appends the rest of the stream to text. False when reading failed (a directory, an I/O
// error); text then holds what was read before.
bool readWholeStream(FILE *stream, std::string &text);

} // namespace kex
