#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `work` in a forked child process (for limits such as a file-size cap
// that must not reach the test itself) and returns the child's wait status.
inline int InChild(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
