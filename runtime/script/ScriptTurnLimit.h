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
// JavaScriptCore's own promise jobs (those of async functions and of the engine's Promise) would
// run as the call that queued them returns, each as an entry of its own that the engine's limit
// measures alone, so a chain of short jobs would never be stopped. A turn (runScriptTurn)
// therefore holds the engine's jobs back while its calls run and runs them right after, all inside
// one call into the engine that the limit measures whole: a runaway chain is stopped there, with
// the same log line, and the rest of the queue is dropped. Where the engine does not offer that
// hold (it is not part of its public interface) one log line says so and the jobs run as the
// engine runs them.

#include <JavaScriptCore/JavaScript.h>

#include <type_traits>

namespace velmo {

// The limit of a turn when none is set: far past any frame, short of a hang a player waits out.
constexpr double kDefaultScriptTurnLimitSeconds = 10;

// Sets the limit on `context`'s group; 0 or less removes it. The log line is
// "A script turn ran longer than <seconds> s and was stopped" with the stack as the next lines.
void setScriptTurnLimit(JSGlobalContextRef context, double seconds);

// Looks up the engine's calls the turns use (by name, under the loader's lock), which the first
// turn does otherwise: a start calls it before the GL driver's load holds that lock.
void prepareScriptTurns();

// Runs `body`, which calls into script, as one turn on this thread with the promise jobs it
// queues. Every place that calls into script from native code does it through here; a turn begun
// inside another is part of it.
void runScriptTurn(JSContextRef context, void (*body)(void* data), void* data);

template <typename Body>
void runScriptTurn(JSContextRef context, Body&& body) {
    using Callable = std::remove_reference_t<Body>;
    runScriptTurn(context, [](void* data) { (*static_cast<Callable*>(data))(); }, &body);
}

}  // namespace velmo
