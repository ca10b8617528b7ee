// The process's one socket stack. It exists exactly while some NetComponent
// lives: the first component creates it and the last one destroys it.
#pragma once

#include "net/SocketApi.h"

namespace sendolin {

// The stack, or nullptr while no component lives.
SocketApi* SocketStack() noexcept;

// The stack; raises std::logic_error while no component lives, since using
// the socket layer then is a programming error.
SocketApi& GStack();

// Called by NetComponent's constructor and destructor.
void AcquireSocketStack();
void ReleaseSocketStack() noexcept;

} // namespace sendolin
