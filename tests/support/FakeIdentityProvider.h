// tests/support/fake_idp.py, run for one test on a free loopback port and
// stopped with SIGTERM when the test ends; what it received is read back
// from its record.
#pragma once

#include "oauth/OAuthSettings.h"
#include "support/HelperProcess.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace sendolin::test {

inline constexpr const char* kTestClientId = "sendolin-test";

class FakeIdentityProvider {
public:
    struct Request {
        std::string method;
        std::string path;
        nlohmann::json params; // the query's or the form's fields
    };

    explicit FakeIdentityProvider(const std::vector<std::string>& options = {})
        : process_("fake identity provider", Arguments(RecordFile(), options))
    {}
    FakeIdentityProvider(const FakeIdentityProvider&) = delete;
    FakeIdentityProvider& operator=(const FakeIdentityProvider&) = delete;

    int Port() const { return process_.Port(); }

    // "http://127.0.0.1:<port>" followed by the path, or https with a certificate.
    std::string Url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(Port()) + path;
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

    static std::vector<std::string> Arguments(const std::string& record, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {SENDOLIN_PYTHON, std::string(SENDOLIN_TEST_SUPPORT) + "/fake_idp.py",
                                              "--record",      record,
                                              "--client-id",   kTestClientId};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    TempDir folder_; // before process_, which records into it
    HelperProcess process_;
};

} // namespace sendolin::test
