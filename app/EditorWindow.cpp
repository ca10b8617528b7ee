#include "app/EditorWindow.h"

#include "app/AttachmentList.h"
#include "app/FailureHint.h"
#include "app/Icons.h"
#include "app/SendWorker.h"
#include "app/Settings.h"
#include "app/QtText.h"
#include "app/SettingsDialog.h"
#include "app/UserDialogs.h"
#include "app/WidgetNames.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "platform/Error.h"
#include "platform/RegionalFormats.h"
#include "smtp/SmtpClient.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace sendolin {

namespace {

// The progress bar's resolution; bytes would overflow its int range.
constexpr int kProgressSteps = 1000;

QWidget* Page(const char* name, QLayout* layout)
{
    auto* page = Named(new QWidget, name);
    page->setLayout(layout);
    return page;
}

// The local files of a drop; empty for anything else (text, web addresses).
QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

EditorWindow::EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs)
    : settings_(settings), dialogs_(dialogs), composer_(std::move(startup), settings, dialogs)
{
    setObjectName(QStringLiteral("editorWindow"));
    setWindowTitle(QStringLiteral("eSendolin"));

    createActions();
    createMenus();
    createToolBar();
    createCentralWidgets();
    createStatusBar();

    composer_.Events.onStatus = [this](const std::string& text) { statusLabel_->setText(ToQString(text)); };
    composer_.Start();
    ShowDraft();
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

// Where it stood last time, or 761 by 690 pixels in the middle of the
// screen; in either case no larger than the screen and wholly on it.
void EditorWindow::PlaceOnScreen()
{
    const QScreen* screen = this->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 761, 690);
    WindowPlacement placement;
    if (composer_.Placement()) {
        placement = *composer_.Placement();
    } else {
        placement.width = 761;
        placement.height = 690;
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

// The first field still to be filled in takes the focus: the sender address,
// the recipients, the subject, or else the body.
void EditorWindow::FocusFirstEmptyField()
{
    const MessageDraft& draft = composer_.Draft();
    QWidget* field = bodyEdit_;
    if (Trim(draft.from).empty())
        field = fromEdit_;
    else if (!HasRecipients(draft))
        field = toEdit_;
    else if (Trim(draft.subject).empty())
        field = subjectEdit_;
    if (field == fromEdit_)
        addressTabs_->setCurrentIndex(0);
    else if (field != bodyEdit_)
        addressTabs_->setCurrentIndex(1);
    field->setFocus(Qt::OtherFocusReason);
}


void EditorWindow::createActions()
{
    sendAction_ = Named(new QAction(SendIcon(), QStringLiteral("&Senden"), this), "sendAction");
    sendAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    sendToolAction_ = Named(new QAction(SendIcon(), QStringLiteral("Senden"), this), "sendToolAction");
    sendToolAction_->setToolTip(QStringLiteral("Email versenden"));
    for (QAction* send : {sendAction_, sendToolAction_})
        connect(send, &QAction::triggered, this, [this] { Send(); });

    quitAction_ = Named(new QAction(QStringLiteral("&Beenden"), this), "quitAction");
    quitAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(quitAction_, &QAction::triggered, this, &QWidget::close);

    optionsAction_ = Named(new QAction(OptionsIcon(), QStringLiteral("&Optionen"), this), "optionsAction");
    optionsToolAction_ = Named(new QAction(OptionsIcon(), QStringLiteral("Optionen"), this), "optionsToolAction");
    optionsToolAction_->setToolTip(QStringLiteral("Mailoptionen ändern"));
    for (QAction* options : {optionsAction_, optionsToolAction_})
        connect(options, &QAction::triggered, this, [this] { RunGuarded(dialogs_, [this] { OpenSettings(); }); });
}

void EditorWindow::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(sendAction_);
    fileMenu->addAction(quitAction_);
    QMenu* extrasMenu = menuBar()->addMenu(QStringLiteral("&Extras"));
    extrasMenu->setObjectName(QStringLiteral("extrasMenu"));
    extrasMenu->addAction(optionsAction_);
}

void EditorWindow::createToolBar()
{
    QToolBar* toolBar = Named(addToolBar(QStringLiteral("Werkzeuge")), "toolBar");
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(24, 24));
    toolBar->addAction(sendToolAction_);
    toolBar->addSeparator();
    toolBar->addAction(optionsToolAction_);
    Named(toolBar->widgetForAction(sendToolAction_), "sendButton")->setMinimumWidth(70);
    Named(toolBar->widgetForAction(optionsToolAction_), "optionsButton")->setMinimumWidth(70);
}

