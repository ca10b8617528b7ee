#include "support/Wine.h"

#include <windows.h>

namespace sendolin::test {

bool RunsUnderWine()
{
    // wine's ntdll has an export of its own that Windows' lacks.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace sendolin::test
