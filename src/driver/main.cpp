// The kex executable.
#include "driver/exit.h"
#include "driver/kx.h"

#include <new>
#include <stdexcept>

int main(int argc, char **argv) {
    kex::installProcessEnds();
    // Most failed allocations end in the new handler; these are the ones thrown without it
    // (an array size past the largest, a container asked to grow past its limit).
    try {
        return kex::kxMain(argc, argv);
    } catch (const std::bad_alloc &) {
        kex::outOfMemory();
    } catch (const std::length_error &) {
        kex::outOfMemory();
    }
}
