/*
 * Puts the questions, warnings and errors of the window on screen as system message boxes, task
 * dialogs and the file-open dialog. Questions with buttons of their own go through AskWithButtons,
 * whose button number each caller translates into its own answer. Every box is modal to owner_, so
 * the calls block until the user has answered. A box that fails or is dismissed yields the answer
 * that changes nothing.
 */
#include "win32/WindowsDialogs.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <iterator>

namespace sendolin {

namespace {

constexpr const wchar_t* kCaption = L"Sendolin";

// The custom buttons of the task dialogs.
enum ButtonId { kSend = 100, kKeepDraft, kDiscard, kSetUp, kLater };

// Returns the id of the pressed button. Escape, the close box and a failed call all come back as
// IDCANCEL, which is 2 and so cannot collide with the custom ids from 100 on.
int AskWithButtons(HWND owner, const std::string& text, PCWSTR icon, const TASKDIALOG_BUTTON* buttons, UINT count,
                   int defaultButton, TASKDIALOG_COMMON_BUTTON_FLAGS common)
{
    const std::wstring content = platform::Widen(text);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    // Cancellation is allowed explicitly because OfferSetup passes no common buttons; without the
    // flag its box could not be left by Escape.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = common;
    config.pszWindowTitle = kCaption;
    config.pszMainIcon = icon;
    config.pszContent = content.c_str();
    config.pButtons = buttons;
    config.cButtons = count;
    config.nDefaultButton = defaultButton;
    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return IDCANCEL;
    return pressed;
}

// A COM object released when it goes.
template <class Interface>
struct ComPointer {
    // The COM call writes the object through this member's address and hands over one reference
    // with it.
    Interface* object = nullptr;
    ~ComPointer()
    {
        if (object != nullptr)
            object->Release();
    }
    Interface* operator->() const { return object; }
};

} // namespace

bool WindowsDialogs::Confirm(const std::string& question)
{
    // No is the default button, so a hasty Enter does not confirm.
    return MessageBoxW(owner_, platform::Widen(question).c_str(), kCaption,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Keeping the draft is the choice that loses nothing; Escape calls the
// closing off.
ClosingChoice WindowsDialogs::AskBeforeClosing(const std::string& question)
{
    const TASKDIALOG_BUTTON buttons[] = {{kSend, L"&Senden"},
                                         {kKeepDraft, L"Als &Entwurf behalten"},
                                         {kDiscard, L"&Verwerfen"}};
    switch (AskWithButtons(owner_, question, TD_INFORMATION_ICON, buttons, std::size(buttons), kKeepDraft,
                           TDCBF_CANCEL_BUTTON)) {
    case kSend: return ClosingChoice::Send;
    case kKeepDraft: return ClosingChoice::KeepDraft;
    case kDiscard: return ClosingChoice::Discard;
    default: return ClosingChoice::Cancel;
    }
}

void WindowsDialogs::ShowWarning(const std::string& message)
{
    MessageBoxW(owner_, platform::Widen(message).c_str(), kCaption, MB_OK | MB_ICONWARNING);
}

void WindowsDialogs::ShowError(const std::string& message)
{
    MessageBoxW(owner_, platform::Widen(ErrorBoxText(message)).c_str(), kCaption, MB_OK | MB_ICONERROR);
}

std::vector<std::string> WindowsDialogs::ChooseAttachments()
{
    ComPointer<IFileOpenDialog> dialog;
    // Needs COM to be initialized on this thread, which RunWindow does before it creates the
    // window.
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.object))))
        throw Error("Der Dialog zum Öffnen von Dateien kann nicht angezeigt werden.");
    const COMDLG_FILTERSPEC filters[] = {{L"Textdateien", L"*.txt"},
                                         {L"csv-Dateien", L"*.csv"},
                                         {L"alle Dateien", L"*.*"}};
    dialog->SetFileTypes(std::size(filters), filters);
    // The index counts from 1, so the size 3 selects the third filter, all files.
    dialog->SetFileTypeIndex(std::size(filters));
    dialog->SetTitle(L"Anhang einfügen");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options; only files with a file system path can be chosen, as
    // SIGDN_FILESYSPATH below requires.
    dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
    // Cancelling is no error and gives an empty list.
    if (dialog->Show(owner_) != S_OK)
        return {};
    ComPointer<IShellItemArray> items;
    DWORD count = 0;
    if (FAILED(dialog->GetResults(&items.object)) || FAILED(items->GetCount(&count)))
        return {};
    std::vector<std::string> chosen;
    for (DWORD i = 0; i < count; ++i) {
        ComPointer<IShellItem> item;
        PWSTR path = nullptr;
        if (FAILED(items->GetItemAt(i, &item.object)) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
            continue;
        chosen.push_back(platform::Narrow(path));
        // The shell allocates the path and leaves freeing it to the caller.
        CoTaskMemFree(path);
    }
    return chosen;
}

bool WindowsDialogs::OfferSetup(const std::string& hint)
{
    const TASKDIALOG_BUTTON buttons[] = {{kSetUp, L"Einrichten…"}, {kLater, L"Später"}};
    // Later, Escape and a failed box all count as no.
    return AskWithButtons(owner_, hint, TD_INFORMATION_ICON, buttons, std::size(buttons), kSetUp, 0) == kSetUp;
}

} // namespace sendolin
