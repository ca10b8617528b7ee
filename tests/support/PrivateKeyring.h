// A session bus of its own with a GNOME Keyring on it, for tests of the
// keyring path that must never touch the user's keyring.
#pragma once

#include "platform/Error.h"
#include "platform/KeyringSecretStore.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sendolin::test {

// A session bus of its own with a GNOME Keyring on it, its files in a
// temporary home, so that no user's keyring is touched.
class PrivateKeyring {
public:
    PrivateKeyring()
    {
        address_ = StartBus();
        if (address_.empty())
            return;
        bus_.emplace("DBUS_SESSION_BUS_ADDRESS", address_.c_str());
        // --unlock reads the password of the login keyring from standard
        // input, and makes that keyring (the default one) with it.
        const std::string password = home_.Write("password", "sendolin-test");
        keyring_ =
            Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, nullptr, password);
        // The keyring registers its name on the bus shortly after it starts,
        // and makes its login collection a little later.
        for (int i = 0; i < 100 && keyring_ > 0 && !(ready_ = TakesSecrets()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~PrivateKeyring()
    {
        Stop(keyring_);
        Stop(daemon_);
    }

    // Why the keyring cannot run here; empty when it runs.
    std::string Failure() const
    {
        if (address_.empty())
            return "dbus-daemon did not start a private session bus";
        if (keyring_ <= 0)
            return "gnome-keyring-daemon cannot be started";
        if (!platform::KeyringSecretStore::IsAvailable())
            return "gnome-keyring-daemon did not offer the Secret Service on the private bus";
        if (!ready_)
            return "gnome-keyring-daemon did not make its login keyring";
        return {};
    }

private:
    static bool TakesSecrets()
    {
        if (!platform::KeyringSecretStore::IsAvailable())
            return false;
        try {
            platform::KeyringSecretStore store;
            store.Save("sendolin-test", "Probe", "probe");
            store.Remove("sendolin-test", "Probe");
            return true;
        } catch (const Error&) {
            return false;
        }
    }

    // Starts the program with its standard output into outputFd (or nowhere)
    // and its standard input from the file (or empty).
    pid_t Spawn(std::vector<std::string> arguments, int* outputFd, const std::string& input = "/dev/null")
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int ends[2] = {-1, -1};
        if (outputFd != nullptr && ::pipe(ends) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
        if (outputFd != nullptr) {
            posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, ends[0]);
            posix_spawn_file_actions_addclose(&actions, ends[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (outputFd != nullptr) {
            ::close(ends[1]);
            *outputFd = ends[0];
        }
        return pid;
    }

    std::string StartBus()
    {
        int output = -1;
        daemon_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, &output);
        if (daemon_ <= 0)
            return {};
        FILE* stream = ::fdopen(output, "r");
        char line[512] = {};
        std::string address;
        if (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr)
            address = line;
        if (stream != nullptr)
            std::fclose(stream);
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
            address.pop_back();
        return address;
    }

    static void Stop(pid_t pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    TempDir home_;
    ScopedVariable homeVariable_{"HOME", home_.Path().c_str()};
    ScopedVariable dataHome_{"XDG_DATA_HOME", (home_.Path() / "data").c_str()};
    ScopedVariable configHome_{"XDG_CONFIG_HOME", (home_.Path() / "config").c_str()};
    ScopedVariable cacheHome_{"XDG_CACHE_HOME", (home_.Path() / "cache").c_str()};
    ScopedVariable runtimeDir_{"XDG_RUNTIME_DIR", home_.Path().c_str()};
    pid_t daemon_ = -1;
    pid_t keyring_ = -1;
    bool ready_ = false;
    std::string address_;
    std::optional<ScopedVariable> bus_;
};

} // namespace sendolin::test
