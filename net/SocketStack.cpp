#include "net/SocketStack.h"

#include "net/IdStackPosix.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace sendolin {

namespace {

std::mutex stackMutex;
std::unique_ptr<TIdStack> stack;
long stackUsers = 0;

} // namespace

TIdStack* SocketStack() noexcept
{
    return stack.get();
}

TIdStack& GStack()
{
    if (!stack)
        throw std::logic_error("the socket stack is used while no network component exists");
    return *stack;
}

void AcquireSocketStack()
{
    const std::lock_guard lock(stackMutex);
    if (stackUsers == 0)
        stack = std::make_unique<TIdStackPosix>();
    ++stackUsers;
}

void ReleaseSocketStack() noexcept
{
    const std::lock_guard lock(stackMutex);
    if (--stackUsers == 0)
        stack.reset();
}

} // namespace sendolin
