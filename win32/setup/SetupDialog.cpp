/*
 * Lets the user edit the settings file, the login secrets and the signatures in a modal dialog
 * with tabbed pages, and sign in to an OAuth 2.0 provider from there. FrameProc builds the pages,
 * reads the file and fills the fields; after that the fields hold the user's state, and Choices
 * gathers it whenever something is decided or stored. StoreSettings does the writing, for OK and
 * before a sign-in. The sign-in runs on its own thread and reaches the dialog only through window
 * messages, and a request to close waits until that thread has ended.
 */
#include "win32/setup/SetupDialog.h"

#include "compose/FileLocations.h"
#include "compose/LoginSecrets.h"
#include "compose/MailProviders.h"
#include "compose/OAuthLogin.h"
#include "compose/Settings.h"
#include "compose/SetupChoices.h"
#include "compose/Signatures.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Program.h"
#include "platform/Text.h"
#include "platform/WideText.h"
#include "win32/setup/DialogControls.h"
#include "win32/setup/SetupDialogIds.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace sendolin::win32 {

namespace {

// Posted by the sign-in's thread: a status line (a std::string the
// receiver deletes), the end (a std::exception_ptr, null when it went well);
// sent: the address to open in the browser.
constexpr UINT kSignInStatus = WM_APP + 1;
constexpr UINT kSignInDone = WM_APP + 2;
constexpr UINT kOpenBrowser = WM_APP + 3;

// The pages, in the order of their tabs.
struct Page {
    int resource;
    const wchar_t* title;
};
// An entry's position is its tab index and its place in pages_, so ShowPage(0) shows the server
// page.
constexpr Page kPages[] = {{IDD_SETUP_SERVER, L"Server"},
                           {IDD_SETUP_OAUTH, L"OAuth 2.0"},
                           {IDD_SETUP_SIGNATURE, L"Signatur"}};

// The fields of the OAuth 2.0 group, enabled with the login type OAuth 2.0.
constexpr int kOAuthFields[] = {IDC_OAUTH_GROUP, IDC_OAUTH_PROVIDER, IDC_CLIENT_ID, IDC_CLIENT_SECRET,
                                IDC_TENANT,      IDC_FLOW,           IDC_SIGN_IN,   IDC_SIGN_IN_STATUS};

// Ends a sign-in on another device at its next wait when the user closes
// the dialog meanwhile.
class SignInCancelled : public Error {
public:
    SignInCancelled() : Error("Die Anmeldung wurde abgebrochen") {}
};

// One object serves one run of the dialog. FrameProc finds it through the pointer kept in the
// window, and the sign-in's thread uses its members, so it has to outlive both.
class SetupDialog {
public:
    explicit SetupDialog(std::string iniFile);
    ~SetupDialog();

    // Blocks until the dialog closes; true when OK closed it, even if storing reported an error.
    bool Run(HWND owner);

private:
    static INT_PTR CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void ReadSettings();
    void CreatePages();
    void ShowPage(int index);
    HWND Field(int id) const;
    void FillChoices();
    void ShowSettings();
    void ShowOAuthSettings();
    void ChooseMailProviderOfSender();
    void ApplyMailProvider(int index);
    void ShowMailProviderNote(const std::string& note);
    void ShowServerChoices(const SetupChoices& choices);
    void FillInOAuthServer();
    void EnableByLoginType();
    void ShowSignature(const std::string& sender);
    void KeepSignature();
    void OnCommand(int id, int code);
    void OnOk();
    bool ChoicesAreStorable();
    SetupChoices Choices() const;
    void StoreSettings();
    void StartSignIn();
    void FinishSignIn(std::exception_ptr failure);
    void Close(INT_PTR result);

