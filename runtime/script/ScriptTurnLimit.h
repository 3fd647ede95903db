#pragma once
// A bound on one script turn. A page's script that runs on and on (a loop that never ends, a
// computation past any frame's budget) would hold the main thread for ever: no frame, no input,
// nothing more from the runtime. JavaScriptCore's execution time limit, set on the context's
// group, stops a call into script that has run longer than the limit with an uncatchable
// termination; the turn is logged at ERROR with the script's stack, the call returns, and the
// next tick runs.
//
// The window's Promise runs its reactions from one timer callback, reactions queued meanwhile
// included, so a loop of reactions that each queue the next is one long turn and is stopped.
// JavaScriptCore's own promise jobs (those of async functions and of the engine's Promise) run
// once the call that queued them returns, each as an entry of its own that the engine's limit
// measures alone, so a chain of short jobs is never one long entry. A turn therefore counts its
// own time from the runtime's call on, jobs included (ScriptTurn), and looks at it whenever the
// engine finishes a collection; past the limit it has the engine stop the job that runs, with the
// same log line. Every job of a chain allocates something (the promise or object it hands on),
// so collections come; a chain that allocates nothing at all (a bare `for (;;) await null;`)
// leaves the runtime no moment to look, and is not stopped.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

// The limit of a turn when none is set: far past any frame, short of a hang a player waits out.
constexpr double kDefaultScriptTurnLimitSeconds = 10;

// Sets the limit on `context`'s group; 0 or less removes it. The log line is
// "A script turn ran longer than <seconds> s and was stopped" with the stack as the next lines.
void setScriptTurnLimit(JSGlobalContextRef context, double seconds);

// One call from the runtime into script on this thread, the promise jobs that run as it returns
// included. Every place that calls into script from native code holds one for the call; the
// outermost one's start is the turn's. As the outermost ends, a stop that came in the jobs after
// the call's own entry (which leaves the engine's termination pending for the next call) is
// settled, so the next call runs.
class ScriptTurn {
public:
    explicit ScriptTurn(JSContextRef context);
    ~ScriptTurn();
    ScriptTurn(const ScriptTurn&) = delete;
    ScriptTurn& operator=(const ScriptTurn&) = delete;

private:
    JSContextRef context;
};

}  // namespace velmo
