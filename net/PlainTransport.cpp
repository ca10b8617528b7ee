#include "net/PlainTransport.h"

#include "net/Deadline.h"
#include "net/Socket.h"

namespace sendolin {

std::ptrdiff_t PlainTransport::Send(const char* data, size_t length, TimeLimit limit)
{
    if (!limit) {
        const std::ptrdiff_t sent = socket_.SocketSend(data, length, 0);
        if (sent == kSocketError)
            lastError_ = Sockets().LastSocketError();
        return sent;
    }
    const Deadline deadline = Deadline::After(limit);
    for (;;) {
        const std::ptrdiff_t sent = socket_.SocketSend(data, length, kMsgDontWait);
        if (sent != kSocketError)
            return sent;
        lastError_ = Sockets().LastSocketError();
        if (lastError_ != NetError::WouldBlock)
            return sent;
        if (!socket_.WaitWritable(deadline.Remaining())) {
            lastError_ = NetError::TimedOut;
            return kSocketError;
        }
    }
}

std::ptrdiff_t PlainTransport::Receive(char* buffer, size_t length)
{
    const std::ptrdiff_t received = socket_.SocketReceive(buffer, length, 0);
    if (received == kSocketError)
        lastError_ = Sockets().LastSocketError();
    return received;
}

bool PlainTransport::WaitReadable(TimeLimit limit)
{
    return socket_.WaitReadable(limit);
}

} // namespace sendolin
