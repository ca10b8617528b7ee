#include "platform/LoadableModule.h"

#include "platform/Error.h"

#include <windows.h>

namespace sendolin::platform {

// On Windows the code of every module is linked into the program (the
// system's own libraries for TLS, HTTPS and the rest load on demand anyway),
// and the program exports each module's entry points: a module is the
// running program itself, and its entry points are found by name there.
LoadableModule::LoadableModule(const std::string& fileName) : fileName_(fileName), handle_(::GetModuleHandleW(nullptr))
{}

void* LoadableModule::Symbol(const char* name) const
{
    void* address = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
    if (address == nullptr)
        throw Error("Die Programmbibliothek " + fileName_ + " hat keinen Einstiegspunkt " + name + ".");
    return address;
}

} // namespace sendolin::platform
