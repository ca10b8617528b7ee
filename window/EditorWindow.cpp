#include "window/EditorWindow.h"

#include "compose/FailureHint.h"
#include "compose/SendStatus.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/RegionalFormats.h"
#include "platform/Text.h"
#include "smtp/SmtpClient.h"
#include "window/AddressCompleter.h"
#include "window/AddressTabs.h"
#include "window/AttachmentPanel.h"
#include "window/BodyEdit.h"
#include "window/FormatBar.h"
#include "window/HtmlBody.h"
#include "window/Icons.h"
#include "window/LocalFiles.h"
#include "window/QtText.h"
#include "window/RichTextHtml.h"
#include "window/SendStatusBar.h"
#include "window/SendWorker.h"
#include "window/SettingsDialog.h"
#include "window/SpellChecker.h"
#include "window/Spelling.h"
#include "window/WidgetNames.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace sendolin {

namespace {

// The window's first size, when it has no stored place.
constexpr QSize kInitialSize(761, 690);
// The shares of the width that the address pages and the attachments take,
// whatever the window's width; the height the fields above the body take at
// first and the tool bar's buttons.
constexpr int kAddressShare = 3;
constexpr int kAttachmentShare = 5;
constexpr int kHeaderHeight = 190;
constexpr int kToolButtonWidth = 70;
// The words the user added to the spelling's dictionary, one a line.
constexpr const char* kOwnWordsFileName = "Woerter.txt";
// How often the draft is saved while it changes.
constexpr int kDraftSaveMs = 5000;
// Images pasted into the text, kept as files for the message to carry.
constexpr const char* kImageFolderName = "Bilder";
// The format chosen last, among the window's own settings in Mail.ini.
constexpr const char* kFormatSection = "Fenster";
constexpr const char* kFormatKey = "Format";
constexpr const char* kTextFormat = "Text";
constexpr const char* kHtmlFormat = "HTML";

} // namespace

EditorWindow::EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs)
    : settings_(settings),
      dialogs_(dialogs),
      composer_(std::move(startup), settings, dialogs)
{
    setObjectName(QStringLiteral("editorWindow"));
    setWindowTitle(QStringLiteral("eSendolin"));

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateCentralWidgets();
    CreateSendWorker();
    CreateDraftTimer();

    composer_.Events.onStatus = [this](const std::string& text) { ShowStatus(ToQString(text), ToQString(text)); };
    composer_.Start();
    bodyEdit_->SetImageFolder(ToQString(StateFile(composer_.Files(), kImageFolderName)));
    RunGuarded(dialogs_, [this] {
        ShowFormat(platform::SameText(
            platform::IniContent::Read(settings_.iniFileName).ReadString(kFormatSection, kFormatKey, kTextFormat),
            kHtmlFormat));
    });
    ShowDraft();
    if (!composer_.SendImmediately())
        SignBody();
    RefreshAttachmentList();
    PlaceOnScreen();
    FocusFirstEmptyField();
}

// The send's thread uses the Composer's message and client, which go
// before the window's child objects do: it must end first.
EditorWindow::~EditorWindow()
{
    sendWorker_->Cancel();
    sendWorker_->Wait();
}

