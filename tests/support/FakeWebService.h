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

    // A message a fake mail service sent (fake_mail_api.py).
    struct Sent {
        struct Attachment {
            std::string name;
            std::string contentType;
            std::string contentId;
            std::string bytes;
        };
        std::string service;                 // "graph" or "gmail"
        std::string mailbox;                 // "me" or "users/<user>"
        std::string message;                 // as the service took it, decoded
        std::vector<Attachment> attachments; // added to a draft on their own
    };

    // script is the file name of the service in tests/support.
    explicit FakeWebService(const std::vector<std::string>& options = {},
                            const std::string& script = "fake_web_service.py")
        : process_("fake web service", Arguments(script, RecordFile(), options))
    {}
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    // "https://localhost:<port>" followed by the path: by name, since wine
    // matches no certificate against an address.
    std::string Url(const std::string& path) const
    {
        return "https://localhost:" + std::to_string(process_.Port()) + path;
    }

    // Every request so far, oldest first.
    std::vector<Request> Requests() const
    {
        std::vector<Request> requests;
        std::ifstream record(RecordFile());
        for (std::string line; std::getline(record, line);) {
            const auto entry = nlohmann::json::parse(line);
            requests.push_back({entry["method"], entry["path"], entry["headers"], Contents(entry["body_file"])});
        }
        return requests;
    }

    // Every message a fake mail service sent, oldest first.
    std::vector<Sent> SentMessages() const
    {
        std::vector<Sent> sent;
        std::ifstream record(RecordFile() + ".sent");
        for (std::string line; std::getline(record, line);) {
            const auto entry = nlohmann::json::parse(line);
            Sent message{entry["service"], entry["mailbox"], Contents(entry["message_file"]), {}};
            for (const auto& part : entry["attachments"])
                message.attachments.push_back(
                    {part["name"], part["contentType"], part["contentId"], Contents(part["file"])});
            sent.push_back(std::move(message));
        }
        return sent;
    }

private:
    static std::string Contents(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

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
