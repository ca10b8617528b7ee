#include "compose/WindowStart.h"

#include "compose/CommandLine.h"
#include "platform/Program.h"
#include "platform/ShownText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace sendolin {

namespace {

bool HasValue(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

// No window when no display is available, or when Qt is told to draw off
// screen.
bool ShowsWindow(const CommandLine& options)
{
    if (options.finishedMessage)
        return false;
    if (HasValue("QT_QPA_PLATFORM")) {
        const std::string_view platform = std::getenv("QT_QPA_PLATFORM");
        return platform.rfind("offscreen", 0) != 0 && platform.rfind("minimal", 0) != 0;
    }
    return HasValue("DISPLAY") || HasValue("WAYLAND_DISPLAY");
}

// The window program takes over this process, so that it is the one its
// caller waits for.
int RunWindow(char** argv, const std::vector<std::string>&, const std::string& programFolder)
{
    const std::string window = programFolder + "/sendolin-window";
    ::execv(window.c_str(), argv);
    platform::WriteLine(stderr, platform::PrintableText("Das Fensterprogramm " + window +
                                                        " kann nicht gestartet werden: " + std::strerror(errno)));
    return 1;
}

} // namespace sendolin
