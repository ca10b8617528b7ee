// Runs one job in several processes at once, for the tests of runs that
// share a file: each child waits at a gate until all are forked, so that
// they start together, and ends with the job's exit code.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace sendolin::test {

// The exit codes of the children, in the order of their numbers 0 … count-1;
// -1 for a child that did not exit normally. The job must not throw.
inline std::vector<int> RunInParallelProcesses(int count, const std::function<int(int number)>& job)
{
    int gate[2];
    if (::pipe(gate) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<pid_t> children;
    for (int number = 0; number < count; ++number) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0) {
            }
            ::_exit(job(number));
        }
        if (child < 0)
            throw std::runtime_error("fork failed");
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]); // the gate opens: every child's read ends
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

} // namespace sendolin::test
