// The program's window on Windows: sendolin.exe is one console program; run
// without "/sofort" on the interactive desktop it shows the editor window.
#include "compose/WindowStart.h"

#include "compose/CommandLine.h"
#include "compose/Settings.h"
#include "win32/EditorWindow.h"
#include "win32/WindowsDialogs.h"
#include "win32/setup/SetupDialog.h"

#include <objbase.h>
#include <windows.h>

namespace sendolin {

namespace {

// The desktop a user sees, not a service's hidden window station.
bool OnInteractiveDesktop()
{
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    return station != nullptr && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr) &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Started from Explorer, the program has a console of its own that nobody
// reads; it goes, so that no empty console stays beside the window. A
// console shared with a command prompt stays.
void LeaveOwnConsole()
{
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1)
        FreeConsole();
}

} // namespace

// "/sofort" sends without the window, as scripts expect of the Windows
// program; so do the runs that write or send a finished message.
bool ShowsWindow(const CommandLine& options)
{
    return !options.sendImmediately && !options.finishedMessage && OnInteractiveDesktop();
}

int RunWindow(char**, const std::vector<std::string>& arguments, const std::string& programFolder)
{
    LeaveOwnConsole();
    // The file-open dialog and drag and drop want a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    WindowsDialogs dialogs;
    Settings settings;
    int status = 0;
    {
        EditorWindow window({programFolder, arguments}, settings, dialogs, ShowSetupDialog);
        dialogs.SetOwner(window.Handle());
        window.Show(SW_SHOWDEFAULT);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!window.PreTranslate(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        status = static_cast<int>(message.wParam);
        dialogs.SetOwner(nullptr);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}

} // namespace sendolin
