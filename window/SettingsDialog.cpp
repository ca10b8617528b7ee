#include "window/SettingsDialog.h"

#include "compose/AutoConfig.h"
#include "compose/LoginSecrets.h"
#include "compose/MailProviders.h"
#include "compose/OAuthLogin.h"
#include "compose/Settings.h"
#include "compose/SetupChoices.h"
#include "compose/UserDialogs.h"
#include "oauth/ProviderPresets.h"
#include "platform/IniFile.h"
#include "platform/PlatformErrors.h"
#include "smtp/SmtpClient.h"
#include "window/ConnectionTestDialog.h"
#include "window/QtText.h"
#include "window/SignatureEditor.h"
#include "window/WidgetNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace sendolin {

namespace {

// Shows every character of the password as "*".
class PasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The room the window's frame and title take beside the dialog itself.
constexpr int kFrameRoom = 48;

void HideTyping(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    auto* style = new PasswordStyle;
    style->setParent(edit);
    edit->setStyle(style);
}

// The choices of a combo box carry Mail.ini's number as their data.
void AddChoice(QComboBox* combo, const QString& text, int number)
{
    combo->addItem(text, number);
}

void Choose(QComboBox* combo, int number)
{
    combo->setCurrentIndex(combo->findData(number));
}

int Chosen(const QComboBox* combo)
{
    return combo->currentData().toInt();
}

// The servers found, for the user to choose one: the first is the domain's
// preferred. None when the user cancels.
std::optional<OutgoingServer> ConfirmServer(QWidget* parent, const AutoConfigResult& found)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("autoConfigDialog"));
    dialog.setWindowTitle(QStringLiteral("Gefundene Einstellungen"));
    auto* label = Named(new QLabel(QStringLiteral("Gefunden unter %1.\nWelcher Server soll eingetragen werden?")
                                       .arg(ToQString(found.url))),
                        "autoConfigLabel");
    label->setWordWrap(true);
    auto* list = Named(new QListWidget, "autoConfigServerList");
    for (const OutgoingServer& server : found.servers)
        list->addItem(ToQString(DescribeServer(server)));
    list->setCurrentRow(0);
    auto* buttons = Named(new QDialogButtonBox, "autoConfigButtonBox");
    QPushButton* apply =
        Named(buttons->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole), "applyServerButton");
    Named(buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole), "cancelServerButton");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    apply->setDefault(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    dialog.resize(520, 220);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return found.servers[static_cast<size_t>(list->currentRow())];
}

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent, Settings& settings, UserDialogs& dialogs, LoginSecrets& secrets,
                               std::string smtpIniFile)
    : QDialog(parent, Qt::Tool),
      settings_(settings),
      dialogs_(dialogs),
      secrets_(secrets),
      smtpIniFile_(std::move(smtpIniFile))
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Setup"));
    setAttribute(Qt::WA_DeleteOnClose);

    mailProviderCombo_ = Named(new QComboBox, "mailProviderCombo");
    mailProviderCombo_->addItem(ToQString(kOwnSettingsName));
    for (const MailProvider& provider : MailProviders())
        mailProviderCombo_->addItem(ToQString(provider.name));
    autoConfigButton_ = Named(new QPushButton(QStringLiteral("Einstellungen s&uchen")), "autoConfigButton");
    testMessageCheck_ = Named(new QCheckBox(QStringLiteral("mit Testnachr&icht")), "testMessageCheck");
    mailProviderNote_ = Named(new QLabel, "mailProviderNote");
    mailProviderNote_->setWordWrap(true);
    mailProviderNote_->hide();
    serverEdit_ = Named(new QLineEdit, "serverEdit");
    portEdit_ = Named(new QLineEdit, "portEdit");
    transportCombo_ = Named(new QComboBox, "transportCombo");
    AddChoice(transportCombo_, QStringLiteral("SMTP-Server"), static_cast<int>(MailTransport::Smtp));
    AddChoice(transportCombo_, QStringLiteral("Microsoft Graph"), static_cast<int>(MailTransport::Graph));
    AddChoice(transportCombo_, QStringLiteral("Gmail-API"), static_cast<int>(MailTransport::Gmail));
    loginTypeCombo_ = Named(new QComboBox, "loginTypeCombo");
    securityCombo_ = Named(new QComboBox, "securityCombo");
    accountEdit_ = Named(new QLineEdit, "accountEdit");
    passwordEdit_ = Named(new QLineEdit, "passwordEdit");
    sentObjectsEdit_ = Named(new QLineEdit, "sentObjectsEdit");
    AddChoice(loginTypeCombo_, QStringLiteral("None"), NumberOf(LoginType::None));
    AddChoice(loginTypeCombo_, QStringLiteral("Simple Login"), NumberOf(LoginType::Password));
    AddChoice(loginTypeCombo_, QStringLiteral("OAuth 2.0"), NumberOf(LoginType::OAuth));
    AddChoice(securityCombo_, QStringLiteral("Keine"), NumberOf(TlsMode::None));
    AddChoice(securityCombo_, QStringLiteral("STARTTLS, wenn angeboten"), NumberOf(TlsMode::StartTlsIfOffered));
    AddChoice(securityCombo_, QStringLiteral("STARTTLS erforderlich"), NumberOf(TlsMode::StartTlsRequired));
    AddChoice(securityCombo_, QStringLiteral("SSL/TLS"), NumberOf(TlsMode::Implicit));
    HideTyping(passwordEdit_);
    serverEdit_->setMinimumWidth(155);
    portEdit_->setFixedWidth(portEdit_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    sentObjectsEdit_->setMinimumWidth(210);

    serverEdit_->setPlaceholderText(QString::fromLatin1(ini::kExampleServerName));
    accountEdit_->setPlaceholderText(QString::fromLatin1(ini::kExampleServerUser));
    connect(passwordEdit_, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });
    // A server typed by hand is no longer the listed provider's.
    connect(serverEdit_, &QLineEdit::textEdited, this, [this] { mailProviderCombo_->setCurrentIndex(0); });

    auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
    QPushButton* ok = Named(buttons->button(QDialogButtonBox::Ok), "okButton");
    ok->setText(QStringLiteral("OK"));
    QPushButton* cancel = Named(buttons->button(QDialogButtonBox::Cancel), "cancelButton");
    cancel->setText(QStringLiteral("Abbrechen"));
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::AcceptSettings);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* test = Named(new QPushButton(QStringLiteral("Ver&bindung testen")), "connectionTestButton");
    connect(test, &QPushButton::clicked, this, &SettingsDialog::TestConnection);
    connect(autoConfigButton_, &QPushButton::clicked, this, &SettingsDialog::FindSettings);

    // The fields scroll when the screen is too small for them (a small
    // screen at a large scale); OK and Abbrechen stay in sight below them.
    auto* form = new QWidget;
    auto* layout = new QGridLayout(form);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* server = new QHBoxLayout;
    server->addWidget(serverEdit_, 1);
    server->addWidget(portEdit_);
    layout->addWidget(BuddyLabel(QStringLiteral("&E-Mail-Anbieter"), mailProviderCombo_, "mailProviderLabel"), 0, 0);
    auto* providerRow = new QHBoxLayout;
    providerRow->addWidget(mailProviderCombo_, 1);
    providerRow->addWidget(autoConfigButton_);
    layout->addLayout(providerRow, 0, 1);
    layout->addWidget(mailProviderNote_, 1, 0, 1, 2);
    layout->addWidget(BuddyLabel(QStringLiteral("Versand &über"), transportCombo_, "transportLabel"), 2, 0);
    layout->addWidget(transportCombo_, 2, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("SMTP-Server"), serverEdit_, "serverLabel"), 3, 0);
    layout->addLayout(server, 3, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Typ"), loginTypeCombo_, "loginTypeLabel"), 4, 0);
    layout->addWidget(loginTypeCombo_, 4, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Verschlüsselung"), securityCombo_, "securityLabel"), 5, 0);
    layout->addWidget(securityCombo_, 5, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Kontoname"), accountEdit_, "accountLabel"), 6, 0);
    layout->addWidget(accountEdit_, 6, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Passwort"), passwordEdit_, "passwordLabel"), 7, 0);
    layout->addWidget(passwordEdit_, 7, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Gesendete Objekte"), sentObjectsEdit_, "sentObjectsLabel"), 8, 0);
    layout->addWidget(sentObjectsEdit_, 8, 1);
    auto* files = Named(new QLabel(QStringLiteral("Einstellungen: %1\nProtokoll: %2")
                                       .arg(ToQString(smtpIniFile_), ToQString(settings_.logFileName))),
                        "filesLabel");
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(files, 9, 0, 1, 2);
    layout->addWidget(CreateOAuthGroup(), 10, 0, 1, 2);
    auto* secretPlace = Named(new QLabel(ToQString(secrets_.PlaceText())), "secretPlaceLabel");
    secretPlace->setWordWrap(true);
    layout->addWidget(secretPlace, 11, 0, 1, 2);
    signatureEditor_ =
        new SignatureEditor(Signatures::Read(platform::IniContent::Read(smtpIniFile_)), settings_.personalEmail);
    layout->addWidget(signatureEditor_, 12, 0, 1, 2);
    layout->setRowStretch(13, 1);
    auto* scroll = Named(new QScrollArea, "settingsScroll");
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* dialogLayout = new QVBoxLayout(this);
    dialogLayout->setContentsMargins(0, 0, 0, 10);
    dialogLayout->addWidget(scroll, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 10, 0);
    buttonRow->addWidget(test);
    buttonRow->addWidget(testMessageCheck_);
    buttonRow->addWidget(buttons, 1);
    dialogLayout->addLayout(buttonRow);
    ShowSettings();
    if (settings_.serverName.empty())
        ChooseMailProviderOfSender();
    // Sized once the provider's note is there, so that it does not push the
    // fields into scrolling.
    FitOnScreen(form->sizeHint(), buttons->sizeHint().height());
    connect(mailProviderCombo_, &QComboBox::activated, this,
            static_cast<void (SettingsDialog::*)(int)>(&SettingsDialog::ApplyMailProvider));
    connect(loginTypeCombo_, &QComboBox::currentIndexChanged, this, &SettingsDialog::EnableByLoginType);
    connect(transportCombo_, &QComboBox::currentIndexChanged, this, &SettingsDialog::EnableByLoginType);
    connect(providerCombo_, &QComboBox::currentIndexChanged, this, &SettingsDialog::EnableByLoginType);
    // Only the user's choice fills in the server; showing the stored one does not.
    connect(providerCombo_, &QComboBox::activated, this, &SettingsDialog::FillInProvider);
    EnableByLoginType();
}

// As large as the fields want, and no larger than the screen: what does not
// fit scrolls.
void SettingsDialog::FitOnScreen(QSize form, int buttonsHeight)
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize wanted(form.width() + scrollBar + 10, form.height() + buttonsHeight + 16);
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        resize(wanted);
        return;
    }
    const QSize room = shownOn->availableGeometry().size() - QSize(kFrameRoom / 4, kFrameRoom);
    resize(wanted.boundedTo(room));
}

QGroupBox* SettingsDialog::CreateOAuthGroup()
{
    oauthGroup_ = Named(new QGroupBox(QStringLiteral("OAuth 2.0")), "oauthGroup");
    providerCombo_ = Named(new QComboBox, "providerCombo");
    for (const oauth::ProviderPreset& preset : oauth::ProviderPresets())
        providerCombo_->addItem(
            preset.displayName.empty()
                ? ToQString(kOwnProviderName)
                : QString::fromUtf8(preset.displayName.data(), static_cast<qsizetype>(preset.displayName.size())));
    clientIdEdit_ = Named(new QLineEdit, "clientIdEdit");
    clientSecretEdit_ = Named(new QLineEdit, "clientSecretEdit");
    HideTyping(clientSecretEdit_);
    clientSecretEdit_->setPlaceholderText(QStringLiteral("nur für vertrauliche Anwendungen"));
    tenantEdit_ = Named(new QLineEdit, "tenantEdit");
    flowCombo_ = Named(new QComboBox, "flowCombo");
    for (const char* flow : kSignInFlowNames)
        flowCombo_->addItem(ToQString(flow));
    signInButton_ = Named(new QPushButton(QStringLiteral("&Anmelden…")), "signInButton");
    connect(signInButton_, &QPushButton::clicked, this, &SettingsDialog::SignIn);
    signInStatus_ = Named(new QPlainTextEdit, "signInStatus");
    signInStatus_->setReadOnly(true);
    signInStatus_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    signInStatus_->setWordWrapMode(QTextOption::WrapAnywhere);
    signInStatus_->setFixedHeight(signInStatus_->fontMetrics().lineSpacing() * 4 + 10);

    auto* grid = new QGridLayout(oauthGroup_);
    grid->addWidget(BuddyLabel(QStringLiteral("A&nbieter"), providerCombo_, "providerLabel"), 0, 0);
    grid->addWidget(providerCombo_, 0, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("&Client-ID"), clientIdEdit_, "clientIdLabel"), 1, 0);
    grid->addWidget(clientIdEdit_, 1, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("Client-&Geheimnis"), clientSecretEdit_, "clientSecretLabel"), 2, 0);
    grid->addWidget(clientSecretEdit_, 2, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("&Mandant (Tenant)"), tenantEdit_, "tenantLabel"), 3, 0);
    grid->addWidget(tenantEdit_, 3, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("Anmel&dung"), flowCombo_, "flowLabel"), 4, 0);
    grid->addWidget(flowCombo_, 4, 1);
    grid->addWidget(signInButton_, 5, 0);
    grid->addWidget(signInStatus_, 5, 1);
    return oauthGroup_;
}

