#include "win32/EditorWindow.h"

#include "compose/FailureHint.h"
#include "compose/LoginSecrets.h"
#include "compose/SendStatus.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/RegionalFormats.h"
#include "platform/WideText.h"
#include "smtp/SmtpClient.h"
#include "win32/ControlIds.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace sendolin {

namespace {

// The window's first size in the desktop's logical pixels, when it has no
// stored place; the parts of the status bar and the progress bar's steps.
constexpr int kInitialWidth = 761;
constexpr int kInitialHeight = 690;
constexpr int kVersionWidth = 120;
constexpr int kPhaseWidth = 200;
constexpr int kProgressWidth = 240;
constexpr int kCancelWidth = 90;
constexpr int kProgressSteps = 1000;
// How often the draft is saved while it changes, and the timer's number.
constexpr UINT kDraftSaveMs = 5000;
constexpr UINT_PTR kDraftTimer = 1;
// Posted once the window is shown: the start's questions follow.
constexpr UINT kStartUpMessage = WM_APP + 2;

// Dialog units of the layout: the margins, the fields above the body, the
// attachment buttons and the rows of an address page.
constexpr int kMargin = 4;
constexpr int kHeaderHeight = 100;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 14;
constexpr int kLabelHeight = 8;
constexpr int kFieldHeight = 12;
constexpr int kGroupTop = 11;
constexpr int kPriorityLabelWidth = 30;
constexpr int kComboWidth = 46;
constexpr int kComboDropHeight = 80;
constexpr int kReadReceiptWidth = 68;
constexpr int kCheckHeight = 10;
// The attachment list's size column, in logical pixels; the name takes up
// to half of the rest, the folder what is left.
constexpr int kSizeColumnWidth = 75;

constexpr int kSenderPage = 0;
constexpr int kRecipientsPage = 1;

// The controls of each address page, in reading order.
const std::array<std::vector<int>, 3> kPages = {{
    {IDC_DISPLAY_NAME_LABEL, IDC_DISPLAY_NAME, IDC_FROM_LABEL, IDC_FROM, IDC_REPLY_TO_LABEL, IDC_REPLY_TO},
    {IDC_TO_LABEL, IDC_TO, IDC_SUBJECT_LABEL, IDC_SUBJECT, IDC_PRIORITY_LABEL, IDC_PRIORITY, IDC_READ_RECEIPT},
    {IDC_CC_LABEL, IDC_CC, IDC_BCC_LABEL, IDC_BCC},
}};

// The fields in reading order, across the pages: Tab runs through them.
constexpr int kReadingOrder[] = {IDC_DISPLAY_NAME, IDC_FROM,        IDC_REPLY_TO,       IDC_TO,
                                 IDC_SUBJECT,      IDC_PRIORITY,    IDC_READ_RECEIPT,   IDC_CC,
                                 IDC_BCC,          IDC_ATTACHMENTS, IDC_ADD_ATTACHMENT, IDC_REMOVE_ATTACHMENT,
                                 IDC_BODY};

// The Alt keys of the address pages and of their fields: they work from
// any page and bring the field's page to the front.
struct AltKey {
    wchar_t key;
    int page;
    int field;
};
constexpr AltKey kAltKeys[] = {
    {L'a', 0, IDC_DISPLAY_NAME}, {L'n', 0, IDC_DISPLAY_NAME}, {L'l', 0, IDC_FROM},    {L'w', 0, IDC_REPLY_TO},
    {L'm', 1, IDC_TO},           {L'f', 1, IDC_TO},           {L'b', 1, IDC_SUBJECT}, {L'p', 1, IDC_PRIORITY},
    {L't', 1, IDC_READ_RECEIPT}, {L'k', 2, IDC_CC},           {L'c', 2, IDC_CC},      {L'v', 2, IDC_BCC},
};

// The program's icon in the size given, in pixels.
HICON ProgramIcon(int size)
{
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SENDOLIN), IMAGE_ICON, size, size, 0));
}

int PageOf(int field)
{
    for (size_t page = 0; page < kPages.size(); ++page)
        if (std::ranges::find(kPages[page], field) != kPages[page].end())
            return static_cast<int>(page);
    return -1;
}

} // namespace

EditorWindow::EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs, SetupAction setup)
    : settings_(settings),
      dialogs_(dialogs),
      setup_(std::move(setup)),
      composer_(std::move(startup), settings, dialogs)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    if (CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EDITOR), nullptr, DialogProc,
                           reinterpret_cast<LPARAM>(this)) == nullptr)
        throw Error("Das Fenster kann nicht angelegt werden: " + platform::SystemMessage(GetLastError()));
    keys_ = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_EDITOR_KEYS));

    composer_.Events.onStatus = [this](const std::string& text) { ShowStatus(text, text); };
    composer_.Start();
    ShowDraft();
    if (!composer_.SendImmediately())
        SignBody();
    RefreshAttachmentList();
    PlaceOnScreen();
}

EditorWindow::~EditorWindow()
{
    sender_.reset();
    if (IsWindow(window_))
        DestroyWindow(window_);
    for (HICON icon : {icon_, smallIcon_})
        if (icon != nullptr)
            DestroyIcon(icon);
}

