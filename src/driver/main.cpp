// The kex executable.
#include <iostream>

int main(int argc, char **argv) {
    (void)argv;
    if (argc < 2) {
        std::cerr << "usage: kex [filename ...]" << std::endl;
        return 255;
    }
    std::cout << "{}" << std::endl;
    return 0;
}