void SettingsDialog::ShowSettings()
{
    serverEdit_->setText(ToQString(settings_.serverName));
    portEdit_->setText(settings_.serverPort ? QString::number(*settings_.serverPort) : QString());
    accountEdit_->setText(ToQString(settings_.serverUser));
    passwordEdit_->clear();
    passwordEdit_->setPlaceholderText(settings_.serverPassword.empty() ? QString() : QStringLiteral("(gespeichert)"));
    Choose(loginTypeCombo_, NumberOf(settings_.loginType));
    Choose(securityCombo_, NumberOf(settings_.security));
    Choose(transportCombo_, static_cast<int>(settings_.transport.value_or(MailTransport::Smtp)));
    sentObjectsEdit_->setText(ToQString(settings_.sentObjects));
    const MailProvider* provider = MailProviderOfServer(settings_.serverName);
    mailProviderCombo_->setCurrentIndex(provider ? static_cast<int>(provider - MailProviders().data()) + 1 : 0);
    if (provider != nullptr)
        ShowMailProviderNote(*provider);
    ShowOAuthSettings();
}

// A Setup without a server starts from the provider of the sender's
// address; nothing is stored before OK.
void SettingsDialog::ChooseMailProviderOfSender()
{
    const MailProvider* provider = MailProviderOfAddress(settings_.personalEmail);
    if (provider == nullptr)
        return;
    mailProviderCombo_->setCurrentIndex(static_cast<int>(provider - MailProviders().data()) + 1);
    ApplyMailProvider(*provider);
    mailProviderNote_->setText(ToQString(SenderProviderNote(*provider)));
}

