#include "ProgramRun.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sendolin::test {

namespace {

// The environment of the test without the variables that name a display.
std::vector<std::string> HeadlessEnvironment()
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    return environment;
}

int SignalOf(Ending ending)
{
    switch (ending) {
    case Ending::Kill: return SIGKILL;
    case Ending::Terminate: return SIGTERM;
    case Ending::Interrupt: return SIGINT;
    case Ending::HangUp: return SIGHUP;
    }
    return SIGKILL;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::string CopyProgram(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(folder) / "sendolin";
    fs::copy_file(SENDOLIN_PROGRAM, copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(SENDOLIN_BUILD_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("libsendolin-") && name.ends_with(".so"))
            fs::create_symlink(entry.path(), fs::path(folder) / name);
    }
    return copy.string();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& standardInput)
{
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    if (!standardInput.empty())
        posix_spawn_file_actions_addopen(&actions, 0, standardInput.c_str(), O_RDONLY, 0);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> fullEnvironment = HeadlessEnvironment();
    fullEnvironment.insert(fullEnvironment.end(), environment.begin(), environment.end());
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(fullEnvironment).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));

    ProgramResult result;
    pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

struct StartedProgram::Running {
    pid_t pid = -1;
};

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment)
    : running_(std::make_unique<Running>())
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // An added variable replaces the test's own of that name.
    std::vector<std::string> fullEnvironment;
    for (const std::string& entry : HeadlessEnvironment()) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& added) { return added.rfind(name, 0) == 0; }))
            fullEnvironment.push_back(entry);
    }
    fullEnvironment.insert(fullEnvironment.end(), environment.begin(), environment.end());
    const int spawned = posix_spawn(&running_->pid, program.c_str(), &actions, nullptr, Pointers(argv).data(),
                                    Pointers(fullEnvironment).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
}

StartedProgram::~StartedProgram()
{
    if (running_->pid > 0)
        EndWith(Ending::Kill);
}

int StartedProgram::EndWith(Ending ending)
{
    ::kill(running_->pid, SignalOf(ending));
    int status = 0;
    ::waitpid(running_->pid, &status, 0);
    running_->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sendolin::test
