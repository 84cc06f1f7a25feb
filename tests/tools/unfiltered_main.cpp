// kex without the grounder's delta filter: the literal before a delta literal walks all its
// candidates. Built with the tests only, as the reference the filtered walk must equal.
#include "driver/globals.h"
#include "driver/kx.h"

int main(int argc, char **argv) {
    kex::OptionGroundingDeltaFilter = false;
    return kex::kxMain(argc, argv);
}