    std::string iniFile_;
    // Filled from the file. It also supplies what the fields do not tell: the password while it is
    // unedited, and the transport.
    Settings settings_;
    std::unique_ptr<LoginSecrets> secrets_;
    // Edited in memory only; StoreSettings writes them.
    Signatures signatures_;
    // The sender whose signature stands in the edit. The list has already moved on when that text
    // must be kept, so the sender is remembered here.
    std::string shownSender_;
    HWND frame_ = nullptr;
    // Null until CreatePages has run; Field searches them.
    HWND pages_[std::size(kPages)] = {};
    // Set while the program itself fills the fields, so that only the
    // user's edits count as edits.
    bool filling_ = false;
    // A stored password is not shown, not even masked, so that its length
    // stays hidden; it holds until the user edits the field.
    bool passwordEdited_ = false;
    // Used by the sign-in's thread, so it is released only after the join.
    std::unique_ptr<OAuthLogin> login_;
    // Joinable means that a sign-in is under way, which includes the time between the thread's end
    // and FinishSignIn. OK, closing and the OAuth 2.0 fields go by this.
    std::thread signIn_;
    // Set by the dialog's thread and read by the sign-in's, hence atomic.
    std::atomic<bool> cancelSignIn_ = false;
    // The result to end the dialog with once the sign-in is over; empty while nobody has asked to
    // close.
    std::optional<INT_PTR> closeAfterSignIn_;
};

// The secrets are opened with the member, since the parameter has been moved from; this relies on
// iniFile_ being declared before secrets_.
SetupDialog::SetupDialog(std::string iniFile) : iniFile_(std::move(iniFile)), secrets_(LoginSecrets::Open(iniFile_)) {}

SetupDialog::~SetupDialog()
{
    // Destroying a std::thread that is still joinable would end the program.
    if (signIn_.joinable())
        signIn_.join();
}

bool SetupDialog::Run(HWND owner)
{
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETUP), owner, FrameProc,
                                             reinterpret_cast<LPARAM>(this));
    // The system returns -1 when it could not create the dialog at all. A failure while FrameProc
    // fills it ends with IDCANCEL instead and counts as not saved.
    if (result == -1)
        throw Error("Der Dialog Setup kann nicht geöffnet werden: " + platform::SystemMessage(::GetLastError()));
    return result == IDOK;
}

// As at the program's start: a value that cannot be used is reported, and
// the dialog opens with the others.
void SetupDialog::ReadSettings()
{
    settings_.iniFileName = iniFile_;
    settings_.logFileName = LocateFiles(platform::ProgramFolder()).logFile;
    try {
        const platform::IniContent ini = platform::IniContent::Read(iniFile_);
        settings_.personalEmail = ini.ReadString(ini::kEmail, ini::kPersonalEmailRead, "");
        settings_.sentObjects = ini.ReadString(ini::kOptionen, ini::kSentObjectsRead, "");
        signatures_ = Signatures::Read(ini);
        // Caught on its own, so that a bad SMTP value does not keep the OAuth 2.0 section below
        // from being read.
        try {
            settings_.ReadSmtp(ini);
        } catch (const Error& e) {
            ShowErrorBox(frame_, e.Message());
        }
        settings_.oauth = ReadOAuthSection(ini);
    } catch (const Error& e) {
        ShowErrorBox(frame_, e.Message());
    }
    // The lookup is given settings_, so it follows their reading; it is tried even when the file
    // could not be read.
    try {
        settings_.serverPassword = secrets_->Password(settings_);
    } catch (const Error& e) {
        ShowErrorBox(frame_, e.Message());
    }
}

