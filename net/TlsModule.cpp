#include "net/TlsModule.h"

#include "platform/LoadableModule.h"

namespace sendolin {

std::unique_ptr<Transport> StartTlsTransport(Socket& socket, const TlsSettings& settings, TimeLimit limit)
{
    using Start = void (*)(std::unique_ptr<Transport>&, Socket&, const TlsSettings&, TimeLimit);
    // Looked up once; a module that cannot be loaded is tried again next time.
    static const auto start =
        reinterpret_cast<Start>(platform::LoadableModule::Get(kTlsModule).Symbol("SendolinStartTls"));
    std::unique_ptr<Transport> transport;
    start(transport, socket, settings, limit);
    return transport;
}

} // namespace sendolin
