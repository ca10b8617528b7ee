// The default transport: the bytes go to and come from the socket unchanged.
#pragma once

#include "net/Transport.h"

namespace sendolin {

class Socket;

class PlainTransport : public Transport {
public:
    explicit PlainTransport(Socket& socket) : socket_(socket) {}

    // Without a limit one blocking send, as fast as it gets; with one, a
    // send that would block waits for room for the time that is left.
    std::ptrdiff_t Send(const char* data, size_t length, TimeLimit limit) override;
    std::ptrdiff_t Receive(char* buffer, size_t length) override;
    bool WaitReadable(TimeLimit limit) override;
    void Close() noexcept override {}
    NetError LastError() const override { return lastError_; }

private:
    Socket& socket_;
    NetError lastError_ = NetError::None;
};

} // namespace sendolin
