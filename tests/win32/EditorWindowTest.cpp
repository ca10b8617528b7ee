// The Windows editor window driven through its window messages, as a user's
// keys and clicks reach it: fields set with WM_SETTEXT on the controls found
// by their numbers, Senden as the menu's command, Abbrechen with BM_CLICK,
// and the outcome read back from the status bar, against the fake server.
#include "win32/EditorWindow.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "platform/WideText.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"
#include "win32/ControlIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

namespace sendolin::test {

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Answers every question Yes but the stored draft's, and records the boxes.
class RecordingDialogs : public UserDialogs {
public:
    bool Confirm(const std::string& question) override
    {
        questions.push_back(question);
        return !question.starts_with("Entwurf vom");
    }
    ClosingChoice AskBeforeClosing(const std::string&) override { return ClosingChoice::Discard; }
    void ShowWarning(const std::string& message) override { warnings.push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> ChooseAttachments() override { return {}; }
    bool OfferSetup(const std::string&) override { return false; }

    std::vector<std::string> questions, warnings, errors;
};

// A port on which nothing listens any more.
int ClosedPort()
{
    const FakeServer gone(SmtpResponder{});
    return gone.Port();
}

std::string ControlText(HWND control)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return platform::Narrow(text);
}

class EditorWindowTest : public ::testing::Test {
protected:
    // The window of a program folder whose Mail.ini names the server on
    // port and the sender ich@example.com.
    void Open(int port)
    {
        const std::string ini =
            folder.Write("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(port) +
                                         "\r\n[Email]\r\nPersonalEmail=ich@example.com\r\n");
        const std::string programFolder = ini.substr(0, ini.find_last_of("\\/"));
        window = std::make_unique<EditorWindow>(Startup{programFolder, {}}, settings, dialogs, nullptr);
        window->Show(SW_SHOWNOACTIVATE);
        RunMessages([] { return true; });
    }

    HWND Control(int id) const { return GetDlgItem(window->Handle(), id); }

    void SetField(int id, const std::string& text) const
    {
        SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(platform::Widen(text).c_str()));
    }

    void Command(int id) const { SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    std::string StatusText(int part = 1) const
    {
        const HWND bar = Control(IDC_STATUS_BAR);
        std::wstring text(LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0)) + 1, L'\0');
        SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
        return platform::Narrow(text.c_str());
    }

    // Runs the window's messages, as the program's loop does, until done
    // holds; false when it does not within a minute (a send that hangs).
    bool RunMessages(const std::function<bool()>& done) const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message != WM_QUIT && !window->PreTranslate(message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > limit)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }

    bool WaitForStatus(const std::string& start) const
    {
        return RunMessages([&] { return StatusText().starts_with(start); });
    }

    void FillMessage() const
    {
        SetField(IDC_TO, "du@example.com");
        SetField(IDC_SUBJECT, "Grüße aus dem Fenster");
        SetField(IDC_BODY, "Erste Zeile\r\nZweite Zeile");
    }

    TempDir folder;
    Settings settings;
    RecordingDialogs dialogs;
    std::unique_ptr<EditorWindow> window;
};

TEST_F(EditorWindowTest, SendenDeliversTheFieldsAsOnScreenAndSaysSoInTheStatusBar)
{
    FakeServer server(SmtpResponder{});
    Open(server.Port());
    EXPECT_EQ(ControlText(Control(IDC_FROM)), "ich@example.com");
    FillMessage();
    SetField(IDC_CC, "kopie@example.com");
    Command(IDM_SEND);
    EXPECT_TRUE(window->IsSending());
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_ADD_ATTACHMENT)));
    ASSERT_TRUE(WaitForStatus("Versendet an ")) << StatusText();
    EXPECT_THAT(StatusText(), HasSubstr("du@example.com"));
    EXPECT_FALSE(window->IsSending());
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_ADD_ATTACHMENT)));
    EXPECT_EQ(StatusText(0), "Sendolin 1.0");
    EXPECT_THAT(dialogs.errors, ElementsAre());
    window.reset();

    const std::vector<std::string> lines = server.Lines();
    EXPECT_THAT(lines, Contains("Mail from:<ich@example.com>"));
    EXPECT_THAT(lines, Contains("RCPT to:<du@example.com>"));
    EXPECT_THAT(lines, Contains("RCPT to:<kopie@example.com>"));
    EXPECT_THAT(lines, Contains("Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= aus dem Fenster"));
    // The body's lines as typed: CR LF on screen becomes one line break.
    EXPECT_THAT(lines, Contains("Erste Zeile"));
    EXPECT_THAT(lines, Contains("Zweite Zeile"));
}

