// A Linux helper (Debian's Python with a script of tests/support) started
// from a test built for Windows and run beside wine on the same loopback.
// wine hands such a process neither the pipes of its standard handles nor
// its exit status, so the helper (given --control-port) connects back to a
// port this object listens on and speaks lines there (peer_control.py).
// Closing that connection, with the object or when the test program ends,
// ends the helper.
#pragma once

#include <string>
#include <vector>

#include <winsock2.h>

namespace sendolin::test {

class PeerProcess {
public:
    // arguments[0] is the program, by its Linux path; an argument that is a
    // Windows path ("C:\...") goes as the Linux path of the same file.
    // Raises std::runtime_error, naming the helper, when it does not start
    // or does not connect.
    PeerProcess(std::string name, std::vector<std::string> arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The next line the helper sent, without its end; raises when the helper
    // has ended.
    std::string ReadLine();
    void WriteLine(const std::string& line);

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    SOCKET control_ = INVALID_SOCKET;
    std::string pending_;
};

// The Linux path of a Windows path (wine's own mapping).
std::string LinuxPath(const std::string& windowsPath);
// Whether the text is a Windows path with its drive ("C:\...").
bool IsWindowsPath(const std::string& text);
// One argument of a command line as the system splits it (the rules of
// CommandLineToArgvW): quoted, with a quote and the backslashes before it
// escaped.
std::wstring QuotedArgument(const std::string& argument);

} // namespace sendolin::test