// The first entry keeps the fields as they are.
void SettingsDialog::ApplyMailProvider(int index)
{
    if (index <= 0) {
        mailProviderNote_->hide();
        return;
    }
    ApplyMailProvider(MailProviders()[static_cast<size_t>(index - 1)]);
}

void SettingsDialog::ApplyMailProvider(const MailProvider& provider)
{
    SetupChoices choices = Choices();
    sendolin::ApplyMailProvider(provider, settings_.personalEmail, choices);
    ShowServerChoices(choices);
    accountEdit_->setText(ToQString(choices.user));
    Choose(loginTypeCombo_, NumberOf(choices.loginType));
    providerCombo_->setCurrentIndex(IndexOfPreset(choices.oauthProvider));
    tenantEdit_->setText(ToQString(choices.tenant));
    ShowMailProviderNote(provider);
    EnableByLoginType();
}

void SettingsDialog::ShowMailProviderNote(const MailProvider& provider)
{
    mailProviderNote_->setText(ToQString(MailProviderNote(provider)));
    mailProviderNote_->show();
}

void SettingsDialog::ShowOAuthSettings()
{
    const std::optional<oauth::OAuthSettings>& stored = settings_.oauth;
    providerCombo_->setCurrentIndex(IndexOfPreset(stored ? stored->provider : oauth::Provider::Microsoft));
    clientIdEdit_->setText(stored ? ToQString(stored->clientId) : QString());
    const std::string_view defaultTenant = oauth::PresetOf(oauth::Provider::Microsoft).defaultTenant;
    tenantEdit_->setText(ToQString(stored && !stored->tenant.empty() ? stored->tenant : std::string(defaultTenant)));
    flowCombo_->setCurrentIndex(stored ? static_cast<int>(stored->flow) : 0);
    clientSecretEdit_->setText(ToQString(secrets_.ClientSecret(settings_)));
}

