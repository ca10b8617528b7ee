// The process's one socket stack. It exists exactly while some TIdComponent
// lives: the first component creates it and the last one destroys it.
#pragma once

#include "net/IdStack.h"

namespace sendolin {

// The stack, or nullptr while no component lives.
TIdStack* SocketStack() noexcept;

// The stack; raises std::logic_error while no component lives, since using
// the socket layer then is a programming error.
TIdStack& GStack();

// Called by TIdComponent's constructor and destructor.
void AcquireSocketStack();
void ReleaseSocketStack() noexcept;

} // namespace sendolin