// Where it stood last time, or kInitialSize in the middle of the screen; in
// either case no larger than the screen and wholly on it.
void EditorWindow::PlaceOnScreen()
{
    const QScreen* screen = this->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), kInitialSize);
    WindowPlacement placement;
    if (composer_.Placement()) {
        placement = *composer_.Placement();
    } else {
        placement.width = kInitialSize.width();
        placement.height = kInitialSize.height();
        placement.left = available.center().x() - placement.width / 2;
        placement.top = available.center().y() - placement.height / 2;
    }
    const WindowPlacement fitted =
        placement.FittedInto({available.left(), available.top(), available.width(), available.height()});
    setGeometry(fitted.left, fitted.top, fitted.width, fitted.height);
    if (fitted.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void EditorWindow::KeepPlacement()
{
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    composer_.SetPlacement({normal.left(), normal.top(), normal.width(), normal.height(), isMaximized()});
}

const AddressFields& EditorWindow::Fields() const
{
    return addressTabs_->Fields();
}

// The first field still to be filled in takes the focus: the sender address,
// the recipients, the subject, or else the body.
void EditorWindow::FocusFirstEmptyField()
{
    const MessageDraft& draft = composer_.Draft();
    QWidget* field = bodyEdit_;
    if (Trim(draft.from).empty())
        field = Fields().from;
    else if (!HasRecipients(draft))
        field = Fields().to;
    else if (Trim(draft.subject).empty())
        field = Fields().subject;
    addressTabs_->FocusField(field, Qt::OtherFocusReason);
}

void EditorWindow::CreateActions()
{
    sendAction_ = Named(new QAction(SendIcon(), QStringLiteral("&Senden"), this), "sendAction");
    sendAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    sendToolAction_ = Named(new QAction(SendIcon(), QStringLiteral("Senden"), this), "sendToolAction");
    sendToolAction_->setToolTip(QStringLiteral("Email versenden"));
    for (QAction* send : {sendAction_, sendToolAction_})
        connect(send, &QAction::triggered, this, [this] { Send(); });

    newAction_ = Named(new QAction(QStringLiteral("&Neu"), this), "newAction");
    newAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newAction_, &QAction::triggered, this, [this] { RunGuarded(dialogs_, [this] { NewMessage(); }); });

    quitAction_ = Named(new QAction(QStringLiteral("&Beenden"), this), "quitAction");
    quitAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(quitAction_, &QAction::triggered, this, &QWidget::close);

    textFormatAction_ = Named(new QAction(QStringLiteral("Nur &Text"), this), "textFormatAction");
    htmlFormatAction_ = Named(new QAction(QStringLiteral("&HTML"), this), "htmlFormatAction");
    auto* formats = new QActionGroup(this);
    for (QAction* format : {textFormatAction_, htmlFormatAction_}) {
        format->setCheckable(true);
        formats->addAction(format);
    }
    textFormatAction_->setChecked(true);
    connect(textFormatAction_, &QAction::triggered, this,
            [this] { RunGuarded(dialogs_, [this] { ChooseFormat(false); }); });
    connect(htmlFormatAction_, &QAction::triggered, this,
            [this] { RunGuarded(dialogs_, [this] { ChooseFormat(true); }); });

    optionsAction_ = Named(new QAction(OptionsIcon(), QStringLiteral("&Optionen"), this), "optionsAction");
    optionsToolAction_ = Named(new QAction(OptionsIcon(), QStringLiteral("Optionen"), this), "optionsToolAction");
    optionsToolAction_->setToolTip(QStringLiteral("Mailoptionen ändern"));
    for (QAction* options : {optionsAction_, optionsToolAction_})
        connect(options, &QAction::triggered, this, [this] { RunGuarded(dialogs_, [this] { OpenSettings(); }); });
}

void EditorWindow::CreateMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(newAction_);
    fileMenu->addAction(sendAction_);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction_);
    QMenu* formatMenu = menuBar()->addMenu(QStringLiteral("F&ormat"));
    formatMenu->setObjectName(QStringLiteral("formatMenu"));
    formatMenu->addAction(textFormatAction_);
    formatMenu->addAction(htmlFormatAction_);
    QMenu* extrasMenu = menuBar()->addMenu(QStringLiteral("&Extras"));
    extrasMenu->setObjectName(QStringLiteral("extrasMenu"));
    extrasMenu->addAction(optionsAction_);
}

void EditorWindow::CreateToolBar()
{
    QToolBar* toolBar = Named(addToolBar(QStringLiteral("Werkzeuge")), "toolBar");
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(24, 24));
    toolBar->addAction(sendToolAction_);
    toolBar->addSeparator();
    toolBar->addAction(optionsToolAction_);
    Named(toolBar->widgetForAction(sendToolAction_), "sendButton")->setMinimumWidth(kToolButtonWidth);
    Named(toolBar->widgetForAction(optionsToolAction_), "optionsButton")->setMinimumWidth(kToolButtonWidth);
}

