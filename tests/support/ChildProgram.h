#pragma once
// A program the test starts beside itself (a loopback server, a peer client) with pipes to its
// standard input and output, this process's environment, and its standard error shared. It is
// ended when the object goes: its input closes, it gets SIGTERM, and it is waited for. Also
// reads the one-line JSON records such servers print ({"name": 123, "other": "text"}).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace velmo::test {

class ChildProgram {
public:
    // Starts args[0] (looked up in PATH) with the arguments; check started().
    explicit ChildProgram(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~ChildProgram() {
        if (input >= 0)
            ::close(input);
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (output >= 0)
            ::close(output);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid > 0; }
    // Its process id while it runs (to send it a signal), else -1.
    pid_t processId() const { return pid; }

    // The next line of its output, without the newline; empty at the end of its output.
    std::string readLine() {
        std::string line;
        char c = 0;
        while (output >= 0 && ::read(output, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // Waits for the program to end by itself; its exit status, or -1.
    int wait() {
        if (input >= 0) {
            ::close(input);
            input = -1;
        }
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

// A member of a one-line JSON record: the number or the text after "name":; empty when absent.
inline std::string jsonField(const std::string& record, const std::string& name) {
    std::string key = "\"" + name + "\":";
    size_t at = record.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    if (at < record.size() && record[at] == '"') {
        size_t end = record.find('"', at + 1);
        return end == std::string::npos ? std::string() : record.substr(at + 1, end - at - 1);
    }
    size_t end = record.find_first_of(",}", at);
    return record.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace velmo::test