// Handles the frame's messages and, by way of PageProc, the commands of the pages. Exceptions end
// here in an error box, because they must not travel through the system's message dispatch.
INT_PTR CALLBACK SetupDialog::FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<SetupDialog*>(lParam);
        dialog->frame_ = window;
        try {
            // Comes first because the later steps look up controls on the pages. The object's
            // pointer is stored only afterwards, so commands sent while the pages are being
            // created find no dialog and are dropped.
            dialog->CreatePages();
            ::SetWindowLongPtrW(window, DWLP_USER, lParam);
            dialog->ReadSettings();
            dialog->FillChoices();
            dialog->ShowSettings();
            if (dialog->settings_.serverName.empty())
                dialog->ChooseMailProviderOfSender();
            // Reads the login type and the provider from the lists, so both must have been chosen
            // by now.
            dialog->EnableByLoginType();
            dialog->ShowPage(0);
        } catch (const std::exception& e) {
            ShowErrorBox(window, e.what());
            ::EndDialog(window, IDCANCEL);
        }
        return TRUE;
    }
    auto* dialog = reinterpret_cast<SetupDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    // The system sends messages even before WM_INITDIALOG; they get the default handling.
    if (dialog == nullptr)
        return FALSE;
    try {
        switch (message) {
        case WM_COMMAND: dialog->OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY:
            // This notification comes after the tab has changed, so the current selection is
            // already the new page.
            if (reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE)
                dialog->ShowPage(TabCtrl_GetCurSel(::GetDlgItem(window, IDC_SETUP_PAGES)));
            return TRUE;
        case kSignInStatus: {
            // Owned before it is used, so the line is freed even if appending it throws.
            const std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
            AppendLine(dialog->Field(IDC_SIGN_IN_STATUS), *line);
            return TRUE;
        }
        case kSignInDone: {
            // FinishSignIn may throw, so the posted pointer needs its owner first.
            const std::unique_ptr<std::exception_ptr> failure(reinterpret_cast<std::exception_ptr*>(lParam));
            dialog->FinishSignIn(*failure);
            return TRUE;
        }
        // The string still belongs to the sign-in's thread, which waits in SendMessage until this
        // returns. A dialog procedure hands its answer back through DWLP_MSGRESULT and returns
        // TRUE.
        case kOpenBrowser:
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT,
                                oauth::LaunchSystemBrowser(*reinterpret_cast<const std::string*>(lParam)));
            return TRUE;
        case WM_CLOSE: dialog->Close(IDCANCEL); return TRUE;
        default: return FALSE;
        }
    } catch (const std::exception& e) {
        ShowErrorBox(window, e.what());
        return TRUE;
    }
}

// The pages hand their controls' notifications to the frame.
INT_PTR CALLBACK SetupDialog::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::EnableThemeDialogTexture(window, ETDT_ENABLETAB);
        // FALSE keeps the system from moving the keyboard focus into the page.
        return FALSE;
    }
    // The control's id and the code are both in wParam, so OnCommand treats a page's control like
    // one of the frame's own.
    if (message == WM_COMMAND)
        return FrameProc(::GetParent(window), message, wParam, lParam);
    return FALSE;
}

void SetupDialog::CreatePages()
{
    HWND tabs = ::GetDlgItem(frame_, IDC_SETUP_PAGES);
    // Measured on the screen and then converted to the frame's coordinates, in which its child
    // windows are placed; the 2 stands for the rectangle's two corners.
    RECT area;
    ::GetWindowRect(tabs, &area);
    ::MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&area), 2);
    for (size_t i = 0; i < std::size(kPages); ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(kPages[i].title);
        TabCtrl_InsertItem(tabs, static_cast<int>(i), &item);
    }
    // Works only after the tabs are inserted, since their row takes its height off the area that
    // is left for the pages.
    TabCtrl_AdjustRect(tabs, FALSE, &area);
    HWND after = tabs;
    for (size_t i = 0; i < std::size(kPages); ++i) {
        pages_[i] = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPages[i].resource), frame_,
                                         PageProc, 0);
        if (pages_[i] == nullptr)
            throw Error("Der Dialog Setup kann nicht geöffnet werden: " + platform::SystemMessage(::GetLastError()));
        // In the tab order right after the tabs, and drawn above them.
        ::SetWindowPos(pages_[i], after, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOACTIVATE);
        // The next page goes behind this one, which keeps the order of kPages.
        after = pages_[i];
    }
}

