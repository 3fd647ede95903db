/*
 * Starts xdg-open as a child process for a URL and keeps each child's pid in a function-local
 * list, so finished launchers can be collected later without blocking. openURLWithXdgOpen first
 * collects launchers that have ended, refuses empty or dash-led URLs, spawns xdg-open with the
 * user's environment and records the pid. reapXdgOpenLaunches polls or waits on each recorded pid.
 * canOpenURLWithXdgOpen only checks the scheme and whether xdg-open is on PATH.
 */
#include "platform/uikit/XdgOpen.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UrlPolicy.h"

namespace velmo::platform {

namespace {

// Pids of spawned launchers not yet collected; a function-local static, so the list is made on
// first use.
std::vector<pid_t>& launches() {
    static std::vector<pid_t> pids;
    return pids;
}

}  // namespace

int reapXdgOpenLaunches(bool wait) {
    int collected = 0;
    auto& pids = launches();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        pid_t done;
        do {
            // With WNOHANG a still-running child gives 0, so it stays in the list for a later
            // call; EINTR retries the wait.
            done = waitpid(*it, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        // A child reaped elsewhere (ECHILD) is gone all the same.
        if (done == *it || (done < 0 && errno == ECHILD)) {
            it = pids.erase(it);
            ++collected;
        } else {
            ++it;
        }
    }
    return collected;
}

bool openURLWithXdgOpen(const std::string& url) {
    reapXdgOpenLaunches(false);
    if (url.empty() || url[0] == '-') {
        systemLog("openURL refused: \"%s\" is no URL", UrlPolicy::shownInLog(url).c_str());
        return false;
    }
    std::string program = "xdg-open";
    // argv and envp point into strings that stay alive until posix_spawnp returns.
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    // The user's browser keeps its files where the user's other programs keep theirs.
    std::vector<std::string> environment = AppFolders::userEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, envp.data());
    // posix_spawnp returns its error rather than setting errno; ENOENT means PATH had no xdg-open.
    if (error == ENOENT) {
        systemLog("openURL refused: xdg-open is not installed, so no program can open %s",
                  UrlPolicy::shownInLog(url).c_str());
        return false;
    }
    if (error != 0) {
        systemLog("openURL failed: xdg-open could not start (%s)", strerror(error));
        return false;
    }
    launches().push_back(pid);
    return true;
}

bool canOpenURLWithXdgOpen(const std::string& url) {
    size_t colon = url.find(':');
    std::string scheme = url.substr(0, colon == std::string::npos ? 0 : colon);
    for (char& c : scheme)
        c = char(tolower(uint8_t(c)));
    if (scheme != "http" && scheme != "https")
        return false;
    return !findInPath("xdg-open").empty();
}

}  // namespace velmo::platform