// Sender, recipients and copies on the left, attachments on the right, the
// body below them.
void EditorWindow::CreateCentralWidgets()
{
    auto* headerPanel = Named(new QWidget, "headerPanel");
    auto* top = new QHBoxLayout(headerPanel);
    top->setContentsMargins(0, 0, 0, 0);
    addressTabs_ = new AddressTabs;
    attachments_ = new AttachmentPanel(composer_, dialogs_);
    top->addWidget(addressTabs_, kAddressShare);
    top->addWidget(attachments_, kAttachmentShare);

    auto* splitter = Named(new QSplitter(Qt::Vertical), "splitter");
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(headerPanel);
    splitter->addWidget(CreateBodyPanel());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kHeaderHeight, kInitialSize.height()});

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(splitter);
    setCentralWidget(central);

    readingOrder_ = addressTabs_->ReadingOrder();
    for (QWidget* field : attachments_->Fields())
        readingOrder_.push_back(field);
    readingOrder_.push_back(bodyEdit_);
    WatchFields();
    for (QLineEdit* field : {Fields().replyTo, Fields().to, Fields().cc, Fields().bcc})
        new AddressCompleter(field, composer_.Addresses(), dialogs_);
}

// The body, on a page with its tab on the left.
QWidget* EditorWindow::CreateBodyPanel()
{
    bodyEdit_ = Named(new BodyEdit, "bodyEdit");
    connect(bodyEdit_, &BodyEdit::filesPasted, this, &EditorWindow::AttachFiles);
    connect(bodyEdit_, &BodyEdit::failed, this,
            [this](const QString& message) { dialogs_.ShowError(FromQString(message)); });
    bodyEdit_->setLineWrapMode(QTextEdit::WidgetWidth);
    bodyEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field, as in every other field; Ctrl+Tab
    // types a tab character (eventFilter).
    bodyEdit_->setTabChangesFocus(true);
    bodyEdit_->setMinimumHeight(bodyEdit_->fontMetrics().lineSpacing() * 2);
    auto* mail = new QVBoxLayout;
    mail->setContentsMargins(0, 0, 0, 0);
    formatBar_ = new FormatBar(bodyEdit_, dialogs_);
    formatBar_->hide();
    mail->addWidget(formatBar_);
    mail->addWidget(bodyEdit_);
    auto* bodyTabs = Named(new QTabWidget, "bodyTabs");
    bodyTabs->setTabPosition(QTabWidget::West);
    auto* page = Named(new QWidget, "bodyPage");
    page->setLayout(mail);
    bodyTabs->addTab(page, QStringLiteral("Ma&il"));
    // Its tab is shorter than the page; the page may shrink to two lines.
    bodyTabs->setMinimumHeight(bodyTabs->tabBar()->sizeHint().height());
    return bodyTabs;
}

// Dropped files anywhere, Ctrl+Tab in the body and leaving a sender field.
void EditorWindow::WatchFields()
{
    setAcceptDrops(true);
    for (QLineEdit* field : {Fields().displayName, Fields().from, Fields().replyTo, Fields().to, Fields().subject,
                             Fields().cc, Fields().bcc})
        field->installEventFilter(this);
    bodyEdit_->installEventFilter(this);
    bodyEdit_->viewport()->installEventFilter(this);
}

void EditorWindow::CreateSendWorker()
{
    sendWorker_ = new SendWorker(this);
    statusBar_ = new SendStatusBar;
    setStatusBar(statusBar_);
    connect(statusBar_, &SendStatusBar::cancelClicked, this, [this] {
        cancelRequested_ = true;
        sendWorker_->Cancel();
    });
    connect(sendWorker_, &SendWorker::statusReported, this, [this](const QString& text) {
        lastStatus_ = text;
        ShowStatus(text, text);
    });
    connect(sendWorker_, &SendWorker::phaseChanged, this, &EditorWindow::OnPhase);
    connect(sendWorker_, &SendWorker::bytesSent, this, &EditorWindow::OnBytesSent);
    connect(sendWorker_, &SendWorker::warned, this, [this](const QString& warning) { sendWarnings_ << warning; });
    connect(sendWorker_, &SendWorker::finished, this, &EditorWindow::SendFinished);
}