INT_PTR CALLBACK EditorWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<EditorWindow*>(lParam)->Create(window);
        return FALSE;
    }
    auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    // An error that leaves a handler ends in the error box; the window stays.
    INT_PTR result = FALSE;
    RunGuarded(self->dialogs_, [&] { result = self->HandleMessage(message, wParam, lParam); });
    return result;
}

INT_PTR EditorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: OnNotify(*reinterpret_cast<const NMHDR*>(lParam)); return TRUE;
    case WM_SIZE:
        SendMessageW(statusBar_, WM_SIZE, 0, 0);
        SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
        Layout();
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const RECT least = Dlu(0, 0, 300, 200);
        limits->ptMinTrackSize = {least.right, least.bottom};
        return TRUE;
    }
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The labels and the check box on an address page stand on the
        // page's ground, not on the window's.
        if (PageOf(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) >= 0) {
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        return FALSE;
    case WM_DROPFILES: TakeDrop(reinterpret_cast<HDROP>(wParam)); return TRUE;
    case WM_TIMER:
        if (wParam == kDraftTimer && !RunGuarded(dialogs_, [this] { SaveChangedDraft(); }))
            KillTimer(window_, kDraftTimer);
        return TRUE;
    case kSendReportMessage: TakeReport(*SendThread::TakeReport(lParam)); return TRUE;
    case kStartUpMessage: StartUp(); return TRUE;
    case WM_CLOSE: Close(); return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return FALSE;
    }
}

void EditorWindow::Create(HWND window)
{
    window_ = window;
    sender_ = std::make_unique<SendThread>(window_);
    icon_ = ProgramIcon(GetSystemMetrics(SM_CXICON));
    smallIcon_ = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    if (!setup_)
        EnableMenuItem(GetMenu(window_), IDM_OPTIONS, MF_BYCOMMAND | MF_GRAYED);

    const HWND tabs = Item(IDC_ADDRESS_TABS);
    for (const wchar_t* caption : {L"Absender", L"Empfänger", L"Kopien"}) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(caption);
        SendMessageW(tabs, TCM_INSERTITEMW, TabCtrl_GetItemCount(tabs), reinterpret_cast<LPARAM>(&tab));
    }
    // In the order of Priority, so the index is the priority.
    for (const wchar_t* priority : {L"Highest", L"High", L"Normal", L"Low", L"Lowest"})
        SendMessageW(Item(IDC_PRIORITY), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(priority));
    Edit_SetCueBannerText(Item(IDC_DISPLAY_NAME), L"Erika Mustermann");
    Edit_SetCueBannerText(Item(IDC_FROM), platform::Widen(ini::kExamplePersonalEmail).c_str());
    Edit_SetCueBannerText(Item(IDC_TO), L"name@example.com, …");
    attachments_ = std::make_unique<AttachmentView>(Item(IDC_ATTACHMENTS));
    CreateToolBar();
    CreateStatusBar();
    ShowPage(kSenderPage);
    DragAcceptFiles(window_, TRUE);
}

// Senden with the program's icon, Optionen beside it; the tooltips say what
// they do.
void EditorWindow::CreateToolBar()
{
    toolBar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0,
                               0, 0, window_, reinterpret_cast<HMENU>(IDC_TOOL_BAR), nullptr, nullptr);
    SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    const int iconSize = MulDiv(24, static_cast<int>(GetDpiForWindow(window_)), USER_DEFAULT_SCREEN_DPI);
    HIMAGELIST images = ImageList_Create(iconSize, iconSize, ILC_COLOR32, 1, 0);
    HICON sendIcon = ProgramIcon(iconSize);
    ImageList_AddIcon(images, sendIcon);
    DestroyIcon(sendIcon);
    SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[] = {
        {0,
         IDM_SEND,
         TBSTATE_ENABLED,
         BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT,
         {},
         0,
         reinterpret_cast<INT_PTR>(L"Senden")},
        {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, 0},
        {I_IMAGENONE,
         IDM_OPTIONS,
         static_cast<BYTE>(setup_ ? TBSTATE_ENABLED : 0),
         BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT,
         {},
         0,
         reinterpret_cast<INT_PTR>(L"Optionen")},
    };
    SendMessageW(toolBar_, TB_ADDBUTTONSW, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
}

// The program's name and the status text; during a send the phase stands in
// place of the name, and the progress bar and "Abbrechen" on the right.
void EditorWindow::CreateStatusBar()
{
    progress_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 0, 0, window_,
                                reinterpret_cast<HMENU>(IDC_SEND_PROGRESS), nullptr, nullptr);
    SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressSteps);
    cancelButton_ = CreateWindowExW(0, WC_BUTTONW, L"Abbrechen", WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                                    reinterpret_cast<HMENU>(IDC_CANCEL_SEND), nullptr, nullptr);
    SendMessageW(cancelButton_, WM_SETFONT, SendMessageW(window_, WM_GETFONT, 0, 0), TRUE);
    statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0, 0, 0, 0,
                                 window_, reinterpret_cast<HMENU>(IDC_STATUS_BAR), nullptr, nullptr);
    for (HWND above : {progress_, cancelButton_})
        SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowSending(false);
}

RECT EditorWindow::Dlu(int left, int top, int width, int height) const
{
    RECT box{left, top, left + width, top + height};
    MapDialogRect(window_, &box);
    return box;
}

