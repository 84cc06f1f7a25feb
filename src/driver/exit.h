// The orderly end of a run.
//
// Every normal end, successful or not, leaves through SafeExit: it prints the brave or
// cautious verdict that no callback printed (only after a successful run), waits for Return
// under "-wait", reports the query-answering time under "-stats++" and ends the process. The
// few ends that must not print a pending verdict (unselected front-ends, "--depgraph", fatal
// errors) exit directly.
#pragma once

namespace kex {

[[noreturn]] void SafeExit(int status);
// SafeExit(1) after the message on a line of standard error, behind what standard output holds.
[[noreturn]] void exitWithError(const char *message);

} // namespace kex