void EditorWindow::createCentralWidgets()
{
    // Sender, recipients and copies on the left, attachments on the right;
    // each label stands above its field.
    displayNameEdit_ = Named(new QLineEdit, "displayNameEdit");
    fromEdit_ = Named(new QLineEdit, "fromEdit");
    replyToEdit_ = Named(new QLineEdit, "replyToEdit");
    auto* sender = new QVBoxLayout;
    sender->addWidget(BuddyLabel(QStringLiteral("Angezeigter &Name (realname)"), displayNameEdit_, "displayNameLabel"));
    sender->addWidget(displayNameEdit_);
    sender->addWidget(BuddyLabel(QStringLiteral("Emai&l-Adresse:"), fromEdit_, "fromLabel"));
    sender->addWidget(fromEdit_);
    sender->addWidget(BuddyLabel(QStringLiteral("Ant&wort-Adresse (reply-To)"), replyToEdit_, "replyToLabel"));
    sender->addWidget(replyToEdit_);
    sender->addStretch();

    toEdit_ = Named(new QLineEdit, "toEdit");
    subjectEdit_ = Named(new QLineEdit, "subjectEdit");
    priorityCombo_ = Named(new QComboBox, "priorityCombo");
    priorityCombo_->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                           QStringLiteral("Low"), QStringLiteral("Lowest")});
    readReceiptCheck_ = Named(new QCheckBox(QStringLiteral("Lesebes&tätigung")), "readReceiptCheck");
    readReceiptCheck_->setLayoutDirection(Qt::RightToLeft);  // the caption left of the box
    auto* priority = new QHBoxLayout;
    priority->addWidget(BuddyLabel(QStringLiteral("&Priorität"), priorityCombo_, "priorityLabel"));
    priority->addWidget(priorityCombo_);
    priority->addStretch();
    priority->addWidget(readReceiptCheck_);
    auto* recipients = new QVBoxLayout;
    recipients->addWidget(BuddyLabel(QStringLiteral("Emp&fänger"), toEdit_, "toLabel"));
    recipients->addWidget(toEdit_);
    recipients->addWidget(BuddyLabel(QStringLiteral("&Betreff:"), subjectEdit_, "subjectLabel"));
    recipients->addWidget(subjectEdit_);
    recipients->addLayout(priority);
    recipients->addStretch();

    ccEdit_ = Named(new QLineEdit, "ccEdit");
    bccEdit_ = Named(new QLineEdit, "bccEdit");
    auto* copies = new QVBoxLayout;
    copies->addWidget(BuddyLabel(QStringLiteral("&CC:"), ccEdit_, "ccLabel"));
    copies->addWidget(ccEdit_);
    copies->addWidget(BuddyLabel(QStringLiteral("BCC (&verdeckt):"), bccEdit_, "bccLabel"));
    copies->addWidget(bccEdit_);
    copies->addStretch();

    addressTabs_ = Named(new QTabWidget, "addressTabs");
    addressTabs_->setFixedWidth(281);
    addressTabs_->addTab(Page("senderPage", sender), QStringLiteral("&Absender"));
    addressTabs_->addTab(Page("recipientsPage", recipients), QStringLiteral("E&mpfänger"));
    addressTabs_->addTab(Page("copiesPage", copies), QStringLiteral("&Kopien"));

    attachmentList_ = Named(new AttachmentList, "attachmentList");
    connect(attachmentList_, &AttachmentList::removeRequested, this,
            [this] { RunGuarded(dialogs_, [this] { RemoveSelectedAttachment(); }); });
    attachmentTotal_ = Named(new QLabel, "attachmentTotal");

    addAttachmentButton_ = Named(new QPushButton(QStringLiteral("Datei an&hängen")), "addAttachmentButton");
    addAttachmentButton_->setToolTip(QStringLiteral("Eine Datei als Anhang mitsenden"));
    removeAttachmentButton_ = Named(new QPushButton(QStringLiteral("Anhang entfe&rnen")), "removeAttachmentButton");
    removeAttachmentButton_->setToolTip(QStringLiteral("Den gewählten Anhang aus der Nachricht nehmen; die Datei bleibt erhalten"));
    connect(addAttachmentButton_, &QPushButton::clicked, this,
            [this] { RunGuarded(dialogs_, [this] { AddAttachment(); }); });
    connect(removeAttachmentButton_, &QPushButton::clicked, this,
            [this] { RunGuarded(dialogs_, [this] { RemoveSelectedAttachment(); }); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addAttachmentButton_);
    buttons->addWidget(removeAttachmentButton_);
    buttons->addStretch();
    auto* listAndTotal = new QVBoxLayout;
    listAndTotal->addWidget(attachmentList_, 1);
    listAndTotal->addWidget(attachmentTotal_);
    auto* attachments = new QHBoxLayout;
    attachments->addLayout(listAndTotal, 1);
    attachments->addLayout(buttons);

    auto* attachmentTabs = Named(new QTabWidget, "attachmentTabs");
    attachmentTabs->addTab(Page("attachmentPage", attachments), QStringLiteral("Anhan&g"));

    auto* headerPanel = Named(new QWidget, "headerPanel");
    headerPanel->setMinimumHeight(190);
    auto* top = new QHBoxLayout(headerPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(addressTabs_);
    top->addWidget(attachmentTabs, 1);

    // The body, on a page with its tab on the left.
    bodyEdit_ = Named(new QPlainTextEdit, "bodyEdit");
    bodyEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bodyEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field, as in every other field; Ctrl+Tab
    // types a tab character (eventFilter).
    bodyEdit_->setTabChangesFocus(true);
    auto* mail = new QVBoxLayout;
    mail->setContentsMargins(0, 0, 0, 0);
    mail->addWidget(bodyEdit_);
    auto* bodyTabs = Named(new QTabWidget, "bodyTabs");
    bodyTabs->setTabPosition(QTabWidget::West);
    bodyTabs->addTab(Page("bodyPage", mail), QStringLiteral("Ma&il"));

    auto* splitter = Named(new QSplitter(Qt::Vertical), "splitter");
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(headerPanel);
    splitter->addWidget(bodyTabs);
    splitter->setStretchFactor(1, 1);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(splitter);
    setCentralWidget(central);

    setAcceptDrops(true);
    for (QLineEdit* field : {displayNameEdit_, fromEdit_, replyToEdit_, toEdit_, subjectEdit_, ccEdit_, bccEdit_})
        field->installEventFilter(this);
    bodyEdit_->installEventFilter(this);
    bodyEdit_->viewport()->installEventFilter(this);
}

void EditorWindow::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    versionLabel_ = Named(new QLabel(QStringLiteral("Sendolin 1.0")), "versionLabel");
    versionLabel_->setFixedWidth(120);
    statusLabel_ = Named(new QLabel, "statusLabel");
    statusBar()->addWidget(versionLabel_);
    statusBar()->addWidget(statusLabel_, 1);

    // Shown while a send runs, in place of the program's name: the bar
    // names the phase and counts the bytes.
    sendProgress_ = Named(new QProgressBar, "sendProgress");
    sendProgress_->setRange(0, kProgressSteps);
    sendProgress_->setFixedWidth(240);
    cancelSendButton_ = Named(new QPushButton(QStringLiteral("Abbrechen")), "cancelSendButton");
    cancelSendButton_->setToolTip(QStringLiteral("Die Verbindung sofort trennen; der Server verwirft die Nachricht"));
    cancelSendButton_->setAutoDefault(false);
    connect(cancelSendButton_, &QPushButton::clicked, this, [this] { sendWorker_->Cancel(); });
    for (QWidget* widget : std::initializer_list<QWidget*>{sendProgress_, cancelSendButton_}) {
        statusBar()->addPermanentWidget(widget);
        widget->hide();
    }

    sendWorker_ = new SendWorker(this);
    connect(sendWorker_, &SendWorker::statusReported, statusLabel_, &QLabel::setText);
    connect(sendWorker_, &SendWorker::phaseChanged, this, &EditorWindow::ShowPhase);
    connect(sendWorker_, &SendWorker::bytesSent, this, &EditorWindow::ShowBytesSent);
    connect(sendWorker_, &SendWorker::warned, this, [this](const QString& warning) { sendWarnings_ << warning; });
    connect(sendWorker_, &SendWorker::finished, this, &EditorWindow::SendFinished);
}

