// The hand-over of a run with a display to the editor window: on Linux the
// window program beside this one, on Windows the window in this program.
#pragma once

#include <string>
#include <vector>

namespace sendolin {

struct CommandLine;

// Whether this run shows the editor window: on Linux whenever a display is
// available (and Qt is not told to draw off screen), "/sofort" included,
// which the window sends and then closes; on Windows on the interactive
// desktop without "/sofort". A finished message never needs the window.
bool ShowsWindow(const CommandLine& options);

// Shows the editor window for the command line and returns the program's
// exit status once it closes. argv: the program's own, for the window
// program that takes over; arguments: the command line without the
// program's name, as UTF-8.
int RunWindow(char** argv, const std::vector<std::string>& arguments, const std::string& programFolder);

} // namespace sendolin
