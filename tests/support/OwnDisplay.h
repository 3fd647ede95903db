#pragma once
// A display for tests that need one: the run's own when DISPLAY is set, else an Xvfb the test
// starts (on a free display number it reports) and ends at exit. GTK opens its display once per
// process, so one server serves the whole program. `ready` is false when there is neither.
// OwnXServer is an Xvfb of a test's own, for a program the test starts in it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace velmo::test {

// Starts an Xvfb on a free display number with one screen of `screen` ("800x600x24"); returns
// the display (":N"), or "" when none started. `pid` gets the server's process, to be ended with
// SIGTERM.
inline std::string startXvfb(const char* screen, pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::string();
    pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

// An Xvfb of the caller's own, whatever DISPLAY says, ended with the object.
class OwnXServer {
public:
    explicit OwnXServer(const char* screen = "800x600x24") : display(startXvfb(screen, pid)) {}
    ~OwnXServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

private:
    pid_t pid = -1;  // before `display`, which is made with it

public:
    const std::string display;  // ":N"; empty when no server started
};

class OwnDisplay {
public:
    OwnDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ready = true;
            return;
        }
        server = std::make_unique<OwnXServer>();
        if (server->display.empty())
            return;
        setenv("DISPLAY", server->display.c_str(), 1);
        ready = true;
    }
    bool ready = false;

private:
    std::unique_ptr<OwnXServer> server;
};

inline OwnDisplay& ownDisplay() {
    static OwnDisplay own;
    return own;
}

}  // namespace velmo::test