void EditorWindow::ShowDraft()
{
    const MessageDraft& draft = composer_.Draft();
    displayNameEdit_->setText(ToQString(draft.displayName));
    fromEdit_->setText(ToQString(draft.from));
    replyToEdit_->setText(ToQString(draft.replyTo));
    toEdit_->setText(ToQString(draft.to));
    subjectEdit_->setText(ToQString(draft.subject));
    priorityCombo_->setCurrentIndex(draft.priority);
    readReceiptCheck_->setChecked(draft.readReceipt);
    ccEdit_->setText(ToQString(draft.cc));
    bccEdit_->setText(ToQString(draft.bcc));
    bodyEdit_->setPlainText(ToQString(draft.body));
}

void EditorWindow::TakeDraft()
{
    MessageDraft& draft = composer_.Draft();
    draft.displayName = FromQString(displayNameEdit_->text());
    draft.from = FromQString(fromEdit_->text());
    draft.replyTo = FromQString(replyToEdit_->text());
    draft.to = FromQString(toEdit_->text());
    draft.subject = FromQString(subjectEdit_->text());
    draft.priority = priorityCombo_->currentIndex();
    draft.readReceipt = readReceiptCheck_->isChecked();
    draft.cc = FromQString(ccEdit_->text());
    draft.bcc = FromQString(bccEdit_->text());
    draft.body = FromQString(bodyEdit_->toPlainText());
}

