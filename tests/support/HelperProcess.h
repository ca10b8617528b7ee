// A Python helper server run for one test: started with its arguments, ready
// once it has written "PORT <n>" on its standard output, stopped with SIGTERM
// when the test ends.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sendolin::test {

class HelperProcess {
public:
    // name says which helper failed in the exception's text; arguments[0] is
    // the interpreter.
    HelperProcess(const std::string& name, std::vector<std::string> arguments)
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
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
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
        if (!ready) {
            Stop();
            throw std::runtime_error(name + " did not start");
        }
    }
    ~HelperProcess() { Stop(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    int Port() const { return port_; }

private:
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace sendolin::test
