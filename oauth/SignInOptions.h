// What an interactive sign-in needs from its surroundings: a place for its
// German status lines, a way to open the browser, and its waits.
#pragma once

#include "oauth/BrowserLauncher.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace sendolin::oauth {

struct SignInOptions {
    // Lines for the user ("Bitte öffnen Sie …"); may be empty.
    std::function<void(const std::string&)> OnStatus;
    BrowserLauncher openBrowser = LaunchSystemBrowser;
    // How long the browser sign-in may take.
    std::chrono::milliseconds browserTimeLimit = std::chrono::minutes(5);
    // How long a sign-in on another device may take, whatever the provider
    // names as its code's lifetime (a shorter one counts).
    std::chrono::seconds deviceTimeLimit = std::chrono::minutes(15);
    // Waits between two polls of the device flow. It may throw to end the
    // sign-in (the window's "Abbrechen").
    std::function<void(std::chrono::seconds)> wait = [](std::chrono::seconds span) {
        std::this_thread::sleep_for(span);
    };
};

} // namespace sendolin::oauth
