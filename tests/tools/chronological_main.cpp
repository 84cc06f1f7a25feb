// kex with the grounder's chronological body walk: every literal that fails steps back to the
// one before it. Built with the tests only; the shipped binary always backjumps.
#include "driver/globals.h"
#include "driver/kx.h"

int main(int argc, char **argv) {
    kex::OptionGroundingBackjumping = false;
    return kex::kxMain(argc, argv);
}
