// The connection is closed, by the peer or by this side, and the operation
// needs it open.
#pragma once

#include "platform/Error.h"

namespace sendolin {

class ConnectionClosedError : public Error {
public:
    ConnectionClosedError() : Error("Die Verbindung wurde erfolgreich geschlossen.", FailureKind::Temporary) {}
};

} // namespace sendolin
