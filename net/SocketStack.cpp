#include "net/SocketStack.h"

#include "net/PosixSocketApi.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace sendolin {

namespace {

std::mutex stackMutex;
std::unique_ptr<SocketApi> stack;
long stackUsers = 0;

} // namespace

SocketApi* SocketStack() noexcept
{
    return stack.get();
}

SocketApi& GStack()
{
    if (!stack)
        throw std::logic_error("the socket stack is used while no network component exists");
    return *stack;
}

void AcquireSocketStack()
{
    const std::lock_guard lock(stackMutex);
    if (stackUsers == 0)
        stack = std::make_unique<PosixSocketApi>();
    ++stackUsers;
}

void ReleaseSocketStack() noexcept
{
    const std::lock_guard lock(stackMutex);
    if (--stackUsers == 0)
        stack.reset();
}

} // namespace sendolin
