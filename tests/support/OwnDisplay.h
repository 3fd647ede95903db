#pragma once
// A display for tests that need one: the run's own when DISPLAY is set, else an Xvfb the test
// starts (on a free display number it reports) and ends at exit. GTK opens its display once per
// process, so one server serves the whole program. `ready` is false when there is neither.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velmo::test {

class OwnDisplay {
public:
    OwnDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ready = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ready = true;
    }
    ~OwnDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool ready = false;

private:
    pid_t pid = -1;
};

inline OwnDisplay& ownDisplay() {
    static OwnDisplay own;
    return own;
}

}  // namespace velmo::test