void EditorWindow::Place(int id, RECT box) const
{
    MoveWindow(Item(id), box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
}

// The address pages take three eighths of the width, the attachments the
// rest; the body fills what is left below them.
void EditorWindow::Layout()
{
    RECT client;
    GetClientRect(window_, &client);
    RECT toolBar;
    RECT statusBar;
    GetWindowRect(toolBar_, &toolBar);
    GetWindowRect(statusBar_, &statusBar);
    const RECT unit = Dlu(0, 0, kMargin, kMargin);
    const int margin = unit.right;
    const int top = (toolBar.bottom - toolBar.top) + unit.bottom;
    const int bottom = client.bottom - (statusBar.bottom - statusBar.top) - unit.bottom;
    const int header = Dlu(0, 0, 0, kHeaderHeight).bottom;
    const int width = client.right - 3 * margin;
    const int tabsWidth = width * 3 / 8;

    const RECT tabs{margin, top, margin + tabsWidth, top + header};
    Place(IDC_ADDRESS_TABS, tabs);
    RECT page = tabs;
    TabCtrl_AdjustRect(Item(IDC_ADDRESS_TABS), FALSE, &page);
    for (int i = 0; i < static_cast<int>(kPages.size()); ++i)
        LayoutPage(i, page);

    const RECT group{tabs.right + margin, top, client.right - margin, top + header};
    Place(IDC_ATTACHMENT_GROUP, group);
    const RECT button = Dlu(0, kGroupTop, kButtonWidth, kButtonHeight);
    const RECT inner{group.left + margin, group.top + button.top, group.right - margin, group.bottom - margin};
    const int buttonLeft = inner.right - button.right;
    Place(IDC_ADD_ATTACHMENT, {buttonLeft, inner.top, inner.right, inner.top + button.bottom - button.top});
    const int secondTop = inner.top + button.bottom - button.top + unit.bottom;
    Place(IDC_REMOVE_ATTACHMENT, {buttonLeft, secondTop, inner.right, secondTop + button.bottom - button.top});
    const int label = Dlu(0, 0, 0, kLabelHeight).bottom;
    Place(IDC_ATTACHMENTS, {inner.left, inner.top, buttonLeft - margin, inner.bottom - label - unit.bottom / 2});
    Place(IDC_ATTACHMENT_TOTAL, {inner.left, inner.bottom - label, buttonLeft - margin, inner.bottom});
    RECT list;
    GetClientRect(Item(IDC_ATTACHMENTS), &list);
    const int sizeColumn =
        MulDiv(kSizeColumnWidth, static_cast<int>(GetDpiForWindow(window_)), USER_DEFAULT_SCREEN_DPI);
    const int rest = std::max<int>(list.right - sizeColumn, 0);
    ListView_SetColumnWidth(Item(IDC_ATTACHMENTS), 0, rest / 2);
    ListView_SetColumnWidth(Item(IDC_ATTACHMENTS), 1, sizeColumn);
    ListView_SetColumnWidth(Item(IDC_ATTACHMENTS), 2, rest - rest / 2);

    const RECT body{margin, tabs.bottom + unit.bottom, client.right - margin,
                    std::max<LONG>(bottom, tabs.bottom + header / 2)};
    Place(IDC_BODY_GROUP, body);
    Place(IDC_BODY, {body.left + margin, body.top + button.top, body.right - margin, body.bottom - margin});

    // The send's controls over the status bar's right end.
    const int dpi = static_cast<int>(GetDpiForWindow(window_));
    const int cancelWidth = MulDiv(kCancelWidth, dpi, USER_DEFAULT_SCREEN_DPI);
    const int progressWidth = MulDiv(kProgressWidth, dpi, USER_DEFAULT_SCREEN_DPI);
    const int grip = GetSystemMetrics(SM_CXVSCROLL);
    POINT barTop{0, statusBar.top};
    ScreenToClient(window_, &barTop);
    const int barHeight = statusBar.bottom - statusBar.top;
    const int cancelLeft = client.right - grip - cancelWidth;
    MoveWindow(cancelButton_, cancelLeft, barTop.y + 1, cancelWidth, barHeight - 2, TRUE);
    MoveWindow(progress_, cancelLeft - progressWidth - 2, barTop.y + 3, progressWidth, barHeight - 6, TRUE);
    const bool sending = IsSending();
    const int firstWidth = MulDiv(sending ? kPhaseWidth : kVersionWidth, dpi, USER_DEFAULT_SCREEN_DPI);
    const int parts[] = {firstWidth, sending ? cancelLeft - progressWidth - 4 : -1};
    SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

// Each label above its field; the priority, its label and the read receipt
// on one row.
void EditorWindow::LayoutPage(int page, RECT area)
{
    const RECT unit = Dlu(0, 0, kMargin, kMargin);
    const int label = Dlu(0, 0, 0, kLabelHeight).bottom;
    const int field = Dlu(0, 0, 0, kFieldHeight).bottom;
    const int left = area.left + unit.right;
    const int right = area.right - unit.right;
    int y = area.top + unit.bottom / 2;
    const std::vector<int>& controls = kPages[static_cast<size_t>(page)];
    for (size_t i = 0; i + 1 < controls.size(); i += 2) {
        if (controls[i + 1] == IDC_PRIORITY) {
            // The read receipt on the right, or below the priority when the
            // page is too narrow for both on one row.
            const RECT combo = Dlu(0, 0, kComboWidth, kComboDropHeight);
            const RECT caption = Dlu(0, 0, kPriorityLabelWidth, 0);
            const RECT check = Dlu(0, 0, kReadReceiptWidth, kCheckHeight);
            const int comboRight = left + caption.right + combo.right;
            Place(IDC_PRIORITY_LABEL, {left, y + 2, left + caption.right, y + 2 + label});
            Place(IDC_PRIORITY, {left + caption.right, y, comboRight, y + combo.bottom});
            if (comboRight + unit.right + check.right <= right)
                Place(IDC_READ_RECEIPT, {right - check.right, y + 2, right, y + 2 + check.bottom});
            else
                Place(IDC_READ_RECEIPT,
                      {left, y + field + unit.bottom, left + check.right, y + field + unit.bottom + check.bottom});
            break;
        }
        Place(controls[i], {left, y, right, y + label});
        y += label;
        Place(controls[i + 1], {left, y, right, y + field});
        y += field + unit.bottom;
    }
}

// The pages behind are hidden, so that the dialog keys pass their fields
// over; kAltKeys reach them.
void EditorWindow::ShowPage(int page)
{
    TabCtrl_SetCurSel(Item(IDC_ADDRESS_TABS), page);
    for (size_t i = 0; i < kPages.size(); ++i)
        for (int id : kPages[i])
            ShowWindow(Item(id), static_cast<int>(i) == page ? SW_SHOW : SW_HIDE);
}

int EditorWindow::CurrentPage() const
{
    return TabCtrl_GetCurSel(Item(IDC_ADDRESS_TABS));
}

std::string EditorWindow::Text(int id) const
{
    const HWND control = Item(id);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    // The body's lines end in CR LF on screen and in LF inside.
    std::erase(text, L'\r');
    return platform::Narrow(text);
}

void EditorWindow::SetText(int id, const std::string& text) const
{
    std::wstring wide;
    for (wchar_t c : platform::Widen(text)) {
        if (c == L'\n' && id == IDC_BODY)
            wide += L'\r';
        wide += c;
    }
    SetWindowTextW(Item(id), wide.c_str());
}

void EditorWindow::Show(int showCommand)
{
    const bool normal = showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWDEFAULT || showCommand == SW_SHOW;
    ShowWindow(window_, normal && startMaximized_ ? SW_SHOWMAXIMIZED : showCommand);
    FocusFirstEmptyField();
    if (!std::exchange(started_, true))
        PostMessageW(window_, kStartUpMessage, 0, 0);
}

bool EditorWindow::PreTranslate(MSG& message)
{
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
        return false;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && !(GetKeyState(VK_MENU) < 0)) {
        // Ctrl+Tab types a tab in the body; Tab moves on there too.
        if (control && message.hwnd == Item(IDC_BODY)) {
            SendMessageW(Item(IDC_BODY), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
            return true;
        }
        if (!control && MoveThroughFields(!shift))
            return true;
    }
    // Escape in the body would close the window as the dialog's cancel.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && message.hwnd == Item(IDC_BODY))
        return true;
    if (message.message == WM_SYSCHAR && TakeAltKey(static_cast<wchar_t>(message.wParam)))
        return true;
    if (keys_ != nullptr && TranslateAcceleratorW(window_, keys_, &message))
        return true;
    return IsDialogMessageW(window_, &message) != FALSE;
}

// Tab and Shift+Tab run through the fields in reading order, over the
// address pages; fields that cannot take the focus now are passed over.
bool EditorWindow::MoveThroughFields(bool forward)
{
    const HWND focus = GetFocus();
    const auto count = static_cast<int>(std::size(kReadingOrder));
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (Item(kReadingOrder[i]) == focus)
            index = i;
    if (index < 0)
        return false;
    for (int step = 1; step < count; ++step) {
        index = (index + (forward ? 1 : count - 1)) % count;
        const int field = kReadingOrder[index];
        if (!IsWindowEnabled(Item(field)))
            continue;
        Focus(field);
        return true;
    }
    return false;
}

bool EditorWindow::TakeAltKey(wchar_t key)
{
    const wchar_t lower = static_cast<wchar_t>(
        reinterpret_cast<UINT_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(key)))));
    for (const AltKey& alt : kAltKeys) {
        if (alt.key != lower)
            continue;
        Focus(alt.field);
        if (alt.field == IDC_READ_RECEIPT)
            SendMessageW(Item(IDC_READ_RECEIPT), BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// The focus on a field of an address page brings that page to the front.
void EditorWindow::Focus(int id)
{
    const int page = PageOf(id);
    if (page >= 0 && page != CurrentPage())
        ShowPage(page);
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
    // The dialog selects a field's whole text; the body's would go with the
    // first key, so its caret starts at the beginning instead.
    if (id == IDC_BODY)
        SendMessageW(Item(id), EM_SETSEL, 0, 0);
}

void EditorWindow::OnCommand(int id, int code)
{
    switch (id) {
    case IDM_SEND: Send(); break;
    case IDM_NEW: NewMessage(); break;
    case IDM_QUIT: Close(); break;
    case IDM_OPTIONS: OpenSettings(); break;
    case IDC_ADD_ATTACHMENT: AddAttachment(); break;
    case IDC_REMOVE_ATTACHMENT: RemoveSelectedAttachment(); break;
    case IDC_CANCEL_SEND:
        cancelRequested_ = true;
        sender_->Cancel();
        break;
    case IDC_DISPLAY_NAME:
    case IDC_FROM:
    case IDC_REPLY_TO:
        // The focus leaving a sender field for another field, not for a
        // message box or another program: those leave the edit unconfirmed.
        if (code == EN_KILLFOCUS && GetFocus() != nullptr && IsChild(window_, GetFocus()))
            OnSenderEdited();
        break;
    default: break;
    }
}

void EditorWindow::OnNotify(const NMHDR& header)
{
    if (header.idFrom == IDC_ADDRESS_TABS && header.code == TCN_SELCHANGE)
        ShowPage(CurrentPage());
    if (header.idFrom == IDC_ATTACHMENTS && header.code == LVN_KEYDOWN &&
        reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE)
        RemoveSelectedAttachment();
    if (header.code == TTN_GETDISPINFOW) {
        auto& tip = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
        if (header.idFrom == IDM_SEND)
            tip.lpszText = const_cast<wchar_t*>(L"Email versenden");
        else if (header.idFrom == IDM_OPTIONS)
            tip.lpszText = const_cast<wchar_t*>(L"Mailoptionen ändern");
    }
}

// Where it stood last time, or the first size in the middle of the screen;
// in either case no larger than the screen's work area and wholly on it.
void EditorWindow::PlaceOnScreen()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int dpi = static_cast<int>(GetDpiForWindow(window_));
    const auto logical = [dpi](LONG pixels) { return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, dpi); };
    const auto physical = [dpi](int pixels) { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); };
    const RECT& work = monitor.rcWork;
    const WindowPlacement area{logical(work.left), logical(work.top), logical(work.right - work.left),
                               logical(work.bottom - work.top)};
    WindowPlacement placement;
    if (composer_.Placement()) {
        placement = *composer_.Placement();
    } else {
        placement.width = kInitialWidth;
        placement.height = kInitialHeight;
        placement.left = area.left + (area.width - placement.width) / 2;
        placement.top = area.top + (area.height - placement.height) / 2;
    }
    const WindowPlacement fitted = placement.FittedInto(area);
    // Placed now, shown by Show.
    WINDOWPLACEMENT shown{};
    shown.length = sizeof(shown);
    shown.showCmd = SW_HIDE;
    shown.rcNormalPosition = {physical(fitted.left), physical(fitted.top), physical(fitted.left + fitted.width),
                              physical(fitted.top + fitted.height)};
    SetWindowPlacement(window_, &shown);
    startMaximized_ = fitted.maximized;
}