// Selecting a tab from code sends no TCN_SELCHANGE, so the tab and the page are both switched
// here, and the call from that notification does not repeat itself.
void SetupDialog::ShowPage(int index)
{
    TabCtrl_SetCurSel(::GetDlgItem(frame_, IDC_SETUP_PAGES), index);
    for (size_t i = 0; i < std::size(kPages); ++i)
        ::ShowWindow(pages_[i], static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
}

// Returns the first match, so a control's id must be unique across the pages; null when no page
// has it.
HWND SetupDialog::Field(int id) const
{
    for (HWND page : pages_)
        if (HWND control = ::GetDlgItem(page, id))
            return control;
    return nullptr;
}

// Gives each choice the number by which ShowSettings selects it and Choices reads it back. The
// lists must be filled before either runs.
void SetupDialog::FillChoices()
{
    HWND mailProviders = Field(IDC_MAIL_PROVIDER);
    AddChoice(mailProviders, kOwnSettingsName, 0);
    // Number 0 means the user's own settings and the listed providers count from 1, so the
    // provider with number 3 is entry 2 of MailProviders.
    int number = 1;
    for (const MailProvider& provider : MailProviders())
        AddChoice(mailProviders, std::string(provider.name), number++);
    AddChoice(Field(IDC_LOGIN_TYPE), "None", NumberOf(LoginType::None));
    AddChoice(Field(IDC_LOGIN_TYPE), "Simple Login", NumberOf(LoginType::Password));
    AddChoice(Field(IDC_LOGIN_TYPE), "OAuth 2.0", NumberOf(LoginType::OAuth));
    AddChoice(Field(IDC_SECURITY), "Keine", NumberOf(TlsMode::None));
    AddChoice(Field(IDC_SECURITY), "STARTTLS, wenn angeboten", NumberOf(TlsMode::StartTlsIfOffered));
    AddChoice(Field(IDC_SECURITY), "STARTTLS erforderlich", NumberOf(TlsMode::StartTlsRequired));
    AddChoice(Field(IDC_SECURITY), "SSL/TLS", NumberOf(TlsMode::Implicit));
    // The number is the index into the presets, with which Choices finds the provider again.
    const auto presets = oauth::ProviderPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        AddChoice(Field(IDC_OAUTH_PROVIDER),
                  presets[i].displayName.empty() ? kOwnProviderName : std::string(presets[i].displayName),
                  static_cast<int>(i));
    // Choices casts this position back to a SignInFlow, so the names must stand in the order of
    // its values.
    for (size_t i = 0; i < std::size(kSignInFlowNames); ++i)
        AddChoice(Field(IDC_FLOW), kSignInFlowNames[i], static_cast<int>(i));
    SetCueBanner(Field(IDC_SERVER), ini::kExampleServerName);
    SetCueBanner(Field(IDC_ACCOUNT), ini::kExampleServerUser);
    SetCueBanner(Field(IDC_CLIENT_SECRET), "nur für vertrauliche Anwendungen");
    SetText(Field(IDC_FILES), "Einstellungen: " + iniFile_ + "\nProtokoll: " + settings_.logFileName);
    SetText(Field(IDC_SECRET_PLACE), secrets_->PlaceText());
    ::ShowWindow(Field(IDC_MAIL_PROVIDER_NOTE), SW_HIDE);
}

void SetupDialog::ShowSettings()
{
    // Setting a text makes an edit send EN_CHANGE at once. While the flag is set OnCommand ignores
    // it; otherwise clearing the password field would count as an edit and setting the server
    // would reset the provider.
    filling_ = true;
    SetText(Field(IDC_SERVER), settings_.serverName);
    SetText(Field(IDC_PORT), settings_.serverPort ? std::to_string(*settings_.serverPort) : std::string());
    SetText(Field(IDC_ACCOUNT), settings_.serverUser);
    SetText(Field(IDC_PASSWORD), "");
    SetCueBanner(Field(IDC_PASSWORD), settings_.serverPassword.empty() ? "" : "(gespeichert)");
    Choose(Field(IDC_LOGIN_TYPE), NumberOf(settings_.loginType));
    Choose(Field(IDC_SECURITY), NumberOf(settings_.security));
    SetText(Field(IDC_SENT_OBJECTS), settings_.sentObjects);
    const MailProvider* provider = MailProviderOfServer(settings_.serverName);
    // The provider points into the array of MailProviders, so its distance from the first entry is
    // its index. Adding 1 gives its number in the list: 1 for the first entry, while 0 is left for
    // a server that is not listed.
    Choose(Field(IDC_MAIL_PROVIDER), provider ? static_cast<int>(provider - MailProviders().data()) + 1 : 0);
    if (provider != nullptr)
        ShowMailProviderNote(MailProviderNote(*provider));
    ShowOAuthSettings();
    // These choices are told apart by their text, so all of them carry the number 0. The user's
    // own address comes first and is not listed twice.
    HWND senders = Field(IDC_SIGNATURE_SENDER);
    if (!settings_.personalEmail.empty())
        AddChoice(senders, settings_.personalEmail, 0);
    for (const Signatures::Entry& entry : signatures_.Entries())
        if (!platform::SameText(entry.sender, settings_.personalEmail))
            AddChoice(senders, entry.sender, 0);
    ::SendMessageW(senders, CB_SETCURSEL, 0, 0);
    // With no sender in the list the text is empty. ShowSignature clears filling_ itself, so it
    // has to stay the last step that fills a field.
    ShowSignature(ChoiceText(senders, 0));
    filling_ = false;
}

void SetupDialog::ShowOAuthSettings()
{
    // Without a stored section the fields propose Microsoft, its default tenant and the first
    // flow.
    const std::optional<oauth::OAuthSettings>& stored = settings_.oauth;
    Choose(Field(IDC_OAUTH_PROVIDER), IndexOfPreset(stored ? stored->provider : oauth::Provider::Microsoft));
    SetText(Field(IDC_CLIENT_ID), stored ? stored->clientId : std::string());
    const std::string_view defaultTenant = oauth::PresetOf(oauth::Provider::Microsoft).defaultTenant;
    SetText(Field(IDC_TENANT), stored && !stored->tenant.empty() ? stored->tenant : std::string(defaultTenant));
    Choose(Field(IDC_FLOW), stored ? static_cast<int>(stored->flow) : 0);
    SetText(Field(IDC_CLIENT_SECRET), secrets_->ClientSecret(settings_));
}

// A Setup without a server starts from the provider of the sender's
// address; nothing is stored before OK.
void SetupDialog::ChooseMailProviderOfSender()
{
    const MailProvider* provider = MailProviderOfAddress(settings_.personalEmail);
    if (provider == nullptr)
        return;
    const int index = static_cast<int>(provider - MailProviders().data()) + 1;
    // ApplyMailProvider leaves the list's own selection alone, since normally the user has just
    // made it; here it has to be set.
    Choose(Field(IDC_MAIL_PROVIDER), index);
    ApplyMailProvider(index);
    // Replaces the note that ApplyMailProvider has just shown, so it must come after it.
    ShowMailProviderNote(SenderProviderNote(*provider));
}

// The first entry keeps the fields as they are.
void SetupDialog::ApplyMailProvider(int index)
{
    if (index <= 0) {
        ::ShowWindow(Field(IDC_MAIL_PROVIDER_NOTE), SW_HIDE);
        return;
    }
    const MailProvider& provider = MailProviders()[static_cast<size_t>(index - 1)];
    // Starts from the present fields, so what the provider does not change keeps the user's
    // values.
    SetupChoices choices = Choices();
    sendolin::ApplyMailProvider(provider, settings_.personalEmail, choices);
    // Without the flag, writing the server would count as typed by hand, and OnCommand would set
    // the provider list back to 0.
    filling_ = true;
    ShowServerChoices(choices);
    SetText(Field(IDC_ACCOUNT), choices.user);
    Choose(Field(IDC_LOGIN_TYPE), NumberOf(choices.loginType));
    Choose(Field(IDC_OAUTH_PROVIDER), IndexOfPreset(choices.oauthProvider));
    SetText(Field(IDC_TENANT), choices.tenant);
    filling_ = false;
    ShowMailProviderNote(MailProviderNote(provider));
    // Choosing an entry from code sends no CBN_SELCHANGE, so the fields are enabled anew here.
    EnableByLoginType();
}

void SetupDialog::ShowMailProviderNote(const std::string& note)
{
    SetText(Field(IDC_MAIL_PROVIDER_NOTE), note);
    ::ShowWindow(Field(IDC_MAIL_PROVIDER_NOTE), SW_SHOW);
}

// Callers set filling_ around this, because a change of the server field otherwise resets the
// provider list.
void SetupDialog::ShowServerChoices(const SetupChoices& choices)
{
    SetText(Field(IDC_SERVER), choices.server);
    SetText(Field(IDC_PORT), choices.port);
    Choose(Field(IDC_SECURITY), NumberOf(choices.security));
}

// Only the user's choice fills in the server; showing the stored one does not.
void SetupDialog::FillInOAuthServer()
{
    SetupChoices choices = Choices();
    // When this returns false the server fields stay as they are.
    if (!ApplyOAuthServer(choices.oauthProvider, choices))
        return;
    filling_ = true;
    ShowServerChoices(choices);
    filling_ = false;
}

// Goes by the lists and by signIn_, so it has to run again after the login type or the provider
// changes, after the sign-in's thread has started and after it has been joined.
void SetupDialog::EnableByLoginType()
{
    const SetupChoices choices = Choices();
    const bool oauth = choices.loginType == LoginType::OAuth;
    for (int id : kOAuthFields)
        ::EnableWindow(Field(id), oauth && !signIn_.joinable());
    ::EnableWindow(Field(IDC_TENANT), oauth && HasTenant(choices.oauthProvider));
}

void SetupDialog::ShowSignature(const std::string& sender)
{
    // Kept as shown and trimmed only for the lookup; KeepSignature trims it the same way, so both
    // reach the same signature.
    shownSender_ = sender;
    filling_ = true;
    SetText(Field(IDC_SIGNATURE_TEXT), signatures_.For(platform::Trim(sender)));
    filling_ = false;
}

// The edit shows line ends as CR LF; the signatures keep LF.
void SetupDialog::KeepSignature()
{
    std::string text = TextOf(Field(IDC_SIGNATURE_TEXT));
    // "A", CR LF, "B" becomes "A", LF, "B".
    std::erase(text, '\r');
    // Stored under the remembered sender, not under the one the list shows by now.
    signatures_.Set(platform::Trim(shownSender_), text);
}

void SetupDialog::OnCommand(int id, int code)
{
    if (filling_)
        return;
    switch (id) {
    case IDOK:
        // Nothing is stored a second time while a sign-in is working with the settings.
        if (!signIn_.joinable())
            OnOk();
        break;
    case IDCANCEL: Close(IDCANCEL); break;
    case IDC_MAIL_PROVIDER:
        if (code == CBN_SELCHANGE)
            ApplyMailProvider(Chosen(Field(IDC_MAIL_PROVIDER), 0));
        break;
    case IDC_SERVER:
        // A server typed by hand is no longer the listed provider's.
        if (code == EN_CHANGE) {
            Choose(Field(IDC_MAIL_PROVIDER), 0);
            ::ShowWindow(Field(IDC_MAIL_PROVIDER_NOTE), SW_HIDE);
        }
        break;
    case IDC_PASSWORD:
        // The flag is not taken back: a field that was typed in and emptied again means an empty
        // password, not the stored one.
        if (code == EN_CHANGE)
            passwordEdited_ = true;
        break;
    case IDC_LOGIN_TYPE:
        if (code == CBN_SELCHANGE)
            EnableByLoginType();
        break;
    case IDC_OAUTH_PROVIDER:
        if (code == CBN_SELCHANGE) {
            // The server fields follow the new provider first; then the fields are enabled for it.
            FillInOAuthServer();
            EnableByLoginType();
        }
        break;
    case IDC_SIGN_IN:
        if (code == BN_CLICKED)
            StartSignIn();
        break;
    case IDC_SIGNATURE_SENDER:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            // Must come before ShowSignature, while the edit still holds the text of the previous
            // sender.
            KeepSignature();
            HWND senders = Field(IDC_SIGNATURE_SENDER);
            const LRESULT index = ::SendMessageW(senders, CB_GETCURSEL, 0, 0);
            // CBN_SELCHANGE arrives before the list's edit part has taken over the picked text, so
            // the entry is read from the list. After typing, the edit part itself holds the
            // sender.
            ShowSignature(code == CBN_SELCHANGE && index != CB_ERR ? ChoiceText(senders, static_cast<int>(index))
                                                                   : TextOf(senders));
        }
        break;
    default: break;
    }
}