void SettingsDialog::FillInProvider(int index)
{
    SetupChoices choices = Choices();
    if (ApplyOAuthServer(oauth::ProviderPresets()[static_cast<size_t>(index)].provider, choices))
        ShowServerChoices(choices);
}

void SettingsDialog::ShowServerChoices(const SetupChoices& choices)
{
    serverEdit_->setText(ToQString(choices.server));
    portEdit_->setText(ToQString(choices.port));
    Choose(securityCombo_, NumberOf(choices.security));
}

void SettingsDialog::EnableByLoginType()
{
    // The web services take the message with the OAuth 2.0 sign-in only.
    const bool smtp = ChosenTransport() == MailTransport::Smtp;
    for (QWidget* field :
         {static_cast<QWidget*>(serverEdit_), static_cast<QWidget*>(portEdit_), static_cast<QWidget*>(loginTypeCombo_),
          static_cast<QWidget*>(securityCombo_), static_cast<QWidget*>(passwordEdit_)})
        field->setEnabled(smtp);
    oauthGroup_->setEnabled(!smtp || ChosenLoginType() == LoginType::OAuth);
    tenantEdit_->setEnabled(HasTenant(ChosenOAuthProvider()));
}

bool SettingsDialog::ChoicesAreStorable()
{
    const std::optional<SetupFault> fault = FindSetupFault(Choices(), secrets_);
    if (!fault)
        return true;
    dialogs_.ShowError(fault->message);
    if (fault->field == SetupFault::Field::Port) {
        portEdit_->setFocus();
        portEdit_->selectAll();
    }
    return false;
}

