// The orderly end of a run.
//
// Every normal end, successful or not, leaves through SafeExit: it prints the brave or
// cautious verdict that no callback printed (only after a successful run, and never under
// "-instantiate", where no search ran), waits for Return under "-wait", reports the
// query-answering time under "-stats++" and ends the process. The
// few ends that must not print a pending verdict (unselected front-ends, "--depgraph", fatal
// errors) exit directly.
//
// Two checks hold for every end of the process: output that could not be written ends the run
// at the first failed write, with status 2 and "Fatal error: the output could not be
// written.", and an allocation that fails anywhere ends with status 2 and "Fatal error: out
// of memory.", after what was printed.
#pragma once

#include "model/failure.h"

namespace kex {

// Installs both checks; called first thing by the entry point.
void installProcessEnds();
// The end of a run that ran out of memory.
[[noreturn]] void outOfMemory();

[[noreturn]] void SafeExit(int status);
// SafeExit(EXIT_STATUS_ERROR) after the message on a line of standard error, behind what standard
// output holds.
[[noreturn]] void exitWithError(const char *message);

} // namespace kex
