#pragma once
// How the application opens a URL in another program on a Linux desktop: xdg-open, the
// freedesktop.org launcher that hands a URL to the user's preferred application. It is started
// directly (posix_spawnp, searched for in PATH) with the URL as its one argument: no shell sees
// the URL, so no character in it is interpreted. A URL that begins with "-" is refused, since
// xdg-open would read it as an option. Without xdg-open (no desktop packages) the URL is refused
// and the log says so; nothing pretends it was opened.
//
// The launcher is not waited for: it may run as long as the program it starts. Finished
// launchers are collected at the next call (and by reapXdgOpenLaunches). Main thread.

#include <string>

namespace velmo::platform {

// True when xdg-open was started with the URL; false, with a line in the system log, otherwise.
bool openURLWithXdgOpen(const std::string& url);

// True for http and https URLs (any case of the scheme) when xdg-open is installed: what it is
// sure to hand to a program. Other schemes depend on desktop registrations nobody can ask here.
bool canOpenURLWithXdgOpen(const std::string& url);

// Collects launchers that have ended; with `wait`, first waits for every one still running
// (tests, the end of the process). Returns how many were collected.
int reapXdgOpenLaunches(bool wait);

}  // namespace velmo::platform
