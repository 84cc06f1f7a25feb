#include "driver/exit.h"

#include "driver/answers.h"
#include "driver/globals.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace kex {

void SafeExit(int status) {
    // Instantiation may have left the query timer running when it ended the run itself.
    if (!timer[TIMER_QUERY].running) timer[TIMER_QUERY].start();
    if (status == 0 && (OptionFrontend == 1 || OptionFrontend == 2) && !QueryAnswered) {
        if (IsQueryBoolean) {
            if (Query) {
                printQuery(std::cout);
                std::cout << (OptionFrontend == 1 ? " is bravely false." : " is cautiously true.")
                          << '\n';
            }
        } else if (QueryI) {
            printQueryI(std::cout, I, QueryI.get());
        } else {
            std::cout << "No stable model found.\n";
        }
    }
    timer[TIMER_QUERY].stop();

    if (OptionWait) {
        std::cout << '\n';
        std::cout.flush();
        // One line at most; the end of the input ends the wait as well.
        char line[1024];
        if (std::fgets(line, sizeof line, stdin) == nullptr) clearerr(stdin);
    }

    Query.reset();
    ExistentQuantQueryVars.reset();

    if (OptionStatsLevel == 2) {
        std::cout.flush();
        std::cerr << "\nQuery Answering Time: " << timer[TIMER_QUERY] << " sec" << std::endl;
    }
    std::cout.flush();
    std::cerr.flush();
    std::exit(status);
}

void exitWithError(const char *message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    SafeExit(1);
}

} // namespace kex
