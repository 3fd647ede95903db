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
//
// A turn is bounded in memory too: one that allocates without end (a loop pushing onto an array,
// a promise chain keeping every value) grows the process by gigabytes before its time is up, and
// on a phone the system kills the game first. While a memory ceiling is set, the engine's limit
// becomes a short poll: every kTurnPollSeconds of a turn's processor time the process's resident
// memory is compared with what it was as the outermost turn began, and a turn that grew it past
// the ceiling is stopped as a long one is, with the line "A script turn grew the process by
// <n> MiB, past its ceiling of <m> MiB, and was stopped" and the stack. The time limit is then counted in
// polls (a turn's several calls into the engine together).
//
// The engine's allocator keeps what a collection frees for a while before the system gets it
// back, and a turn reuses it unseen by the ceiling. A turn that was stopped (by either bound) is
// therefore collected as it ends and its memory given back to the system at once: otherwise every
// stopped turn would leave the process a ceiling larger than it found it.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <type_traits>

namespace velmo {

// The limit of a turn when none is set: far past any frame, short of a hang a player waits out.
constexpr double kDefaultScriptTurnLimitSeconds = 10;
// The memory a turn may add when no ceiling is set: a game's heaviest turn (a level's data
// decoded at once) adds tens of megabytes; a phone gives a game one to two gigabytes in all.
constexpr size_t kDefaultScriptTurnMemoryMiB = 512;
// How often, in processor seconds of a turn, the ceiling is checked.
constexpr double kTurnPollSeconds = 0.05;

// Sets the limit on `context`'s group; 0 or less removes it. The log line is
// "A script turn ran longer than <seconds> s and was stopped" with the stack as the next lines.
void setScriptTurnLimit(JSGlobalContextRef context, double seconds);
// Sets the memory ceiling of a turn, in bytes the process's resident memory may grow by during
// it; 0 removes it. The time limit, when set, stays as it was.
void setScriptTurnMemoryCeiling(JSGlobalContextRef context, size_t bytes);

// Calls `hook` as each outermost turn on this thread ends, after its promise jobs and inside the
// turn (what the hook calls into script is part of it); null removes it. What the scripts only
// recorded during the turn (the batch writer's commands) reaches the native side there, before the
// runtime draws, clears or presents anything, in the order a page's direct calls would have.
void setScriptTurnEndHook(void (*hook)(JSContextRef context));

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
