// Where the editor window stood and how large it was, kept in the settings
// file between runs (section [Fenster]), in the desktop's logical pixels.
#pragma once

#include <optional>

namespace sendolin {

namespace platform {
class IniContent;
class IniFile;
} // namespace platform

struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    // The stored placement; none when a value is missing or the size is not
    // positive.
    static std::optional<WindowPlacement> Read(const platform::IniContent& ini);
    void Write(platform::IniFile& ini) const;

    // The placement moved, and shrunk where it must, so that the whole
    // window lies inside the area (the screen without its panels): a window
    // saved on a larger screen, or at another scale, opens fully visible.
    WindowPlacement FittedInto(const WindowPlacement& area) const;
};

} // namespace sendolin
