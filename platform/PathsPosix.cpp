#include "platform/Paths.h"

namespace sendolin::platform {

const char* const kPathSeparators = "/";
const bool kFileNamesIgnoreCase = false;

std::filesystem::path SystemPath(std::string_view utf8)
{
    return std::filesystem::path(std::string(utf8));
}

std::string Utf8Path(const std::filesystem::path& path)
{
    return path.string();
}

std::FILE* OpenFile(std::string_view utf8, const char* mode)
{
    return std::fopen(std::string(utf8).c_str(), mode);
}

} // namespace sendolin::platform
