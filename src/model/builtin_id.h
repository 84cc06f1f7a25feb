// The ids of the builtin predicates, shared by the reader, the registry, the grounder's body
// ordering and the rewriting.
#pragma once

namespace kex {

// The builtin predicates' ids, in the order the reader and the registry number them.
enum BUILTIN_ID : int {
    BUILTIN_EQUALITY = 0,
    BUILTIN_INEQUALITY = 1,
    BUILTIN_LESS = 2,
    BUILTIN_GREATER = 3,
    BUILTIN_LESS_OR_EQ = 4,
    BUILTIN_GREATER_OR_EQ = 5,
    BUILTIN_INT = 6,
    BUILTIN_PREC = 7,
    BUILTIN_SUCC = 8,
    BUILTIN_MOD = 9,
    BUILTIN_ABSDIFF = 10,
    BUILTIN_ADD = 11,
    BUILTIN_MULT = 12,
    BUILTIN_SUBT = 13,
    BUILTIN_DIV = 14,
    BUILTIN_COUNT = 15, // how many there are
};

} // namespace kex
