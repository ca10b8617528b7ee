#include "support/HelperProcess.h"

#include "support/PeerProcessWindows.h"

#include <cstdio>
#include <stdexcept>

namespace sendolin::test {

struct HelperProcess::Running {
    Running(const std::string& name, std::vector<std::string> arguments) : peer(name, std::move(arguments)) {}
    PeerProcess peer; // closing its control connection ends the helper
};

HelperProcess::HelperProcess(const std::string& name, std::vector<std::string> arguments)
    : running_(std::make_unique<Running>(name, std::move(arguments)))
{
    if (std::sscanf(running_->peer.ReadLine().c_str(), "PORT %d", &port_) != 1)
        throw std::runtime_error(name + " did not start");
}

HelperProcess::~HelperProcess() = default;

} // namespace sendolin::test
