#pragma once
// How a run ends for the game's start, the same for both hosts. A game that never ran (drew no
// picture, so the shell's loading image stayed) because something failed ends the run with
// status 1 and one line naming the first thing that failed: the entry page, a script that did
// not load, a script error or a rejected promise nobody caught. A start that had only not
// finished when the run ended (a slow page) is said in its own line and keeps status 0: nothing
// failed.

#include "app/host/HostOptions.h"
#include "app/host/HostSession.h"

namespace velmo::host {

// What ended the run, for the line of a start that had not finished.
enum class RunEnd { FramesRanOut, WindowClosed };

// Prints the line on standard error and answers the run's status for its start: 1 when the entry
// page is no absolute URL, was refused or did not load, when no network was reachable, or when
// the game never ran and something failed before (not in a --js-test run, whose tests judge
// their own pages); 0 otherwise. Called before the session stops.
int judgeStart(const HostOptions& options, const HostSession& session, RunEnd end);

}  // namespace velmo::host