// Started once the stored draft has been offered, so that the empty window
// never replaces it. A draft that cannot be saved is reported once.
void EditorWindow::CreateDraftTimer()
{
    draftTimer_ = Named(new QTimer(this), "draftTimer");
    draftTimer_->setInterval(kDraftSaveMs);
    connect(draftTimer_, &QTimer::timeout, this, [this] {
        if (!RunGuarded(dialogs_, [this] { SaveChangedDraft(); }))
            draftTimer_->stop();
    });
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
    Fields().displayName->setText(ToQString(draft.displayName));
    Fields().from->setText(ToQString(draft.from));
    Fields().replyTo->setText(ToQString(draft.replyTo));
    Fields().to->setText(ToQString(draft.to));
    Fields().subject->setText(ToQString(draft.subject));
    Fields().priority->setCurrentIndex(static_cast<int>(draft.priority));
    Fields().readReceipt->setChecked(draft.readReceipt);
    Fields().cc->setText(ToQString(draft.cc));
    Fields().bcc->setText(ToQString(draft.bcc));
    if (draft.html.empty()) {
        bodyEdit_->ShowPlainText(ToQString(draft.body));
    } else {
        ShowFormat(true);
        bodyEdit_->ShowMessageHtml(ToQString(draft.html), draft.inlineImages);
    }
}

void EditorWindow::TakeDraft()
{
    MessageDraft& draft = composer_.Draft();
    draft.displayName = FromQString(Fields().displayName->text());
    draft.from = FromQString(Fields().from->text());
    draft.replyTo = FromQString(Fields().replyTo->text());
    draft.to = FromQString(Fields().to->text());
    draft.subject = FromQString(Fields().subject->text());
    draft.priority = static_cast<Priority>(std::clamp(Fields().priority->currentIndex(), 0, 4));
    draft.readReceipt = Fields().readReceipt->isChecked();
    draft.cc = FromQString(Fields().cc->text());
    draft.bcc = FromQString(Fields().bcc->text());
    // HTML shown as it came stays as it came.
    if (!bodyEdit_->IsRichText())
        draft.body = FromQString(bodyEdit_->toPlainText());
    else if (bodyEdit_->document()->isModified() || draft.html.empty())
        TakeHtmlBody(*bodyEdit_->document(), draft);
}

// Rich text starts with the plain text as it is; plain text loses the
// formatting, after a question when there is text to lose it.
void EditorWindow::ChooseFormat(bool html)
{
    if (html == bodyEdit_->IsRichText())
        return;
    if (!html && !bodyEdit_->toPlainText().trimmed().isEmpty() &&
        !dialogs_.Confirm("Mit „Nur Text“ verliert die Nachricht ihre Formatierung, ihre Bilder und ihre Links. "
                          "Wollen Sie zu „Nur Text“ wechseln?")) {
        htmlFormatAction_->setChecked(true);
        return;
    }
    ShowFormat(html);
    if (!html) {
        MessageDraft& draft = composer_.Draft();
        draft.html.clear();
        draft.inlineImages.clear();
        draft.flowedBody = false;
    }
    platform::IniFile(settings_.iniFileName).WriteString(kFormatSection, kFormatKey, html ? kHtmlFormat : kTextFormat);
}

void EditorWindow::ShowFormat(bool html)
{
    bodyEdit_->SetRichText(html);
    formatBar_->setVisible(html);
    (html ? htmlFormatAction_ : textFormatAction_)->setChecked(true);
}

EditorWindow::MessageState EditorWindow::CurrentState() const
{
    MessageState state{Fields().to->text(),
                       Fields().cc->text(),
                       Fields().bcc->text(),
                       Fields().subject->text(),
                       bodyEdit_->PlainText(),
                       bodyEdit_->IsRichText() ? RichTextHtml(*bodyEdit_->document()) : QString(),
                       {}};
    const MessageParts& parts = composer_.Mail().Parts();
    for (int i = 0; i < parts.Count(); ++i)
        if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i]))
            state.attachments << ToQString(attachment->FileName());
    return state;
}