// Checks the fields before anything is written. On a fault it shows the message, leads the user to
// the field and returns false; the callers then stop, and the dialog stays open.
bool SetupDialog::ChoicesAreStorable()
{
    const std::optional<SetupFault> fault = FindSetupFault(Choices(), *secrets_);
    if (!fault)
        return true;
    ShowErrorBox(frame_, fault->message);
    // A fault that does not concern the port leads to the password.
    HWND field = Field(fault->field == SetupFault::Field::Port ? IDC_PORT : IDC_PASSWORD);
    // The page has to be visible before its field can take the focus. The focus is moved by
    // WM_NEXTDLGCTL, which also keeps the dialog's default button right, and the text is selected
    // for overtyping.
    ShowPage(0);
    ::SendMessageW(frame_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    return false;
}

// Takes a snapshot of the fields and changes nothing. A list without a selection, or with a number
// that is not a known value, gives a default: no login, STARTTLS if offered, the first provider,
// the first flow.
SetupChoices SetupDialog::Choices() const
{
    SetupChoices choices;
    choices.server = TextOf(Field(IDC_SERVER));
    choices.port = TextOf(Field(IDC_PORT));
    choices.user = TextOf(Field(IDC_ACCOUNT));
    choices.password = passwordEdited_ ? TextOf(Field(IDC_PASSWORD)) : settings_.serverPassword;
    choices.loginType = LoginTypeFromNumber(Chosen(Field(IDC_LOGIN_TYPE), 0)).value_or(LoginType::None);
    // The fallback is applied twice: for a list without a selection and for a number that names no
    // mode.
    choices.security = TlsModeFromNumber(Chosen(Field(IDC_SECURITY), NumberOf(TlsMode::StartTlsIfOffered)))
                           .value_or(TlsMode::StartTlsIfOffered);
    // The inverse of FillChoices, where each preset's index became its number.
    choices.oauthProvider =
        oauth::ProviderPresets()[static_cast<size_t>(Chosen(Field(IDC_OAUTH_PROVIDER), 0))].provider;
    choices.clientId = TextOf(Field(IDC_CLIENT_ID));
    choices.clientSecret = TextOf(Field(IDC_CLIENT_SECRET));
    choices.tenant = TextOf(Field(IDC_TENANT));
    choices.flow = static_cast<oauth::SignInFlow>(Chosen(Field(IDC_FLOW), 0));
    // Chosen in Mail.ini only so far; this dialog keeps it.
    choices.transport = settings_.transport.value_or(MailTransport::Smtp);
    return choices;
}

// The sent-objects folder goes into Mail.ini here, since the window reads
// the settings anew after the dialog.
void SetupDialog::StoreSettings()
{
    StoreSetupChoices(Choices(), iniFile_, settings_, *secrets_);
    platform::IniFile ini(iniFile_);
    settings_.sentObjects = TextOf(Field(IDC_SENT_OBJECTS));
    ini.WriteString(ini::kOptionen, ini::kSentObjectsWritten, settings_.sentObjects);
    // Otherwise a signature is kept only when the sender changes, so the one still in the edit
    // would be missing from the file.
    KeepSignature();
    signatures_.Write(ini);
}

// A file that cannot be written is reported, and the dialog closes all the
// same: what was stored before the failure holds.
void SetupDialog::OnOk()
{
    if (!ChoicesAreStorable())
        return;
    try {
        StoreSettings();
    } catch (const Error& e) {
        ShowErrorBox(frame_, e.Message());
    }
    Close(IDOK);
}

// Stores the settings, since the sign-in belongs to them, and signs in to
// the provider in a thread of its own, so that the dialog goes on drawing
// itself and showing the status; the browser is opened from the dialog's
// thread.
void SetupDialog::StartSignIn()
{
    if (signIn_.joinable() || !ChoicesAreStorable())
        return;
    // If this throws, FrameProc shows the error and no thread has been started.
    StoreSettings();
    login_ = std::make_unique<OAuthLogin>(settings_, *secrets_);
    SetText(Field(IDC_SIGN_IN_STATUS), "");
    // Must be reset before the thread starts, or its first wait could end at once.
    cancelSignIn_ = false;
    // The callbacks run on the sign-in's thread, so they touch no control themselves and only send
    // messages to the frame.
    HWND frame = frame_;
    oauth::SignInOptions options;
    // Posting does not wait, so each line travels as a string of its own, which FrameProc deletes.
    options.OnStatus = [frame](const std::string& utf8) {
        ::PostMessageW(frame, kSignInStatus, 0, reinterpret_cast<LPARAM>(new std::string(utf8)));
    };
    // SendMessage blocks until the dialog's thread has answered, so the address of the caller's
    // string stays valid and the result can be returned. The dialog must go on handling messages
    // for this to end.
    options.openBrowser = [frame](const std::string& url) {
        return ::SendMessageW(frame, kOpenBrowser, 0, reinterpret_cast<LPARAM>(&url)) != 0;
    };
    // Sleeps in slices of 100 ms and looks for the cancel before each: 5 seconds are 50 slices,
    // and a closing dialog waits about one slice at most. The exception leaves SignIn and ends the
    // thread's work.
    options.wait = [this](std::chrono::seconds span) {
        for (auto waited = std::chrono::milliseconds(0); waited < span; waited += std::chrono::milliseconds(100)) {
            if (cancelSignIn_)
                throw SignInCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    // The options are copied into the thread, because this method returns while the sign-in is
    // still running.
    signIn_ = std::thread([this, frame, options] {
        std::exception_ptr failure;
        try {
            login_->SignIn(options);
        } catch (...) {
            // An exception that left the thread would end the program, so it is carried to the
            // dialog's thread, where FinishSignIn deals with it.
            failure = std::current_exception();
        }
        ::PostMessageW(frame, kSignInDone, 0, reinterpret_cast<LPARAM>(new std::exception_ptr(failure)));
    });
    // Only now does signIn_ count as under way, so this cannot come earlier.
    EnableByLoginType();
    ::EnableWindow(::GetDlgItem(frame_, IDOK), FALSE);
}

void SetupDialog::FinishSignIn(std::exception_ptr failure)
{
    // Posting kSignInDone is the thread's last act, so this returns soon. A join before that
    // message could block for good, since the thread may be waiting in SendMessage for this one.
    signIn_.join();
    login_.reset();
    ::EnableWindow(::GetDlgItem(frame_, IDOK), TRUE);
    // Needs the join above: until then the sign-in still counts as under way.
    EnableByLoginType();
    // A close asked for meanwhile comes before the result, so a failure such as SignInCancelled is
    // not shown any more.
    if (closeAfterSignIn_) {
        ::EndDialog(frame_, *closeAfterSignIn_);
        return;
    }
    if (!failure) {
        AppendLine(Field(IDC_SIGN_IN_STATUS), "Angemeldet; die Anmeldung ist gespeichert.");
        return;
    }
    AppendLine(Field(IDC_SIGN_IN_STATUS), "Die Anmeldung ist fehlgeschlagen.");
    // FrameProc catches it and shows the message; the status line only notes the failure.
    std::rethrow_exception(failure);
}

// A sign-in under way ends first; one on another device at its next wait.
void SetupDialog::Close(INT_PTR result)
{
    if (!signIn_.joinable()) {
        ::EndDialog(frame_, result);
        return;
    }
    // FinishSignIn ends the dialog with this once the thread's last message has arrived; until
    // then the window stays open and keeps answering the thread.
    closeAfterSignIn_ = result;
    cancelSignIn_ = true;
}

} // namespace

} // namespace sendolin::win32

// Blocks until the dialog is closed and returns true when that was by OK. An Error is thrown when
// the dialog cannot be opened.
bool ShowSetupDialog(HWND owner, const std::string& iniFileName)
{
    return sendolin::win32::SetupDialog(iniFileName).Run(owner);
}
