#include "support/HelperProcess.h"

#include <cstdio>
#include <stdexcept>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sendolin::test {

struct HelperProcess::Running {
    pid_t pid = -1;

    ~Running()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

HelperProcess::HelperProcess(const std::string& name, std::vector<std::string> arguments)
    : running_(std::make_unique<Running>())
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error(name + ": pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    const int spawned = ::posix_spawn(&running_->pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        running_->pid = -1;
        ::close(ends[0]);
        throw std::runtime_error(name + ": cannot start " + arguments[0]);
    }

    // The helper writes nothing after its port line unless asked to, so
    // the pipe can be closed afterwards.
    FILE* output = ::fdopen(ends[0], "r");
    char line[128] = {};
    const bool ready = output != nullptr && std::fgets(line, sizeof line, output) != nullptr &&
                       std::sscanf(line, "PORT %d", &port_) == 1;
    if (output != nullptr)
        std::fclose(output);
    else
        ::close(ends[0]);
    if (!ready)
        throw std::runtime_error(name + " did not start"); // running_ stops the process
}

HelperProcess::~HelperProcess() = default;

} // namespace sendolin::test
