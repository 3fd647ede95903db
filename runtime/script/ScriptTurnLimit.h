#pragma once
// A bound on one script turn. A page's script that runs on and on (a loop that never ends, a
// computation past any frame's budget) would hold the main thread for ever: no frame, no input,
// nothing more from the runtime. JavaScriptCore's execution time limit, set on the context's
// group, stops a call into script that has run longer than the limit with an uncatchable
// termination; the turn is logged at ERROR with the script's stack, the call returns, and the
// next tick runs.
//
// The window's Promise runs its reactions from one timer callback, reactions queued meanwhile
// included, so a loop of reactions that each queue the next is one long turn and is stopped. What
// the limit does not stop: JavaScriptCore measures each entry into script on its own and runs
// each of its own promise jobs (those of async functions, queueMicrotask) as an entry of its own
// once the call that queued them returns, so a chain of such jobs is no single long entry.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

// The limit of a turn when none is set: far past any frame, short of a hang a player waits out.
constexpr double kDefaultScriptTurnLimitSeconds = 10;

// Sets the limit on `context`'s group; 0 or less removes it. The log line is
// "A script turn ran longer than <seconds> s and was stopped" with the stack as the next lines.
void setScriptTurnLimit(JSGlobalContextRef context, double seconds);

}  // namespace velmo
