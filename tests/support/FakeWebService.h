// A Python web service run for one test on a free loopback port
// (tests/support/fake_web_service.py, or a service built on it), stopped
// when the test ends; what it received is read back from its record.
#pragma once

#include "support/HelperProcess.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sendolin::test {

class FakeWebService {
public:
    struct Request {
        std::string method;
        std::string path;
        nlohmann::json headers; // names in lower case
        std::string body;
    };

    // script is the file name of the service in tests/support.
    explicit FakeWebService(const std::vector<std::string>& options = {},
                            const std::string& script = "fake_web_service.py")
        : process_("fake web service", Arguments(script, RecordFile(), options))
    {}
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    // "https://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(process_.Port()) + path;
    }

    // Every request so far, oldest first.
    std::vector<Request> Requests() const
    {
        std::vector<Request> requests;
        std::ifstream record(RecordFile());
        for (std::string line; std::getline(record, line);) {
            const auto entry = nlohmann::json::parse(line);
            std::ifstream body(entry["body_file"].get<std::string>(), std::ios::binary);
            requests.push_back({entry["method"], entry["path"], entry["headers"],
                                std::string(std::istreambuf_iterator<char>(body), {})});
        }
        return requests;
    }

private:
    std::string RecordFile() const { return folder_.File("requests.jsonl"); }

    static std::vector<std::string> Arguments(const std::string& script, const std::string& record,
                                              const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {SENDOLIN_PYTHON, std::string(SENDOLIN_TEST_SUPPORT) + "/" + script,
                                              "--record", record};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    TempDir folder_; // before process_, which records into it
    HelperProcess process_;
};

} // namespace sendolin::test