void EditorWindow::KeepPlacement()
{
    WINDOWPLACEMENT shown{};
    shown.length = sizeof(shown);
    GetWindowPlacement(window_, &shown);
    const int dpi = static_cast<int>(GetDpiForWindow(window_));
    const auto logical = [dpi](LONG pixels) { return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, dpi); };
    const RECT& normal = shown.rcNormalPosition;
    composer_.SetPlacement({logical(normal.left), logical(normal.top), logical(normal.right - normal.left),
                            logical(normal.bottom - normal.top), IsZoomed(window_) != FALSE});
}

// The first field still to be filled in takes the focus: the sender address,
// the recipients, the subject, or else the body.
void EditorWindow::FocusFirstEmptyField()
{
    const MessageDraft& draft = composer_.Draft();
    int field = IDC_BODY;
    if (Trim(draft.from).empty())
        field = IDC_FROM;
    else if (!HasRecipients(draft))
        field = IDC_TO;
    else if (Trim(draft.subject).empty())
        field = IDC_SUBJECT;
    ShowPage(field == IDC_FROM ? kSenderPage : kRecipientsPage);
    Focus(field);
}

// Once the window can be seen: the send of "/sofort"; or the draft left
// last time, and without a server the hint that leads to Setup.
void EditorWindow::StartUp()
{
    if (composer_.SendImmediately()) {
        SendOnStart();
        return;
    }
    OfferStoredDraft();
    SetTimer(window_, kDraftTimer, kDraftSaveMs, nullptr);
    if (Trim(settings_.serverName).empty())
        OfferSetup();
}

