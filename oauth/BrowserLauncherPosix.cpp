#include "oauth/BrowserLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace sendolin::oauth {

namespace {

// The words of a command, split at blanks (no shell is involved, so nothing
// in the address is ever interpreted), with "%s" replaced by the address.
std::vector<std::string> ArgumentsOf(std::string_view command, const std::string& url)
{
    std::vector<std::string> arguments;
    std::istringstream words{std::string(command)};
    bool placed = false;
    for (std::string word; words >> word;) {
        for (size_t at = word.find("%s"); at != std::string::npos; at = word.find("%s", at + url.size())) {
            word.replace(at, 2, url);
            placed = true;
        }
        arguments.push_back(word);
    }
    if (!arguments.empty() && !placed)
        arguments.push_back(url);
    return arguments;
}

bool Start(std::vector<std::string> arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session, so that the browser outlives a terminal closed behind us.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    // The browser may run for long; a thread of its own collects its exit.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace

bool LaunchSystemBrowser(const std::string& url)
{
    if (const char* browsers = std::getenv("BROWSER"); browsers != nullptr) {
        std::string_view list(browsers);
        while (!list.empty()) {
            const size_t colon = list.find(':');
            if (Start(ArgumentsOf(list.substr(0, colon), url)))
                return true;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    return Start({"xdg-open", url});
}

} // namespace sendolin::oauth
