// The kex executable.
#include "driver/kx.h"

int main(int argc, char **argv) {
    return kex::kxMain(argc, argv);
}
