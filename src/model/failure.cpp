#include "model/failure.h"

#include <cstdlib>
#include <iostream>

namespace kex {

void InternalError(const char *reason) {
    std::cout.flush();
    std::cerr << "\nAn internal error occurred (" << reason << ")." << std::endl
              << "Please report this problem, together with the input that caused it, to the KEX "
                 "developers."
              << std::endl;
    std::exit(99);
}

} // namespace kex
