/*
 * Wraps the window messages for edits and drop-down lists so that callers deal in UTF-8 strings
 * and plain numbers. Texts are widened on the way into a control and narrowed on the way out.
 * AddChoice stores a number with each list entry, and Choose and Chosen work by that number, so
 * callers need not know an entry's position.
 */
#include "win32/setup/DialogControls.h"

#include "compose/UserDialogs.h"
#include "platform/WideText.h"

#include <commctrl.h>

namespace sendolin::win32 {

std::string TextOf(HWND control)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    // The reported length is only an upper limit, so the text is cut to what was really copied;
    // the extra character above is room for the terminating null.
    text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return platform::Narrow(text);
}

void SetText(HWND control, const std::string& utf8)
{
    ::SetWindowTextW(control, platform::Widen(utf8).c_str());
}

void SetCueBanner(HWND edit, const std::string& utf8)
{
    const std::wstring text = platform::Widen(utf8);
    ::SendMessageW(edit, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void AppendLine(HWND edit, const std::string& utf8)
{
    // An empty selection at the end makes the replacement an insertion. The break goes before the
    // line, so "A" and then "B" give "A", CR LF, "B" with no empty line at the end.
    const int end = ::GetWindowTextLengthW(edit);
    const std::wstring line = (end > 0 ? L"\r\n" : L"") + platform::Widen(utf8);
    ::SendMessageW(edit, EM_SETSEL, end, end);
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
}

void AddChoice(HWND combo, const std::string& utf8, int number)
{
    const std::wstring text = platform::Widen(utf8);
    // The returned position is used because a sorted list may not add at its end.
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), number);
}

void Choose(HWND combo, int number)
{
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // The first match wins; without one the selection stays as it is.
    for (LRESULT i = 0; i < count; ++i)
        if (::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == number) {
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}

int Chosen(HWND combo, int fallback)
{
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return fallback;
    return static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

std::string ChoiceText(HWND combo, int index)
{
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    // The length leaves out the terminating null, which the message writes as well.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return platform::Narrow(text);
}

void ShowErrorBox(HWND owner, const std::string& message)
{
    ::MessageBoxW(owner, platform::Widen(ErrorBoxText(message)).c_str(), L"Sendolin", MB_OK | MB_ICONERROR);
}

} // namespace sendolin::win32
