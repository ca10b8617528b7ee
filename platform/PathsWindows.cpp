#include "platform/Paths.h"

#include "platform/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace sendolin::platform {

const char* const kPathSeparators = "\\/:";
const bool kFileNamesIgnoreCase = true;

std::filesystem::path SystemPath(std::string_view utf8)
{
    return std::filesystem::path(Widen(utf8));
}

std::string Utf8Path(const std::filesystem::path& path)
{
    return Narrow(path.native());
}

std::FILE* OpenFile(std::string_view utf8, const char* mode)
{
    std::wstring wideMode = Widen(mode);
    const size_t exclusive = wideMode.find(L'x');
    if (exclusive == std::wstring::npos)
        return ::_wfopen(Widen(utf8).c_str(), wideMode.c_str());
    // The C runtime of Windows does not know "x"; a file that must be new is
    // made by the system, which fails when the name is taken.
    wideMode.erase(exclusive, 1);
    const HANDLE file = ::CreateFileW(Widen(utf8).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = ::_wfdopen(fd, wideMode.c_str());
    if (stream == nullptr)
        ::_close(fd);
    return stream;
}

} // namespace sendolin::platform
