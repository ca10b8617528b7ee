#include "platform/Program.h"

#include "platform/PlatformErrors.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace sendolin::platform {

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // Arguments come as the system gives them (UTF-8); a path among them is
    // the file system's bytes and is passed on unchanged.
    return std::vector<std::string>(argv + 1, argv + argc);
}

void WriteText(std::FILE* stream, const std::string& utf8)
{
    std::fputs(utf8.c_str(), stream);
    std::fflush(stream);
}

void WriteLine(std::FILE* stream, const std::string& utf8)
{
    WriteText(stream, utf8 + "\n");
}

std::string ReadStandardInput(size_t maxBytes)
{
    std::string bytes;
    char buffer[65536];
    while (bytes.size() <= maxBytes) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileReadError("-");
        }
        bytes.append(buffer,
                     static_cast<size_t>(std::min<size_t>(static_cast<size_t>(got), maxBytes + 1 - bytes.size())));
    }
    return bytes;
}

} // namespace sendolin::platform