void EditorWindow::Send()
{
    if (IsSending())
        return;
    TakeDraft();
    if (!HasRecipients(composer_.Draft())) {
        dialogs_.ShowError("Es ist kein Empfänger angegeben.");
        addressTabs_->setCurrentIndex(1);  // "Empfänger"
        toEdit_->setFocus();
        FinishStartedSend(SendOutcome::NoRecipients);
        return;
    }
    if (!composer_.ConfirmSubject()) {
        addressTabs_->setCurrentIndex(1);  // "Empfänger"
        subjectEdit_->setFocus();
        FinishStartedSend(SendOutcome::Declined);
        return;
    }

    // The send works on copies of the draft and the settings, so that the
    // window may change them meanwhile; the message and the client are the
    // send's until it ends.
    sendingSubject_ = subjectEdit_->text();
    sendingBody_ = bodyEdit_->toPlainText();
    SmtpClient& smtp = composer_.Smtp();
    smtp.Connection().ClearAbort();
    sendWorker_->Start(
        [draft = composer_.Draft(), settings = settings_, &message = composer_.Mail(), &smtp,
         tokens = composer_.AccessTokens()](const SendEvents& events) {
            try {
                return SendMail(draft, settings, message, smtp, events, tokens);
            } catch (const std::exception& failure) {
                throw Error(FailureText(failure, settings));
            }
        },
        [&smtp] { smtp.Connection().Abort(); });
    ShowSending(true);
}

bool EditorWindow::IsSending() const
{
    return sendWorker_->IsRunning();
}

void EditorWindow::ShowSending(bool sending)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{sendProgress_, cancelSendButton_})
        widget->setVisible(sending);
    versionLabel_->setVisible(!sending);
    for (QAction* send : {sendAction_, sendToolAction_})
        send->setEnabled(!sending);
    addAttachmentButton_->setEnabled(!sending);
    removeAttachmentButton_->setEnabled(!sending);
    sendProgress_->setValue(0);
    sendProgress_->setFormat(QString());
}

void EditorWindow::ShowPhase(SendPhase phase)
{
    switch (phase) {
    case SendPhase::Connecting: sendProgress_->setFormat(QStringLiteral("Verbinden …")); break;
    case SendPhase::LoggingIn: sendProgress_->setFormat(QStringLiteral("Anmelden …")); break;
    case SendPhase::Sending: sendProgress_->setFormat(QStringLiteral("Senden …")); break;
    case SendPhase::Finishing: sendProgress_->setFormat(QStringLiteral("Abschließen …")); break;
    }
}

void EditorWindow::ShowBytesSent(qint64 sent, qint64 total)
{
    sendProgress_->setValue(total > 0 ? static_cast<int>(sent * kProgressSteps / total) : 0);
    if (sent < total)
        sendProgress_->setFormat(QStringLiteral("Senden: %1 von %2").arg(FileSizeText(sent), FileSizeText(total)));
}

void EditorWindow::SendFinished(SendOutcome outcome, const QString& error)
{
    ShowSending(false);
    const QString now = ToQString(platform::LongTime(platform::NowLocal()));
    switch (outcome) {
    case SendOutcome::Delivered:
        sentSubject_ = sendingSubject_;
        sentBody_ = sendingBody_;
        for (const QString& warning : std::exchange(sendWarnings_, {}))
            if (!closingDuringSend_)
                dialogs_.ShowWarning(FromQString(warning));
        break;
    case SendOutcome::Cancelled:
        statusLabel_->setText(now + QStringLiteral(": Senden abgebrochen; die Verbindung wurde getrennt, "
                                                   "der Server verwirft die Nachricht."));
        break;
    default:
        statusLabel_->setText(now + QStringLiteral(": Senden fehlgeschlagen: ") +
                              error.section(QLatin1Char('\n'), 0, 0).trimmed());
        if (!closingDuringSend_)
            dialogs_.ShowError(FromQString(error));
        break;
    }
    if (!closingDuringSend_)
        FinishStartedSend(outcome);
}