oauth::Provider SettingsDialog::ChosenOAuthProvider() const
{
    return oauth::ProviderPresets()[static_cast<size_t>(providerCombo_->currentIndex())].provider;
}

SetupChoices SettingsDialog::Choices() const
{
    SetupChoices choices;
    choices.server = FromQString(serverEdit_->text());
    choices.port = FromQString(portEdit_->text());
    choices.user = FromQString(accountEdit_->text());
    choices.password = ChosenPassword();
    choices.loginType = ChosenLoginType();
    choices.security = TlsModeFromNumber(Chosen(securityCombo_)).value_or(TlsMode::StartTlsIfOffered);
    choices.oauthProvider = ChosenOAuthProvider();
    choices.clientId = FromQString(clientIdEdit_->text());
    choices.clientSecret = FromQString(clientSecretEdit_->text());
    choices.tenant = FromQString(tenantEdit_->text());
    choices.flow = static_cast<oauth::SignInFlow>(flowCombo_->currentIndex());
    choices.transport = ChosenTransport();
    return choices;
}

MailTransport SettingsDialog::ChosenTransport() const
{
    return static_cast<MailTransport>(Chosen(transportCombo_));
}

LoginType SettingsDialog::ChosenLoginType() const
{
    return LoginTypeFromNumber(Chosen(loginTypeCombo_)).value_or(LoginType::None);
}

std::string SettingsDialog::ChosenPassword() const
{
    return passwordEdited_ ? FromQString(passwordEdit_->text()) : settings_.serverPassword;
}

void SettingsDialog::AcceptSettings()
{
    if (!ChoicesAreStorable())
        return;
    try {
        StoreSettings();
    } catch (const Error& e) {
        dialogs_.ShowError(e.Message());
    }
    accept();
}

std::optional<Settings> SettingsDialog::ShownSettings()
{
    if (!ChoicesAreStorable())
        return std::nullopt;
    Settings shown = settings_;
    shown.serverName = FromQString(serverEdit_->text().trimmed());
    shown.serverPort = *PortOfText(FromQString(portEdit_->text()));
    shown.serverUser = FromQString(accountEdit_->text());
    shown.serverPassword = ChosenPassword();
    shown.loginType = ChosenLoginType();
    shown.security = TlsModeFromNumber(Chosen(securityCombo_)).value_or(TlsMode::StartTlsIfOffered);
    shown.transport = ChosenTransport();
    return shown;
}

