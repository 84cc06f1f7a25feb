// The kex executable.
#include "driver/exit.h"
#include "driver/kx.h"

#include <new>
#include <stdexcept>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

int main(int argc, char **argv) {
#ifdef M_MMAP_THRESHOLD
    // Blocks of 256 KiB and more come from the system and go back to it when freed. By default
    // the allocator raises that bound to the size of each such block freed, and the arrays the
    // grounder grows and drops would then stay in the heap, which never shrinks, for the rest
    // of the run (about a tenth of the peak on large ground programs).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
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
