#include "driver/exit.h"

#include "driver/answers.h"
#include "driver/globals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>
#include <unistd.h>

namespace kex {

namespace {

[[noreturn]] void outputNotWritten() {
    std::fputs("Fatal error: the output could not be written.\n", stderr);
    std::_Exit(EXIT_STATUS_FATAL);
}

// Standard output that ends the run at its first failed write (a full disk, a closed
// standard output): nothing after it could be printed either, and a run that went on would
// search for answers nobody gets. To a file or a pipe it collects the text in a buffer of its
// own and hands it on in pieces (cheaper than a call into the C library for every insertion);
// to a terminal every write goes on at once, so that lines show as they are written. Every
// flush hands everything on, so the order with standard error stays as it was.
class CHECKED_OUTPUT final : public std::streambuf {
public:
    CHECKED_OUTPUT(std::streambuf *target, bool buffered) : target(target) {
        if (buffered) setp(buffer, buffer + sizeof buffer);
    }

protected:
    int_type overflow(int_type c) override {
        handOn();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (pptr() != epptr()) return sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(target->sputc(traits_type::to_char_type(c)),
                                     traits_type::eof()))
            outputNotWritten();
        return c;
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        if (n <= 0) return 0;
        if (n > epptr() - pptr()) {
            handOn();
            if (n >= epptr() - pptr()) {
                if (target->sputn(s, n) != n) outputNotWritten();
                return n;
            }
        }
        std::memcpy(pptr(), s, static_cast<size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    int sync() override {
        handOn();
        if (target->pubsync() != 0) outputNotWritten();
        return 0;
    }

private:
    void handOn() {
        std::streamsize n = pptr() - pbase();
        if (n == 0) return;
        if (target->sputn(pbase(), n) != n) outputNotWritten();
        setp(pbase(), epptr());
    }

    std::streambuf *target;
    char buffer[1 << 13];
};

// Runs at every end through exit or a return from main, after what the run printed: output
// that could not be written must not end as success.
void checkOutputAtExit() {
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) outputNotWritten();
}

} // namespace

void installProcessEnds() {
    // Never destroyed: standard output is flushed once more after every static destructor.
    static CHECKED_OUTPUT *const checked =
        new CHECKED_OUTPUT(std::cout.rdbuf(), isatty(STDOUT_FILENO) == 0);
    std::cout.rdbuf(checked);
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