// An OAuth 2.0 login takes its token from the sign-in that is stored.
void SettingsDialog::TestConnection()
{
    const std::optional<Settings> shown = ShownSettings();
    if (!shown)
        return;
    AccessTokenSource tokens = [stored = settings_, &secrets = secrets_] {
        return OAuthLogin(stored, secrets).AccessToken();
    };
    auto* result = new ConnectionTestDialog(this, *shown, std::move(tokens),
                                            testMessageCheck_->isChecked() ? TestMessage::ToSender : TestMessage::None);
    result->show();
}

// A listed provider's settings need no asking. Those of other domains are
// fetched in a thread of their own, so that the dialog goes on drawing
// itself while a slow server answers.
void SettingsDialog::FindSettings()
{
    const std::string sender = settings_.personalEmail;
    if (const MailProvider* provider = MailProviderOfAddress(sender)) {
        mailProviderCombo_->setCurrentIndex(static_cast<int>(provider - MailProviders().data()) + 1);
        ApplyMailProvider(*provider);
        return;
    }
    RunGuarded(dialogs_, [this, &sender] {
        autoConfigButton_->setEnabled(false);
        QEventLoop waiting;
        std::optional<AutoConfigResult> found;
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                found = FindAutoConfig(sender, FetchOverHttps(settings_.caFile));
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
        waiting.exec();
        worker.join();
        autoConfigButton_->setEnabled(true);
        if (failure)
            std::rethrow_exception(failure);
        if (const std::optional<OutgoingServer> chosen = ConfirmServer(this, *found))
            ApplyServer(*chosen);
    });
}

// A login name the document does not give leaves the field as it is.
void SettingsDialog::ApplyServer(const OutgoingServer& server)
{
    mailProviderCombo_->setCurrentIndex(0);
    mailProviderNote_->hide();
    serverEdit_->setText(ToQString(server.hostname));
    portEdit_->setText(QString::number(server.port));
    Choose(securityCombo_, NumberOf(server.security));
    Choose(loginTypeCombo_, NumberOf(server.login));
    if (!server.username.empty())
        accountEdit_->setText(ToQString(server.username));
    EnableByLoginType();
}

void SettingsDialog::StoreSettings()
{
    StoreSetupChoices(Choices(), smtpIniFile_, settings_, secrets_);
    // Stored by the editor window when it closes.
    settings_.sentObjects = FromQString(sentObjectsEdit_->text());
    platform::IniFile ini(smtpIniFile_);
    signatureEditor_->Store(ini);
}

void SettingsDialog::SignIn()
{
    if (!ChoicesAreStorable())
        return;
    RunGuarded(dialogs_, [this] {
        StoreSettings();
        RunSignIn();
    });
}

// The sign-in waits for the browser or the provider in a thread of its own,
// so that the dialog goes on drawing itself and showing the status; the
// browser is opened by the desktop, from the window's thread.
void SettingsDialog::RunSignIn()
{
    OAuthLogin login(settings_, secrets_);
    oauth::SignInOptions options;
    options.OnStatus = [this](const std::string& utf8) {
        const QString line = QString::fromStdString(utf8);
        QMetaObject::invokeMethod(signInStatus_, [this, line] { signInStatus_->appendPlainText(line); });
    };
    options.openBrowser = [this](const std::string& url) {
        bool opened = false;
        QMetaObject::invokeMethod(
            this, [&opened, &url] { opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
            Qt::BlockingQueuedConnection);
        return opened;
    };

    signInStatus_->clear();
    signInButton_->setEnabled(false);
    QEventLoop waiting;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            login.SignIn(options);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    worker.join();
    signInButton_->setEnabled(true);
    if (failure) {
        signInStatus_->appendPlainText(QStringLiteral("Die Anmeldung ist fehlgeschlagen."));
        std::rethrow_exception(failure);
    }
    signInStatus_->appendPlainText(QStringLiteral("Angemeldet; die Anmeldung ist gespeichert."));
}

} // namespace sendolin
