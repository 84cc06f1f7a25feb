/*
 * Reads a stream to its end into a string, in 64 KiB chunks.
 */
#include "parser/input.h"

namespace kex {

bool readWholeStream(FILE *stream, std::string &text) {
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    // A short read means end or error; ferror tells which.
    return !std::ferror(stream);
}

} // namespace kex