void EditorWindow::Send()
{
    if (IsSending())
        return;
    TakeDraft();
    // The images of the text go with the message as they are now.
    std::optional<MessageDraft> draft;
    if (!RunGuarded(dialogs_, [&] { draft = WithEmbeddedImages(composer_.Draft()); })) {
        FinishStartedSend(SendOutcome::Failed);
        return;
    }
    if (Trim(composer_.Draft().from).empty()) {
        dialogs_.ShowError("Es ist keine Absender-Adresse angegeben.");
        addressTabs_->FocusField(Fields().from, Qt::OtherFocusReason);
        FinishStartedSend(SendOutcome::Failed);
        return;
    }
    if (!HasRecipients(composer_.Draft())) {
        dialogs_.ShowError("Es ist kein Empfänger angegeben.");
        addressTabs_->FocusField(Fields().to, Qt::OtherFocusReason);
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
        bodyEdit_->setFocus();
        FinishStartedSend(SendOutcome::Declined);
        return;
    }
    if (!composer_.ConfirmSubject()) {
        addressTabs_->FocusField(Fields().subject, Qt::OtherFocusReason);
        FinishStartedSend(SendOutcome::Declined);
        return;
    }

    // The send works on copies of the draft and the settings, so that the
    // window may change them meanwhile; the message and the client are the
    // send's until it ends.
    sending_ = CurrentState();
    sendingRecipients_ = ToQString(ShownRecipients(composer_.Draft()));
    cancelRequested_ = false;
    endOfMessageLeft_ = false;
    SmtpClient& smtp = composer_.Smtp();
    smtp.Connection().ClearAbort();
    sendWorker_->Start(
        [draft = std::move(*draft), settings = settings_, &message = composer_.Mail(), &smtp,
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

bool EditorWindow::IsSending() const
{
    return sendWorker_->IsRunning();
}

void EditorWindow::ShowSending(bool sending)
{
    statusBar_->ShowSending(sending);
    for (QAction* action : {sendAction_, sendToolAction_, newAction_})
        action->setEnabled(!sending);
    attachments_->SetSending(sending);
}

// Once the end of the message has left, a cancel can no longer keep the
// server from delivering it. The phase the closing of a cancelled
// connection reports is not the message's.
void EditorWindow::OnPhase(SendPhase phase)
{
    if (phase == SendPhase::Finishing && !cancelRequested_)
        endOfMessageLeft_ = true;
    statusBar_->ShowPhase(phase);
}

// The whole message counted out may be on the server, whatever the phase;
// what the closing of a cancelled connection reports does not count.
void EditorWindow::OnBytesSent(qint64 sent, qint64 total)
{
    if (total > 0 && sent >= total && !cancelRequested_)
        endOfMessageLeft_ = true;
    statusBar_->ShowBytesSent(sent, total);
}

void EditorWindow::ShowStatus(const QString& text, const QString& details)
{
    statusBar_->ShowStatus(text, details);
}

// The status bar leads with the outcome; the time, the recipients in full and
// the whole failure are in its tooltip.
void EditorWindow::SendFinished(SendOutcome outcome, const QString& error)
{
    ShowSending(false);
    const bool closing = closing_ == Closing::DuringSend;
    const StatusLine line =
        SendStatusLine({outcome, FromQString(sendingRecipients_), platform::LongTime(platform::NowLocal()),
                        FromQString(error), FromQString(lastStatus_), endOfMessageLeft_});
    ShowStatus(ToQString(line.text), ToQString(line.details));
    switch (outcome) {
    case SendOutcome::Delivered:
        sent_ = sending_;
        // Unless the text was changed during the send.
        if (!HasUnsentText())
            RunGuarded(dialogs_, [this] { ForgetDraft(); });
        if (!composer_.SendImmediately())
            RunGuarded(dialogs_, [this] {
                composer_.Addresses().Remember(
                    {FromQString(sending_.to), FromQString(sending_.cc), FromQString(sending_.bcc)});
            });
        for (const QString& warning : std::exchange(sendWarnings_, {}))
            if (!closing)
                dialogs_.ShowWarning(FromQString(warning));
        break;
    case SendOutcome::Cancelled: break;
    default:
        if (!closing)
            dialogs_.ShowError(FromQString(error));
        break;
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
        close();
    }
}

void EditorWindow::RefreshAttachmentList()
{
    attachments_->Refresh();
}

void EditorWindow::AttachFiles(const QStringList& files)
{
    attachments_->AttachFiles(files);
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
    addressTabs_->FocusField(Fields().to, Qt::OtherFocusReason);
}

void EditorWindow::OpenSettings()
{
    const std::string signature = composer_.Signature(signedAs_);
    auto* setup = new SettingsDialog(this, settings_, dialogs_, composer_.Secrets(), composer_.Files().settingsFile);
    setup->exec();
    composer_.ReadSignatures();
    FollowSender(signature);
}

void EditorWindow::OnSenderEdited()
{
    composer_.Draft().from = FromQString(Fields().from->text());
    composer_.OnSenderEdited();
    if (composer_.Draft().from != signedAs_)
        FollowSender(composer_.Signature(signedAs_));
}

// Loading the dictionary takes a moment: it is done once the window is seen.
void EditorWindow::CheckSpelling()
{
    if (auto checker = SpellChecker::ForLocale(QLocale(), ToQString(StateFile(composer_.Files(), kOwnWordsFileName))))
        new Spelling(bodyEdit_, std::move(checker), dialogs_);
}

// The sender's signature below the text, unless the text has one.
void EditorWindow::SignBody()
{
    signedAs_ = FromQString(Fields().from->text());
    const std::string body = FromQString(bodyEdit_->toPlainText());
    if (TextOfBody(body).size() == body.size())
        ReplaceBody(BodyWithSignature(body, composer_.Signature(signedAs_)));
}

// The signature below the text is the one of the sender in the field now,
// unless the user has changed it.
void EditorWindow::FollowSender(const std::string& shownSignature)
{
    signedAs_ = FromQString(Fields().from->text());
    ReplaceBody(SwapSignature(FromQString(bodyEdit_->toPlainText()), shownSignature, composer_.Signature(signedAs_)));
}

// Formatted text is never replaced by plain text: in HTML the signature
// changes only while it is all there is.
void EditorWindow::ReplaceBody(const std::string& body)
{
    const QString text = ToQString(body);
    if (text == bodyEdit_->toPlainText())
        return;
    if (bodyEdit_->IsRichText() && !Trim(TextOfBody(FromQString(bodyEdit_->toPlainText()))).empty())
        return;
    bodyEdit_->ShowPlainText(text);
}

// Files dropped anywhere on the window are attached, also onto the fields
// that would otherwise take the file's address as text.
void EditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event)
{
    TakeFileDrop(event);
}

bool EditorWindow::TakeFileDrop(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty())
        return false;
    event->acceptProposedAction();
    AttachFiles(files);
    return true;
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bodyEdit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            bodyEdit_->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    // Rich text takes dropped images where they fall (BodyEdit).
    const bool richBody = watched == bodyEdit_->viewport() && bodyEdit_->IsRichText();
    switch (richBody ? QEvent::None : event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!LocalFiles(static_cast<QDropEvent*>(event)->mimeData()).isEmpty()) {
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (TakeFileDrop(static_cast<QDropEvent*>(event)))
            return true;
        break;
    default: break;
    }
    // The focus leaving a sender field, not the window losing the focus to
    // a menu or a message box: those leave the field's edit unconfirmed.
    const bool senderField = watched == Fields().displayName || watched == Fields().from || watched == Fields().replyTo;
    if (senderField && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            OnSenderEdited();
    }
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !std::exchange(started_, true))
        QTimer::singleShot(0, this, [this] { StartUp(); });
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
    draftTimer_->start();
    CheckSpelling();
    if (Trim(settings_.serverName).empty())
        OfferSetup();
}

