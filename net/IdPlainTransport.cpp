#include "net/IdPlainTransport.h"

#include "net/IdDeadline.h"
#include "net/IdSocketHandle.h"
#include "net/SocketStack.h"

namespace sendolin {

std::ptrdiff_t TIdPlainTransport::Send(const char* data, size_t length, int timeout)
{
    if (timeout == IdTimeoutInfinite) {
        const std::ptrdiff_t sent = socket_.SocketSend(data, length, 0);
        if (sent == Id_SOCKET_ERROR)
            lastError_ = GStack().LastSocketError();
        return sent;
    }
    const TIdDeadline deadline = TIdDeadline::ForWait(timeout);
    for (;;) {
        const std::ptrdiff_t sent = socket_.SocketSend(data, length, Id_MSG_DONTWAIT);
        if (sent != Id_SOCKET_ERROR)
            return sent;
        lastError_ = GStack().LastSocketError();
        if (lastError_ != Id_WSAEWOULDBLOCK)
            return sent;
        if (!socket_.WaitWritable(deadline.Remaining())) {
            lastError_ = Id_WSAETIMEDOUT;
            return Id_SOCKET_ERROR;
        }
    }
}

std::ptrdiff_t TIdPlainTransport::Receive(char* buffer, size_t length)
{
    const std::ptrdiff_t received = socket_.SocketReceive(buffer, length, 0);
    if (received == Id_SOCKET_ERROR)
        lastError_ = GStack().LastSocketError();
    return received;
}

bool TIdPlainTransport::WaitReadable(int timeout)
{
    return socket_.WaitReadable(timeout);
}

} // namespace sendolin
