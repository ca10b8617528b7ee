#include "oauth/BrowserLauncher.h"

#include "platform/WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace sendolin::oauth {

// The user's default browser, as Windows opens any address.
bool LaunchSystemBrowser(const std::string& url)
{
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", platform::Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean the browser was started.
    return result > 32;
}

} // namespace sendolin::oauth
