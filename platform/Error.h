// The root of every error the program raises. The message is the German text
// the user reads, as UTF-8.
#pragma once

#include <exception>
#include <string>

namespace sendolin {

class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

} // namespace sendolin