void EditorWindow::OfferSetup()
{
    if (dialogs_.OfferSetup("Es ist noch kein Server für den Versand eingerichtet. Tragen Sie unter Extras → "
                            "Optionen den SMTP-Server Ihres E-Mail-Anbieters ein, bevor Sie eine Nachricht senden."))
        RunGuarded(dialogs_, [this] { OpenSettings(); });
}

void EditorWindow::SendOnStart()
{
    TakeDraft();
    if (!RunGuarded(dialogs_, [this] { composer_.CheckStartFiles(); }))
        return;
    closing_ = Closing::WhenDeliveredOrDeclined;
    Send();
}

// A subject, a text or attachments that have not gone out as they are; the
// signature alone is no text.
bool EditorWindow::HasUnsentText() const
{
    const MessageState now = CurrentState();
    if (now.subject.trimmed().isEmpty() && Trim(TextOfBody(FromQString(now.body))).empty() && now.attachments.isEmpty())
        return false;
    return !sent_ || now.subject != sent_->subject || now.body != sent_->body || now.html != sent_->html ||
           now.attachments != sent_->attachments;
}

// Tab and Shift+Tab run through the fields in reading order, over the pages
// of addressTabs: leaving the last field of a page brings the next page to
// the front. Fields that cannot take the focus now are passed over. When a
// page goes behind, the toolkit moves the focus off its hidden field the
// usual way, without turning pages.
bool EditorWindow::focusNextPrevChild(bool next)
{
    const auto at = std::find(readingOrder_.begin(), readingOrder_.end(), QApplication::focusWidget());
    if (at == readingOrder_.end() || !(*at)->isVisible() || !(*at)->isEnabled())
        return QMainWindow::focusNextPrevChild(next);
    const auto count = static_cast<std::ptrdiff_t>(readingOrder_.size());
    std::ptrdiff_t index = at - readingOrder_.begin();
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        index = (index + (next ? 1 : count - 1)) % count;
        QWidget* field = readingOrder_[static_cast<size_t>(index)];
        const int fieldPage = addressTabs_->PageOf(field);
        // The pages behind are disabled as a whole; their fields are not.
        if (!field->isEnabledTo(fieldPage >= 0 ? addressTabs_->widget(fieldPage) : this))
            continue;
        addressTabs_->FocusField(field, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

// A message that was not sent stays as the draft when the user says so,
// and when its send was cancelled by the closing; any other draft goes.
void EditorWindow::closeEvent(QCloseEvent* event)
{
    bool keepDraft = false;
    if (IsSending()) {
        if (!dialogs_.Confirm("Die Nachricht wird gerade gesendet. Wollen Sie das Senden abbrechen und das Fenster "
                              "schließen?")) {
            event->ignore();
            return;
        }
        closing_ = Closing::DuringSend;
        sendWorker_->Cancel();
        sendWorker_->Wait();
        keepDraft = true;
    } else if (closing_ != Closing::Now && !composer_.SendImmediately() && HasUnsentText()) {
        switch (dialogs_.AskBeforeClosing("Die Nachricht wurde noch nicht gesendet. Wollen Sie sie vor dem "
                                          "Schließen senden oder als Entwurf behalten?")) {
        case ClosingChoice::Send:
            event->ignore();
            closing_ = Closing::WhenDelivered;
            Send();
            return;
        case ClosingChoice::Cancel: event->ignore(); return;
        case ClosingChoice::KeepDraft: keepDraft = true; break;
        case ClosingChoice::Discard: break;
        }
    }
    TakeDraft();
    if (!composer_.SendImmediately() &&
        !RunGuarded(dialogs_, [this, keepDraft] { keepDraft ? composer_.SaveDraft() : ForgetDraft(); }) && keepDraft) {
        // The text would be lost: the window stays, so the user can keep it.
        event->ignore();
        return;
    }
    KeepPlacement();
    composer_.SaveSenderData();
    event->accept();
}

} // namespace sendolin
