/*
 * Converts the window's position, size and maximized state to and from five keys of one settings
 * section, where Read accepts only what has a position and a positive size, and FittedInto adjusts
 * a copy to a given area.
 */
#include "compose/WindowPlacement.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace sendolin {

namespace {

constexpr const char* kFenster = "Fenster";
constexpr const char* kLeft = "Left";
constexpr const char* kTop = "Top";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kMaximized = "Maximized";
// Stands in for a missing size and fails the same check as a stored zero or negative one.
constexpr int kAbsent = -1;

} // namespace

std::optional<WindowPlacement> WindowPlacement::Read(const platform::IniContent& ini)
{
    WindowPlacement placement;
    placement.width = ini.ReadInteger(kFenster, kWidth, kAbsent);
    placement.height = ini.ReadInteger(kFenster, kHeight, kAbsent);
    if (placement.width <= 0 || placement.height <= 0)
        return std::nullopt;
    // Positions may be negative on a desktop of several screens, so their
    // absence is told by the text, not by a number.
    if (ini.ReadString(kFenster, kLeft, "").empty() || ini.ReadString(kFenster, kTop, "").empty())
        return std::nullopt;
    placement.left = ini.ReadInteger(kFenster, kLeft, 0);
    placement.top = ini.ReadInteger(kFenster, kTop, 0);
    placement.maximized = ini.ReadInteger(kFenster, kMaximized, 0) != 0;
    return placement;
}

void WindowPlacement::Write(platform::IniFile& ini) const
{
    ini.WriteInteger(kFenster, kLeft, left);
    ini.WriteInteger(kFenster, kTop, top);
    ini.WriteInteger(kFenster, kWidth, width);
    ini.WriteInteger(kFenster, kHeight, height);
    ini.WriteInteger(kFenster, kMaximized, maximized ? 1 : 0);
}

WindowPlacement WindowPlacement::FittedInto(const WindowPlacement& area) const
{
    WindowPlacement fitted = *this;
    fitted.width = std::min(width, area.width);
    fitted.height = std::min(height, area.height);
    // The size is cut first, so the upper bound never falls below the area's own edge, as
    // std::clamp requires. In an area 1920 wide from 0, a window 800 wide at 1500 moves to 1920 -
    // 800 = 1120.
    fitted.left = std::clamp(left, area.left, area.left + area.width - fitted.width);
    fitted.top = std::clamp(top, area.top, area.top + area.height - fitted.height);
    return fitted;
}

} // namespace sendolin
