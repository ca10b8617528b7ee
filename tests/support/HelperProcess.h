// A Python helper server run for one test: started with its arguments, ready
// once it has said "PORT <n>", stopped when the test ends. On Linux it says
// so on its standard output and is stopped with SIGTERM; in the tests built
// for Windows it runs as a peer process and speaks over its control
// connection (PeerProcessWindows.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sendolin::test {

class HelperProcess {
public:
    // name says which helper failed in the exception's text; arguments[0] is
    // the interpreter.
    HelperProcess(const std::string& name, std::vector<std::string> arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    int Port() const { return port_; }

private:
    struct Running; // the process, as the system knows it
    std::unique_ptr<Running> running_;
    int port_ = 0;
};

} // namespace sendolin::test
