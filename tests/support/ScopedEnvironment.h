// Test settings of the process that are restored when the test ends: an
// environment variable (TZ, TMPDIR, ...) and the user's locale.
#pragma once

#include "platform/Locale.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace sendolin::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value)
    {
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
        ::tzset();
    }

    std::string name_;
    std::optional<std::string> old_;
};

// Makes the named locale the user's locale; "C" (code page 1252) afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) { platform::SetUserLocale(name); }
    ~ScopedLocale() { platform::SetUserLocale("C"); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
};

} // namespace sendolin::test