// The error box carries the system's message and, below it, what to check.
TEST_F(EditorWindowTest, AFailedSendShowsTheErrorBoxWithItsHintAndTheFailureInTheStatusBar)
{
    const int port = ClosedPort();
    Open(port);
    FillMessage();
    Command(IDM_SEND);
    ASSERT_TRUE(WaitForStatus("Fehlgeschlagen: ")) << StatusText();
    ASSERT_EQ(dialogs.errors.size(), 1U);
    EXPECT_THAT(dialogs.errors.front(),
                AllOf(HasSubstr("10061"), HasSubstr("Der Server 127.0.0.1:" + std::to_string(port) +
                                                    " nimmt keine Verbindung an. Prüfen Sie Server und Port")));
    EXPECT_FALSE(window->IsSending());
}

// Abbrechen ends a send whose server never answers at once, not when the
// server's time runs out.
TEST_F(EditorWindowTest, AbbrechenEndsASendThatWaitsForTheServer)
{
    FakeServer server({"W"});
    Open(server.Port());
    FillMessage();
    Command(IDM_SEND);
    ASSERT_TRUE(IsWindowVisible(Control(IDC_CANCEL_SEND)));
    SendMessageW(Control(IDC_CANCEL_SEND), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForStatus("Abgebrochen: Die Nachricht wurde nicht versendet")) << StatusText();
    EXPECT_FALSE(window->IsSending());
    EXPECT_FALSE(IsWindowVisible(Control(IDC_CANCEL_SEND)));
    EXPECT_THAT(dialogs.errors, ElementsAre());
}

TEST_F(EditorWindowTest, ASendWithoutRecipientsIsRefusedBeforeItConnects)
{
    FakeServer server(SmtpResponder{});
    Open(server.Port());
    SetField(IDC_SUBJECT, "Ohne Empfänger");
    Command(IDM_SEND);
    EXPECT_FALSE(window->IsSending());
    EXPECT_THAT(dialogs.errors, ElementsAre("Es ist kein Empfänger angegeben."));
    EXPECT_EQ(GetFocus(), Control(IDC_TO));
    window.reset();
    EXPECT_THAT(server.Lines(), ElementsAre());
}

// Files dropped from Explorer: an HDROP as the shell builds it.
HGLOBAL DropOf(const std::vector<std::string>& files)
{
    std::wstring names;
    for (const std::string& file : files)
        names += platform::Widen(file) + L'\0';
    names += L'\0';
    const size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL drop = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(drop);
    return drop;
}

std::string Cell(HWND list, int row, int column)
{
    wchar_t text[MAX_PATH]{};
    ListView_GetItemText(list, row, column, text, MAX_PATH);
    return platform::Narrow(text);
}

