#include "driver/exit.h"

#include "driver/answers.h"
#include "driver/globals.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

namespace kex {

namespace {

// Runs at every end through exit or a return from main, after what the run printed: output
// that could not be written (a full disk, a closed standard output) must not end as success.
void checkOutputAtExit() {
    std::cout.flush();
    bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed) return;
    std::fputs("Fatal error: the output could not be written.\n", stderr);
    std::_Exit(EXIT_STATUS_FATAL);
}

} // namespace

void installProcessEnds() {
    std::atexit(checkOutputAtExit);
    std::set_new_handler(outOfMemory);
}

void outOfMemory() {
    // Nothing may allocate here; the destructors of the program containers are not run.
    std::cout.flush();
    std::fflush(stdout);
    std::fputs("Fatal error: out of memory.\n", stderr);
    std::_Exit(EXIT_STATUS_FATAL);
}

void SafeExit(int status) {
    // Instantiation may have left the query timer running when it ended the run itself.
    if (!timer[TIMER_QUERY].running) timer[TIMER_QUERY].start();
    // Under "-instantiate" no search ran: the residual program is the whole answer.
    if (status == EXIT_STATUS_OK &&
        (OptionFrontend == FRONTEND_BRAVE || OptionFrontend == FRONTEND_CAUTIOUS) &&
        !QueryAnswered && !OptionInstantiate) {
        if (IsQueryBoolean) {
            if (Query) {
                printQuery(std::cout);
                std::cout << (OptionFrontend == FRONTEND_BRAVE ? " is bravely false."
                                                               : " is cautiously true.")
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
    SafeExit(EXIT_STATUS_ERROR);
}

} // namespace kex
