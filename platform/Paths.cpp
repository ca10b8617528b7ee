#include "platform/Paths.h"

namespace sendolin::platform {

std::string_view FileNameOfPath(std::string_view path)
{
    const size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace sendolin::platform
