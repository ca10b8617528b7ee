/*
 * Carries environment changes and temporary directory creation over to the Windows API, taking
 * names through Widen so the wide calls receive them.
 */
#include "support/WindowsPosixShim.h"

#include "platform/Random.h"
#include "platform/WideText.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

extern "C" int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name) != nullptr)
        return 0;
    // Both the C runtime's copy (getenv) and the system's (what the system
    // itself reads, such as the time zone) are set.
    ::SetEnvironmentVariableW(sendolin::platform::Widen(name).c_str(), sendolin::platform::Widen(value).c_str());
    return ::_putenv_s(name, value);
}

extern "C" int unsetenv(const char* name)
{
    ::SetEnvironmentVariableW(sendolin::platform::Widen(name).c_str(), nullptr);
    // An empty value makes _putenv_s remove the variable from the C runtime's copy.
    return ::_putenv_s(name, "");
}

extern "C" char* mkdtemp(char* pattern)
{
    const size_t length = std::strlen(pattern);
    // The length test comes first, since a shorter pattern would put the compared address before
    // its start.
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0)
        return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = sendolin::platform::RandomToken(6);
        std::memcpy(pattern + length - 6, name.data(), 6);
        if (::CreateDirectoryW(sendolin::platform::Widen(pattern).c_str(), nullptr))
            return pattern;
        // Only a name already taken is worth another token; a missing parent, for example, fails
        // at once.
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}
