#include "platform/Program.h"

#include "platform/PlatformErrors.h"
#include "platform/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>

namespace sendolin::platform {

std::string ProgramFolder()
{
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? "." : Narrow(path.substr(0, separator));
}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/)
{
    // The C runtime's argv is in the ANSI code page; the system's own
    // command line is UTF-16 and holds every character a batch file passed.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void WriteText(std::FILE* stream, const std::string& utf8)
{
    std::fflush(stream);
    const HANDLE output = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && ::GetConsoleMode(output, &mode)) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring text = Widen(utf8);
        DWORD written = 0;
        ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // A pipe or a file gets UTF-8 (the text-mode stream adds CR before LF).
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void WriteLine(std::FILE* stream, const std::string& utf8)
{
    WriteText(stream, utf8 + "\n");
}

std::string ReadStandardInput(size_t maxBytes)
{
    // A pipe from a batch file carries bytes; text mode would change CR LF.
    _setmode(_fileno(stdin), _O_BINARY);
    std::string bytes;
    char buffer[65536];
    while (bytes.size() <= maxBytes) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        bytes.append(buffer, std::min(got, maxBytes + 1 - bytes.size()));
        if (got < sizeof buffer) {
            if (std::ferror(stdin))
                throw FileReadError("-");
            break;
        }
    }
    return bytes;
}

} // namespace sendolin::platform
