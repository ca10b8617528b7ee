/*
 * Drives the Setup dialog from a second thread while the dialog runs its modal loop on the test's
 * thread. Run starts that thread, whose driver first waits for the dialog to appear and then hands
 * itself to the script. The script finds controls by number and sets or reads them with messages
 * that the dialog's thread answers. A script ends by closing the dialog, or Run cancels it, so
 * that ShowSetupDialog returns and both threads can be joined.
 */
#include "SetupDriver.h"

#include "platform/WideText.h"
#include "win32/setup/SetupDialog.h"

#include <commctrl.h>

#include <stdexcept>
#include <thread>

namespace sendolin::test {

namespace {

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

std::string TextOfWindow(HWND window)
{
    // The length leaves out the terminator, so one more is reserved for it; the resize then cuts
    // to the characters really copied.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return platform::Narrow(text);
}

// The visible dialog box of the thread with this caption, as soon as there is one.
HWND WaitForDialog(DWORD thread, const std::wstring& caption)
{
    // Carries the caption in and the window out through the LPARAM, since a lambda used as a
    // system callback cannot capture.
    struct Search {
        std::wstring caption;
        HWND found = nullptr;
    } search{caption};
    for (;;) {
        ::EnumThreadWindows(
            thread,
            [](HWND window, LPARAM context) -> BOOL {
                auto* search = reinterpret_cast<Search*>(context);
                // #32770 is the system's class for dialog boxes, message boxes included. TRUE goes
                // on to the next window, FALSE ends the search.
                if (!::IsWindowVisible(window) || ClassOf(window) != L"#32770" ||
                    platform::Widen(TextOfWindow(window)) != search->caption)
                    return TRUE;
                search->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

SetupDriver::SetupDriver(DWORD thread) : thread_(thread), dialog_(WaitForDialog(thread, L"Setup")) {}

bool SetupDriver::Run(const std::string& iniFile, const std::function<void(SetupDriver&)>& script)
{
    // Taken here because inside the lambda it would be the driving thread's own number.
    const DWORD thread = ::GetCurrentThreadId();
    std::thread driving([thread, &script] {
        SetupDriver driver(thread);
        script(driver);
        // A script that leaves the dialog open would keep ShowSetupDialog from returning, and the
        // test with it.
        if (driver.IsOpen())
            ::PostMessageW(driver.dialog_, WM_COMMAND, IDCANCEL, 0);
    });
    bool saved = false;
    try {
        saved = ShowSetupDialog(nullptr, iniFile);
    } catch (...) {
        // Destroying a thread not yet joined ends the program, so it is joined before the
        // exception goes on.
        driving.join();
        throw;
    }
    driving.join();
    return saved;
}

// Searches children at every depth, where GetDlgItem would look only at the dialog's direct ones.
HWND SetupDriver::Control(int id) const
{
    struct Search {
        int id;
        HWND found = nullptr;
    } search{id};
    ::EnumChildWindows(
        dialog_,
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            if (::GetDlgCtrlID(window) != search->id)
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        throw std::runtime_error("no control " + std::to_string(id));
    return search.found;
}

void SetupDriver::Type(int id, const std::string& utf8) const
{
    const std::wstring text = platform::Widen(utf8);
    ::SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string SetupDriver::Text(int id) const
{
    return TextOfWindow(Control(id));
}

void SetupDriver::Choose(int id, int index) const
{
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand. It goes to the combo box's own parent, which need not be the dialog.
    HWND combo = Control(id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(::GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::string SetupDriver::ChosenText(int id) const
{
    HWND combo = Control(id);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // No entry is chosen: the text is empty.
    if (index == CB_ERR)
        return {};
    std::wstring text(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)) + 1,
                      L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.size() - 1);
    return platform::Narrow(text);
}

bool SetupDriver::IsEnabled(int id) const
{
    return ::IsWindowEnabled(Control(id)) != FALSE;
}

// Posted, not sent: a button that opens an error box would hold a sent message until that box is
// closed, and the script could never reach TakeErrorBox.
void SetupDriver::Press(int id) const
{
    HWND button = Control(id);
    ::PostMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Returns only once the dialog is destroyed, so the button has to be one that really closes it.
void SetupDriver::Close(int button) const
{
    Press(button);
    while (IsOpen())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string SetupDriver::TakeErrorBox() const
{
    HWND box = WaitForDialog(thread_, L"Sendolin");
    std::string text;
    ::EnumChildWindows(
        box,
        [](HWND window, LPARAM context) -> BOOL {
            auto* text = reinterpret_cast<std::string*>(context);
            // The message stands in a static control; the button's caption is passed over.
            if (ClassOf(window) == L"Static")
                *text += TextOfWindow(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The box is gone once the dialog has its focus back.
    while (::IsWindow(box))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text;
}

bool SetupDriver::IsOpen() const
{
    return ::IsWindow(dialog_) != FALSE;
}

} // namespace sendolin::test
