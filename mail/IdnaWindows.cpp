// International domain names to A-labels with the system's IdnToAscii,
// linked into the program and found by name as a module's entry point is
// (platform/LoadableModuleWindows.cpp).
#include "platform/Charsets.h"
#include "platform/WideText.h"

#include <windows.h>

#include <string>

// The domain as A-labels; false when the system refuses it. Windows follows
// IDNA 2008 with the UTS #46 mapping.
extern "C" __declspec(dllexport) bool SendolinDomainToAscii(const std::string& domain, std::string& ascii)
{
    if (!sendolin::platform::IsValidUtf8(domain))
        return false;
    const std::wstring wide = sendolin::platform::Widen(domain);
    wchar_t converted[256] = {};
    const int length = ::IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), converted, 255);
    if (length <= 0)
        return false;
    ascii = sendolin::platform::Narrow(std::wstring_view(converted, static_cast<size_t>(length)));
    return true;
}
