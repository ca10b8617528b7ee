#include "web/ServiceSize.h"

namespace sendolin::web {

std::string MegabytesText(std::size_t bytes)
{
    // Tenths, rounded up, so that a size just over a limit never reads as the limit.
    constexpr std::size_t kMegabyte = 1024 * 1024;
    const std::size_t tenths = (bytes * 10 + kMegabyte - 1) / kMegabyte;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

} // namespace sendolin::web
