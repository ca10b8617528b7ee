// The capturing SMTP server of scripts/smtp-capture (a real, independent
// server implementation), run for one test on a free loopback port and
// stopped with SIGTERM when the test ends.
#pragma once

#include "support/HelperProcess.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace sendolin::test {

class CaptureServer {
public:
    explicit CaptureServer(const std::vector<std::string>& options = {})
        : process_("capture server", Arguments(maildir_.Path().string(), options))
    {}
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    int Port() const { return process_.Port(); }
    // The folder that holds <n>.eml and <n>.json for the n-th message.
    std::string MailDir() const { return maildir_.Path().string(); }
    std::string File(const std::string& name) const { return maildir_.File(name); }

private:
    static std::vector<std::string> Arguments(const std::string& maildir, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {SENDOLIN_PYTHON, SENDOLIN_SMTP_CAPTURE, "--host",
                                              "127.0.0.1",     "--maildir",           maildir};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    TempDir maildir_; // before process_, which writes into it
    HelperProcess process_;
};

} // namespace sendolin::test