void EditorWindow::OfferSetup()
{
    if (dialogs_.OfferSetup("Es ist noch kein Server für den Versand eingerichtet. Tragen Sie unter Extras → "
                            "Optionen den SMTP-Server Ihres E-Mail-Anbieters ein, bevor Sie eine Nachricht senden."))
        OpenSettings();
}

// The Setup dialog saves to the settings file; what it changed is read back
// as at the start.
void EditorWindow::OpenSettings()
{
    if (!setup_)
        return;
    const std::string signature = composer_.Signature(signedAs_);
    if (setup_(window_, settings_.iniFileName)) {
        const platform::IniContent ini = platform::IniContent::Read(settings_.iniFileName);
        settings_.ReadSmtp(ini);
        settings_.oauth = ReadOAuthSection(ini);
        settings_.sentObjects = ini.ReadString(ini::kOptionen, ini::kSentObjectsRead, "");
        settings_.serverPassword = composer_.Secrets().Password(settings_);
        composer_.ReadSignatures();
    }
    FollowSender(signature);
}

void EditorWindow::SendOnStart()
{
    TakeDraft();
    if (!RunGuarded(dialogs_, [this] { composer_.CheckStartFiles(); }))
        return;
    closing_ = Closing::WhenDeliveredOrDeclined;
    Send();
}

