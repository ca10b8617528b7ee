#include "support/PeerProcessWindows.h"

#include "platform/WideText.h"

#include <cctype>
#include <stdexcept>

#include <windows.h>
#include <ws2tcpip.h>

namespace sendolin::test {

namespace {

// How long a helper may take to start and connect; a guard against a hang,
// not a timing (Python starts in a fraction of this even on a busy machine).
constexpr long kStartLimitSeconds = 60;

// A socket that listens on 127.0.0.1, on a port the system picks.
SOCKET ListenOnLoopback(int& port)
{
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(listener);
        return INVALID_SOCKET;
    }
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace

bool IsWindowsPath(const std::string& text)
{
    return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

std::wstring QuotedArgument(const std::string& argument)
{
    const std::wstring text = platform::Widen(argument);
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string LinuxPath(const std::string& windowsPath)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr)
        throw std::runtime_error("a Linux helper runs only under wine");
    char* unixPath = toUnix(platform::Widen(windowsPath).c_str());
    if (unixPath == nullptr)
        throw std::runtime_error("no Linux path for " + windowsPath);
    std::string path = unixPath;
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return path;
}

PeerProcess::PeerProcess(std::string name, std::vector<std::string> arguments) : name_(std::move(name))
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error(name_ + ": no Winsock");
    int port = 0;
    const SOCKET listener = ListenOnLoopback(port);
    if (listener == INVALID_SOCKET) {
        ::WSACleanup();
        throw std::runtime_error(name_ + ": cannot listen for its control connection");
    }

    // wine starts a Linux program given by its path on the drive Z: that
    // maps the Linux root.
    std::wstring program = L"Z:" + platform::Widen(arguments[0]);
    for (wchar_t& c : program)
        if (c == L'/')
            c = L'\\';
    std::wstring commandLine = QuotedArgument(arguments[0]);
    for (size_t i = 1; i < arguments.size(); ++i)
        commandLine += L" " + QuotedArgument(IsWindowsPath(arguments[i]) ? LinuxPath(arguments[i]) : arguments[i]);
    commandLine += L" --control-port " + std::to_wstring(port);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process);
    if (process.hProcess != nullptr)
        ::CloseHandle(process.hProcess);
    if (process.hThread != nullptr)
        ::CloseHandle(process.hThread);

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval limit{kStartLimitSeconds, 0};
    // wine at times reports a failure for a Linux program that it started
    // all the same; whether the helper connects is what counts.
    if (::select(0, &readable, nullptr, nullptr, &limit) == 1)
        control_ = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
    if (control_ == INVALID_SOCKET) {
        ::WSACleanup();
        throw std::runtime_error(name_ + ": cannot start " + arguments[0]);
    }
}

PeerProcess::~PeerProcess()
{
    ::closesocket(control_);
    ::WSACleanup();
}

std::string PeerProcess::ReadLine()
{
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char chunk[65536];
        const int received = ::recv(control_, chunk, sizeof chunk, 0);
        if (received <= 0)
            throw std::runtime_error(name_ + " has ended");
        pending_.append(chunk, static_cast<size_t>(received));
    }
}

void PeerProcess::WriteLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    for (size_t sent = 0; sent < bytes.size();) {
        const int written = ::send(control_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (written <= 0)
            throw std::runtime_error(name_ + " has ended");
        sent += static_cast<size_t>(written);
    }
}

} // namespace sendolin::test
