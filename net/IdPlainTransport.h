// The default transport: the bytes go to and come from the socket unchanged.
#pragma once

#include "net/IdTransport.h"

namespace sendolin {

class TIdSocketHandle;

class TIdPlainTransport : public TIdTransport {
public:
    explicit TIdPlainTransport(TIdSocketHandle& socket) : socket_(socket) {}

    std::ptrdiff_t Send(const char* data, size_t length) override;
    std::ptrdiff_t Receive(char* buffer, size_t length) override;
    bool WaitReadable(int timeout) override;
    void Close() noexcept override {}
    int LastError() const override { return lastError_; }

private:
    TIdSocketHandle& socket_;
    int lastError_ = 0;
};

} // namespace sendolin