void EditorWindow::Send()
{
    if (IsSending())
        return;
    TakeDraft();
    if (Trim(composer_.Draft().from).empty()) {
        dialogs_.ShowError("Es ist keine Absender-Adresse angegeben.");
        Focus(IDC_FROM);
        FinishStartedSend(SendOutcome::Failed);
        return;
    }
    if (!HasRecipients(composer_.Draft())) {
        dialogs_.ShowError("Es ist kein Empfänger angegeben.");
        Focus(IDC_TO);
        FinishStartedSend(SendOutcome::NoRecipients);
        return;
    }
    if (!ConfirmSendingAgain()) {
        FinishStartedSend(SendOutcome::Declined);
        return;
    }
    // A program that starts a send with "/sofort" has chosen its
    // attachments; the question is for a user who wrote the text.
    if (!composer_.SendImmediately() && !composer_.ConfirmAttachmentMention()) {
        Focus(IDC_BODY);
        FinishStartedSend(SendOutcome::Declined);
        return;
    }
    if (!composer_.ConfirmSubject()) {
        Focus(IDC_SUBJECT);
        FinishStartedSend(SendOutcome::Declined);
        return;
    }

    // The send works on copies of the draft and the settings, so that the
    // window may change them meanwhile; the message and the client are the
    // send's until it ends.
    sending_ = CurrentState();
    sendingRecipients_ = ShownRecipients(composer_.Draft());
    cancelRequested_ = false;
    endOfMessageLeft_ = false;
    SmtpClient& smtp = composer_.Smtp();
    smtp.Connection().ClearAbort();
    sender_->Start(
        [draft = composer_.Draft(), settings = settings_, &message = composer_.Mail(), &smtp,
         tokens = composer_.AccessTokens(), options = composer_.Options()](const SendEvents& events) {
            try {
                return SendMail(draft, settings, message, smtp, events, tokens, options);
            } catch (const std::exception& failure) {
                throw Error(FailureText(failure, settings));
            }
        },
        [&smtp] { smtp.Connection().Abort(); });
    ShowSending(true);
}

// The same message a second time is sent only when the user says so: it
// would reach its recipients twice.
bool EditorWindow::ConfirmSendingAgain()
{
    if (!sent_ || *sent_ != CurrentState())
        return true;
    return dialogs_.Confirm("Diese Nachricht ist bereits versendet worden. Wollen Sie sie noch einmal senden?");
}

void EditorWindow::ShowSending(bool sending)
{
    for (HWND control : {progress_, cancelButton_})
        ShowWindow(control, sending ? SW_SHOW : SW_HIDE);
    const HMENU menu = GetMenu(window_);
    for (int command : {IDM_SEND, IDM_NEW}) {
        EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (sending ? MF_GRAYED : MF_ENABLED));
        SendMessageW(toolBar_, TB_ENABLEBUTTON, command, !sending);
    }
    for (int button : {IDC_ADD_ATTACHMENT, IDC_REMOVE_ATTACHMENT})
        EnableWindow(Item(button), !sending);
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    Layout();
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(sending ? L"" : L"Sendolin 1.0"));
}

void EditorWindow::TakeReport(const SendReport& report)
{
    using Kind = SendReport::Kind;
    switch (report.kind) {
    case Kind::Status:
        lastStatus_ = report.text;
        ShowStatus(report.text, report.text);
        break;
    case Kind::Phase: ShowPhase(report.phase); break;
    case Kind::Bytes: ShowBytesSent(report.sent, report.total); break;
    case Kind::Warning: sendWarnings_.push_back(report.text); break;
    case Kind::Finished:
        sender_->Wait();
        SendFinished(report.outcome, report.text);
        break;
    }
}

// Once the end of the message has left, a cancel can no longer keep the
// server from delivering it. The phase the closing of a cancelled
// connection reports is not the message's.
void EditorWindow::ShowPhase(SendPhase phase)
{
    if (phase == SendPhase::Finishing && !cancelRequested_)
        endOfMessageLeft_ = true;
    const wchar_t* text = L"";
    switch (phase) {
    case SendPhase::Connecting: text = L"Verbinden …"; break;
    case SendPhase::LoggingIn: text = L"Anmelden …"; break;
    case SendPhase::Sending: text = L"Senden …"; break;
    case SendPhase::Finishing: text = L"Abschließen …"; break;
    }
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text));
}

void EditorWindow::ShowBytesSent(int64_t sent, int64_t total)
{
    if (total > 0 && sent >= total && !cancelRequested_)
        endOfMessageLeft_ = true;
    SendMessageW(progress_, PBM_SETPOS, total > 0 ? static_cast<WPARAM>(sent * kProgressSteps / total) : 0, 0);
    if (sent < total)
        SendMessageW(statusBar_, SB_SETTEXTW, 0,
                     reinterpret_cast<LPARAM>(
                         platform::Widen("Senden: " + SizeText(sent) + " von " + SizeText(total)).c_str()));
}