// A send that was to close the window closes it once it has delivered its
// message; the send of a start with "/sofort" also once the user has
// declined it. After a failure the window stays, so the user can try again.
void EditorWindow::FinishStartedSend(SendOutcome outcome)
{
    const AfterSend after = std::exchange(afterSend_, AfterSend::Stay);
    if (outcome == SendOutcome::Delivered ||
        (outcome == SendOutcome::Declined && after == AfterSend::CloseWhenDeliveredOrDeclined)) {
        if (after == AfterSend::Stay)
            return;
        closeWithoutQuestion_ = true;
        close();
    }
}

void EditorWindow::RefreshAttachmentList()
{
    attachmentList_->Show(composer_.Mail().Parts());
    attachmentTotal_->setText(attachmentList_->Summary());
}

void EditorWindow::AddAttachment()
{
    const auto file = dialogs_.ChooseAttachment();
    if (!file)
        return;
    composer_.Mail().Parts().AddAttachment(*file);
    RefreshAttachmentList();
}

void EditorWindow::AttachFiles(const QStringList& files)
{
    for (const QString& file : files)
        composer_.Mail().Parts().AddAttachment(FromQString(file));
    RefreshAttachmentList();
}

void EditorWindow::RemoveSelectedAttachment()
{
    const int index = attachmentList_->SelectedIndex();
    if (index < 0)
        return;
    const QString question = QStringLiteral("Wollen Sie den Anhang \"%1\" aus der Nachricht entfernen? "
                                            "Die Datei selbst bleibt erhalten.")
                                 .arg(attachmentList_->SelectedPath());
    if (!dialogs_.Confirm(FromQString(question)))
        return;
    composer_.Mail().Parts().Delete(index);
    RefreshAttachmentList();
}

void EditorWindow::OpenSettings()
{
    auto* setup = new SettingsDialog(this, settings_, dialogs_, composer_.Secrets(), composer_.Files().settingsFile);
    setup->exec();
}

void EditorWindow::OnSenderEdited()
{
    composer_.Draft().from = FromQString(fromEdit_->text());
    composer_.OnSenderEdited();
}

// Files dropped anywhere on the window are attached, also onto the fields
// that would otherwise take the file's address as text.
void EditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event)
{
    TakeFileDrop(event);
}

bool EditorWindow::TakeFileDrop(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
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
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (!DroppedFiles(static_cast<QDropEvent*>(event)->mimeData()).isEmpty()) {
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (TakeFileDrop(static_cast<QDropEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    // The focus leaving a sender field, not the window losing the focus to
    // a menu or a message box: those leave the field's edit unconfirmed.
    const bool senderField = watched == displayNameEdit_ || watched == fromEdit_ || watched == replyToEdit_;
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
    if (!event->spontaneous() && composer_.SendImmediately())
        QTimer::singleShot(0, this, [this] { SendOnStart(); });
}

void EditorWindow::SendOnStart()
{
    TakeDraft();
    if (!RunGuarded(dialogs_, [this] { composer_.CheckStartFiles(); }))
        return;
    afterSend_ = AfterSend::CloseWhenDeliveredOrDeclined;
    Send();
}

bool EditorWindow::HasUnsentText() const
{
    const QString subject = subjectEdit_->text();
    const QString body = bodyEdit_->toPlainText();
    if (subject.trimmed().isEmpty() && body.trimmed().isEmpty())
        return false;
    return subject != sentSubject_ || body != sentBody_;
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (IsSending()) {
        if (!dialogs_.Confirm("Die Nachricht wird gerade gesendet. Wollen Sie das Senden abbrechen und das Fenster "
                              "schließen?")) {
            event->ignore();
            return;
        }
        closingDuringSend_ = true;
        sendWorker_->Cancel();
        sendWorker_->Wait();
    } else if (!closeWithoutQuestion_ && !composer_.SendImmediately() && HasUnsentText()) {
        switch (dialogs_.Ask("Die Nachricht wurde noch nicht gesendet. Wollen Sie sie vor dem Schließen senden?")) {
        case Answer::Yes:
            event->ignore();
            afterSend_ = AfterSend::CloseWhenDelivered;
            Send();
            return;
        case Answer::Cancel:
            event->ignore();
            return;
        case Answer::No:
            break;
        }
    }
    TakeDraft();
    KeepPlacement();
    composer_.SaveSenderData();
    event->accept();
}

} // namespace sendolin
