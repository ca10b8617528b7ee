// Opening an address in the user's web browser. The sign-in takes the way
// to open it as a function, so that the window can use the desktop's own.
#pragma once

#include <functional>
#include <string>

namespace sendolin::oauth {

// Opens the address; false when no browser could be started.
using BrowserLauncher = std::function<bool(const std::string& url)>;

// The default: each command of $BROWSER (a list separated by ":"; "%s" in a
// command stands for the address, else the address is its last argument),
// and xdg-open when $BROWSER is unset or none of its commands starts. The
// browser runs on its own; nobody waits for it.
bool LaunchSystemBrowser(const std::string& url);

} // namespace sendolin::oauth