void EditorWindow::ShowStatus(const std::string& text, const std::string& details)
{
    SendMessageW(statusBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(platform::Widen(text).c_str()));
    SendMessageW(statusBar_, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(platform::Widen(details).c_str()));
}

void EditorWindow::SendFinished(SendOutcome outcome, const std::string& error)
{
    ShowSending(false);
    const bool closing = closing_ == Closing::DuringSend;
    const StatusLine line = SendStatusLine(
        {outcome, sendingRecipients_, platform::LongTime(platform::NowLocal()), error, lastStatus_, endOfMessageLeft_});
    ShowStatus(line.text, line.details);
    if (outcome == SendOutcome::Delivered) {
        sent_ = sending_;
        // Unless the text was changed during the send.
        if (!HasUnsentText())
            RunGuarded(dialogs_, [this] { ForgetDraft(); });
        if (!composer_.SendImmediately())
            RunGuarded(dialogs_, [this] { composer_.Addresses().Remember({sending_.to, sending_.cc, sending_.bcc}); });
        for (const std::string& warning : std::exchange(sendWarnings_, {}))
            if (!closing)
                dialogs_.ShowWarning(warning);
    } else if (outcome != SendOutcome::Cancelled && !closing) {
        dialogs_.ShowError(error);
    }
    sendWarnings_.clear();
    if (!closing)
        FinishStartedSend(outcome);
}

// A send that was to close the window closes it once it has delivered its
// message; the send of a start with "/sofort" also once the user has
// declined it. After a failure the window stays, so the user can try again.
void EditorWindow::FinishStartedSend(SendOutcome outcome)
{
    const Closing after = std::exchange(closing_, Closing::No);
    const bool closeNow = (after == Closing::WhenDelivered && outcome == SendOutcome::Delivered) ||
                          (after == Closing::WhenDeliveredOrDeclined &&
                           (outcome == SendOutcome::Delivered || outcome == SendOutcome::Declined));
    if (closeNow) {
        closing_ = Closing::Now;
        Close();
    }
}

// A message that was not sent stays as the draft when the user says so,
// and when its send was cancelled by the closing; any other draft goes.
void EditorWindow::Close()
{
    bool keepDraft = false;
    if (IsSending()) {
        if (!dialogs_.Confirm("Die Nachricht wird gerade gesendet. Wollen Sie das Senden abbrechen und das Fenster "
                              "schließen?"))
            return;
        closing_ = Closing::DuringSend;
        sender_->Cancel();
        sender_->Wait();
        keepDraft = true;
    } else if (closing_ != Closing::Now && !composer_.SendImmediately() && HasUnsentText()) {
        switch (dialogs_.AskBeforeClosing("Die Nachricht wurde noch nicht gesendet. Wollen Sie sie vor dem "
                                          "Schließen senden oder als Entwurf behalten?")) {
        case ClosingChoice::Send:
            closing_ = Closing::WhenDelivered;
            Send();
            return;
        case ClosingChoice::Cancel: return;
        case ClosingChoice::KeepDraft: keepDraft = true; break;
        case ClosingChoice::Discard: break;
        }
    }
    TakeDraft();
    if (!composer_.SendImmediately() &&
        !RunGuarded(dialogs_, [this, keepDraft] { keepDraft ? composer_.SaveDraft() : ForgetDraft(); }) && keepDraft)
        return; // the text would be lost: the window stays, so the user can keep it
    KeepPlacement();
    composer_.SaveSenderData();
    DestroyWindow(window_);
}

// The sender stays; everything else of the message starts empty.
void EditorWindow::NewMessage()
{
    if (IsSending())
        return;
    if (HasUnsentText() &&
        !dialogs_.Confirm("Die Nachricht wurde noch nicht gesendet. Wollen Sie sie verwerfen und eine neue beginnen?"))
        return;
    TakeDraft();
    composer_.StartNewMessage();
    ForgetDraft();
    ShowDraft();
    SignBody();
    RefreshAttachmentList();
    Focus(IDC_TO);
}

void EditorWindow::AddAttachment()
{
    AttachFiles(dialogs_.ChooseAttachments());
}

// A file already attached stays attached once; the window says which.
void EditorWindow::AttachFiles(const std::vector<std::string>& files)
{
    if (IsSending() || files.empty())
        return;
    const std::vector<std::string> refused = composer_.AttachFiles(files);
    RefreshAttachmentList();
    if (!refused.empty())
        dialogs_.ShowWarning(AlreadyAttachedWarning(refused));
}

void EditorWindow::RemoveSelectedAttachment()
{
    const int index = attachments_->SelectedIndex();
    if (index < 0 || IsSending())
        return;
    if (!dialogs_.Confirm("Wollen Sie den Anhang \"" + attachments_->SelectedPath() +
                          "\" aus der Nachricht entfernen? Die Datei selbst bleibt erhalten."))
        return;
    composer_.Mail().Parts().Delete(index);
    RefreshAttachmentList();
}

