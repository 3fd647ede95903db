#pragma once
// Runs a program to its end, as a test runs `velmo` itself: the given arguments (the program's
// path first), this process's environment less the variables named by `dropped` (name prefixes
// such as "DISPLAY="), plus `added`; its standard error goes to `errorPath` when one is given.
// Returns the exit status, or -1 when the program could not be started or did not exit normally.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace velmo::test {

inline int runProgram(std::vector<std::string> args, const std::vector<std::string>& added = {},
                      const std::vector<std::string>& dropped = {}, const std::string& errorPath = {}) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = added;
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        bool drop = false;
        for (const std::string& prefix : added)
            drop = drop || var.rfind(prefix.substr(0, prefix.find('=') + 1), 0) == 0;
        for (const std::string& prefix : dropped)
            drop = drop || var.rfind(prefix, 0) == 0;
        if (!drop)
            env.push_back(var);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmo::test