TEST_F(EditorWindowTest, DroppedFilesAreListedWithTheirSizesAndTotalAndEachOnce)
{
    Open(ClosedPort());
    const std::string small = folder.Write("notiz-58-bytes.txt", std::string(58, 'n'));
    const std::string large = folder.Write("tabelle-2-KB.csv", std::string(2048, 't'));
    SendMessageW(window->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({small, large})), 0);

    const HWND list = Control(IDC_ATTACHMENTS);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(Cell(list, 0, 0), "notiz-58-bytes.txt");
    EXPECT_EQ(Cell(list, 0, 1), "58 Bytes");
    EXPECT_EQ(Cell(list, 1, 0), "tabelle-2-KB.csv");
    EXPECT_EQ(Cell(list, 1, 1), "2,0 KB");
    EXPECT_EQ(Cell(list, 1, 2), small.substr(0, small.find_last_of("\\/")));
    EXPECT_EQ(ControlText(Control(IDC_ATTACHMENT_TOTAL)), "2 Anhänge, zusammen 2,1 KB");

    SendMessageW(window->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({large})), 0);
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_THAT(dialogs.warnings, ElementsAre("Die Datei \"" + large + "\" ist bereits angehängt."));

    // Entf on the selected row removes it after the question; the file stays.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMLVKEYDOWN key{{list, IDC_ATTACHMENTS, LVN_KEYDOWN}, VK_DELETE, 0};
    SendMessageW(window->Handle(), WM_NOTIFY, IDC_ATTACHMENTS, reinterpret_cast<LPARAM>(&key));
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(Cell(list, 0, 0), "tabelle-2-KB.csv");
    EXPECT_EQ(ControlText(Control(IDC_ATTACHMENT_TOTAL)), "1 Anhang, 2,0 KB");
    EXPECT_THAT(dialogs.questions, Contains(HasSubstr(small)));
}

// Tab runs through the fields in reading order across the address pages,
// and an Alt key reaches a field on a page behind; each brings the field's
// page to the front.
TEST_F(EditorWindowTest, TabAndTheAltKeysReachTheFieldsOfEveryAddressPage)
{
    Open(ClosedPort());
    const struct {
        const char* name;
        int fromPage;
        int from;
        UINT message;
        WPARAM key;
        bool shift;
        int to;
        int page;
    } cases[] = {
        {"Tab from the last sender field", 0, IDC_REPLY_TO, WM_KEYDOWN, VK_TAB, false, IDC_TO, 1},
        {"Shift+Tab back to the sender page", 1, IDC_TO, WM_KEYDOWN, VK_TAB, true, IDC_REPLY_TO, 0},
        {"Tab from the read receipt", 1, IDC_READ_RECEIPT, WM_KEYDOWN, VK_TAB, false, IDC_CC, 2},
        {"Tab from BCC to the attachments", 2, IDC_BCC, WM_KEYDOWN, VK_TAB, false, IDC_ATTACHMENTS, 2},
        {"Tab from the body round to the name", 0, IDC_BODY, WM_KEYDOWN, VK_TAB, false, IDC_DISPLAY_NAME, 0},
        {"Alt+V from the sender page", 0, IDC_FROM, WM_SYSCHAR, L'v', false, IDC_BCC, 2},
        {"Alt+B from the copies", 2, IDC_CC, WM_SYSCHAR, L'b', false, IDC_SUBJECT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page turned as a click on its tab turns it.
        TabCtrl_SetCurSel(Control(IDC_ADDRESS_TABS), c.fromPage);
        NMHDR turned{Control(IDC_ADDRESS_TABS), IDC_ADDRESS_TABS, static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(window->Handle(), WM_NOTIFY, IDC_ADDRESS_TABS, reinterpret_cast<LPARAM>(&turned));
        SendMessageW(window->Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(c.from)), TRUE);
        ASSERT_EQ(GetFocus(), Control(c.from));
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = c.shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG message{Control(c.from), c.message, c.key, 0, 0, {}};
        EXPECT_TRUE(window->PreTranslate(message));
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(GetFocus(), Control(c.to));
        EXPECT_EQ(TabCtrl_GetCurSel(Control(IDC_ADDRESS_TABS)), c.page);
        EXPECT_TRUE(IsWindowVisible(Control(c.to)));
    }
}

// Without the Setup dialog given to it, its menu entry is greyed out.
TEST_F(EditorWindowTest, OptionenIsGreyedOutWithoutASetupDialog)
{
    Open(ClosedPort());
    const UINT state = GetMenuState(GetMenu(window->Handle()), IDM_OPTIONS, MF_BYCOMMAND);
    EXPECT_NE(state & MF_GRAYED, 0U);
}

} // namespace

} // namespace sendolin::test