void EditorWindow::RefreshAttachmentList()
{
    attachments_->Show(composer_.Mail().Parts());
    SetText(IDC_ATTACHMENT_TOTAL, attachments_->Summary());
}

// Files dropped from Explorer anywhere on the window are attached.
void EditorWindow::TakeDrop(HDROP drop)
{
    std::vector<std::string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        files.push_back(platform::Narrow(path));
    }
    DragFinish(drop);
    AttachFiles(files);
}

void EditorWindow::OnSenderEdited()
{
    composer_.Draft().from = Text(IDC_FROM);
    composer_.OnSenderEdited();
    if (composer_.Draft().from != signedAs_)
        FollowSender(composer_.Signature(signedAs_));
}

EditorWindow::MessageState EditorWindow::CurrentState() const
{
    MessageState state{Text(IDC_TO), Text(IDC_CC), Text(IDC_BCC), Text(IDC_SUBJECT), Text(IDC_BODY), {}};
    const MessageParts& parts = composer_.Mail().Parts();
    for (int i = 0; i < parts.Count(); ++i)
        if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i]))
            state.attachments.push_back(attachment->FileName());
    return state;
}

// A subject, a text or attachments that have not gone out as they are; the
// signature alone is no text.
bool EditorWindow::HasUnsentText() const
{
    const MessageState now = CurrentState();
    if (Trim(now.subject).empty() && Trim(TextOfBody(now.body)).empty() && now.attachments.empty())
        return false;
    return !sent_ || now.subject != sent_->subject || now.body != sent_->body || now.attachments != sent_->attachments;
}

// A message with nothing unsent needs no draft.
void EditorWindow::SaveChangedDraft()
{
    if (IsSending())
        return;
    TakeDraft();
    if (!HasUnsentText()) {
        ForgetDraft();
        return;
    }
    const std::vector<std::string> attachments = composer_.AttachmentPaths();
    if (savedDraft_ && savedDraft_->first == composer_.Draft() && savedDraft_->second == attachments)
        return;
    composer_.SaveDraft();
    savedDraft_.emplace(composer_.Draft(), attachments);
}

void EditorWindow::ForgetDraft()
{
    composer_.DeleteDraft();
    savedDraft_.reset();
}

void EditorWindow::OfferStoredDraft()
{
    std::optional<SavedDraft> stored;
    if (!RunGuarded(dialogs_, [&] { stored = composer_.StoredDraft(); }) || !stored)
        return;
    if (!dialogs_.Confirm("Entwurf vom " + stored->savedAt + " wiederherstellen?")) {
        ForgetDraft();
        return;
    }
    composer_.RestoreDraft(*stored);
    savedDraft_.emplace(stored->fields, stored->attachments);
    ShowDraft();
    RefreshAttachmentList();
    FocusFirstEmptyField();
}

void EditorWindow::ShowDraft()
{
    const MessageDraft& draft = composer_.Draft();
    SetText(IDC_DISPLAY_NAME, draft.displayName);
    SetText(IDC_FROM, draft.from);
    SetText(IDC_REPLY_TO, draft.replyTo);
    SetText(IDC_TO, draft.to);
    SetText(IDC_SUBJECT, draft.subject);
    SendMessageW(Item(IDC_PRIORITY), CB_SETCURSEL, static_cast<WPARAM>(draft.priority), 0);
    Button_SetCheck(Item(IDC_READ_RECEIPT), draft.readReceipt ? BST_CHECKED : BST_UNCHECKED);
    SetText(IDC_CC, draft.cc);
    SetText(IDC_BCC, draft.bcc);
    SetText(IDC_BODY, draft.body);
}

void EditorWindow::TakeDraft()
{
    MessageDraft& draft = composer_.Draft();
    draft.displayName = Text(IDC_DISPLAY_NAME);
    draft.from = Text(IDC_FROM);
    draft.replyTo = Text(IDC_REPLY_TO);
    draft.to = Text(IDC_TO);
    draft.subject = Text(IDC_SUBJECT);
    const auto priority = static_cast<int>(SendMessageW(Item(IDC_PRIORITY), CB_GETCURSEL, 0, 0));
    draft.priority = static_cast<Priority>(std::clamp(priority, 0, 4));
    draft.readReceipt = Button_GetCheck(Item(IDC_READ_RECEIPT)) == BST_CHECKED;
    draft.cc = Text(IDC_CC);
    draft.bcc = Text(IDC_BCC);
    draft.body = Text(IDC_BODY);
}

// The sender's signature below the text, unless the text has one.
void EditorWindow::SignBody()
{
    signedAs_ = Text(IDC_FROM);
    const std::string body = Text(IDC_BODY);
    if (TextOfBody(body).size() == body.size())
        ReplaceBody(BodyWithSignature(body, composer_.Signature(signedAs_)));
}

// The signature below the text is the one of the sender in the field now,
// unless the user has changed it.
void EditorWindow::FollowSender(const std::string& shownSignature)
{
    signedAs_ = Text(IDC_FROM);
    ReplaceBody(SwapSignature(Text(IDC_BODY), shownSignature, composer_.Signature(signedAs_)));
}

void EditorWindow::ReplaceBody(const std::string& body)
{
    if (body != Text(IDC_BODY))
        SetText(IDC_BODY, body);
}

} // namespace sendolin
