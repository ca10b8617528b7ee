// The capturing SMTP server of scripts/smtp-capture (a real, independent
// server implementation), run for one test on a free loopback port and
// stopped with SIGTERM when the test ends.
#pragma once

#include "support/TempDir.h"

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

class CaptureServer {
public:
    explicit CaptureServer(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {SENDOLIN_PYTHON, SENDOLIN_SMTP_CAPTURE, "--host", "127.0.0.1",
                                              "--maildir", maildir_.Path().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("capture server: pipe failed");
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
            throw std::runtime_error("capture server: cannot start " + arguments[0]);
        }

        // The server says "PORT <n>" once it listens; it writes nothing else
        // unless asked to, so the pipe can be closed afterwards.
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
            throw std::runtime_error("capture server did not start");
        }
    }
    ~CaptureServer() { Stop(); }
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    int Port() const { return port_; }
    // The folder that holds <n>.eml and <n>.json for the n-th message.
    std::string MailDir() const { return maildir_.Path().string(); }
    std::string File(const std::string& name) const { return maildir_.File(name); }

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

    TempDir maildir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace sendolin::test
