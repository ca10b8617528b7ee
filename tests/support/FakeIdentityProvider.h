// tests/support/fake_idp.py, run for one test on a free loopback port and
// stopped with SIGTERM when the test ends; what it received is read back
// from its record.
#pragma once

#include "oauth/OAuthSettings.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sendolin::test {

inline constexpr const char* kTestClientId = "sendolin-test";

class FakeIdentityProvider {
public:
    struct Request {
        std::string method;
        std::string path;
        nlohmann::json params;  // the query's or the form's fields
    };

    explicit FakeIdentityProvider(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {SENDOLIN_PYTHON, std::string(SENDOLIN_TEST_SUPPORT) + "/fake_idp.py",
                                              "--record", RecordFile(), "--client-id", kTestClientId};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("fake identity provider: pipe failed");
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
            throw std::runtime_error("fake identity provider: cannot start " + arguments[0]);
        }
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
            throw std::runtime_error("fake identity provider did not start");
        }
    }
    ~FakeIdentityProvider() { Stop(); }
    FakeIdentityProvider(const FakeIdentityProvider&) = delete;
    FakeIdentityProvider& operator=(const FakeIdentityProvider&) = delete;

    int Port() const { return port_; }

    // "http://127.0.0.1:<port>" followed by the path, or https with a certificate.
    std::string Url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Settings of a custom provider whose endpoints are this one's.
    oauth::OAuthSettings Settings(oauth::SignInFlow flow = oauth::SignInFlow::Browser) const
    {
        oauth::OAuthSettings settings;
        settings.provider = oauth::Provider::Custom;
        settings.clientId = kTestClientId;
        settings.scope = "mail.send offline_access";
        settings.authorizeUrl = Url("/authorize");
        settings.tokenUrl = Url("/token");
        settings.deviceUrl = Url("/device");
        settings.flow = flow;
        return settings;
    }

    // Every request so far, oldest first.
    std::vector<Request> Requests() const
    {
        std::vector<Request> requests;
        std::ifstream record(RecordFile());
        for (std::string line; std::getline(record, line);) {
            const auto entry = nlohmann::json::parse(line);
            requests.push_back({entry["method"], entry["path"], entry["params"]});
        }
        return requests;
    }

    // The requests to one path.
    std::vector<Request> RequestsTo(const std::string& path) const
    {
        std::vector<Request> selected;
        for (Request& request : Requests())
            if (request.path == path)
                selected.push_back(std::move(request));
        return selected;
    }

private:
    std::string RecordFile() const { return folder_.File("requests.jsonl"); }

    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    TempDir folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace sendolin::test
