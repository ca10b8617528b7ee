#include "window/EditorWindow.h"

#include "compose/FailureHint.h"
#include "compose/SendStatus.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "platform/Error.h"
#include "platform/RegionalFormats.h"
#include "smtp/SmtpClient.h"
#include "window/AddressCompleter.h"
#include "window/AttachmentList.h"
#include "window/BodyEdit.h"
#include "window/Icons.h"
#include "window/LocalFiles.h"
#include "window/QtText.h"
#include "window/SendWorker.h"
#include "window/SettingsDialog.h"
#include "window/SpellChecker.h"
#include "window/Spelling.h"
#include "window/WidgetNames.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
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
// first, the program's name in the status bar, the progress bar and the
// tool bar's buttons.
constexpr int kAddressShare = 3;
constexpr int kAttachmentShare = 5;
constexpr int kHeaderHeight = 190;
constexpr int kVersionWidth = 120;
constexpr int kProgressWidth = 240;
constexpr int kToolButtonWidth = 70;
// The progress bar's resolution; bytes would overflow its int range.
constexpr int kProgressSteps = 1000;
// The words the user added to the spelling's dictionary, one a line.
constexpr const char* kOwnWordsFileName = "Woerter.txt";
// How often the draft is saved while it changes.
constexpr int kDraftSaveMs = 5000;

// The pages of addressTabs.
constexpr int kSenderPage = 0;
constexpr int kRecipientsPage = 1;

QWidget* Page(const char* name, QLayout* layout)
{
    auto* page = Named(new QWidget, name);
    page->setLayout(layout);
    return page;
}

// The fields of an address page, close together, so that the window fits a
// small screen at a large scale.
QVBoxLayout* AddressPageLayout()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(1);
    return layout;
}

// Each label above its field; a little room before the next label.
void AddLabelled(QVBoxLayout* layout, QLabel* label, QWidget* field)
{
    if (layout->count() > 0)
        layout->addSpacing(4);
    layout->addWidget(label);
    layout->addWidget(field);
}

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
    CreateStatusBar();
    CreateSendWorker();
    CreateDraftTimer();

    composer_.Events.onStatus = [this](const std::string& text) { ShowStatus(ToQString(text), ToQString(text)); };
    composer_.Start();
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
        addressTabs_->setCurrentIndex(kSenderPage);
    else if (field != bodyEdit_)
        addressTabs_->setCurrentIndex(kRecipientsPage);
    field->setFocus(Qt::OtherFocusReason);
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
    top->addWidget(CreateAddressTabs(), kAddressShare);
    top->addWidget(CreateAttachmentPanel(), kAttachmentShare);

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

    readingOrder_ = {displayNameEdit_, fromEdit_,       replyToEdit_,         toEdit_,
                     subjectEdit_,     priorityCombo_,  readReceiptCheck_,    ccEdit_,
                     bccEdit_,         attachmentList_, addAttachmentButton_, removeAttachmentButton_,
                     bodyEdit_};
    CreatePageShortcuts();
    WatchFields();
    for (QLineEdit* field : {replyToEdit_, toEdit_, ccEdit_, bccEdit_})
        new AddressCompleter(field, composer_.Addresses(), dialogs_);
}

QWidget* EditorWindow::CreateAddressTabs()
{
    addressTabs_ = Named(new QTabWidget, "addressTabs");
    addressTabs_->addTab(CreateSenderPage(), QStringLiteral("&Absender"));
    addressTabs_->addTab(CreateRecipientsPage(), QStringLiteral("E&mpfänger"));
    addressTabs_->addTab(CreateCopiesPage(), QStringLiteral("&Kopien"));
    return addressTabs_;
}

// Examples stand in the empty fields as grey hints, never as their text.
QWidget* EditorWindow::CreateSenderPage()
{
    displayNameEdit_ = Named(new QLineEdit, "displayNameEdit");
    displayNameEdit_->setPlaceholderText(QStringLiteral("Erika Mustermann"));
    fromEdit_ = Named(new QLineEdit, "fromEdit");
    fromEdit_->setPlaceholderText(QString::fromLatin1(ini::kExamplePersonalEmail));
    replyToEdit_ = Named(new QLineEdit, "replyToEdit");
    auto* sender = AddressPageLayout();
    AddLabelled(sender,
                BuddyLabel(QStringLiteral("Angezeigter &Name (realname)"), displayNameEdit_, "displayNameLabel"),
                displayNameEdit_);
    AddLabelled(sender, BuddyLabel(QStringLiteral("Emai&l-Adresse:"), fromEdit_, "fromLabel"), fromEdit_);
    AddLabelled(sender, BuddyLabel(QStringLiteral("Ant&wort-Adresse (reply-To)"), replyToEdit_, "replyToLabel"),
                replyToEdit_);
    sender->addStretch();
    return Page("senderPage", sender);
}

QWidget* EditorWindow::CreateRecipientsPage()
{
    toEdit_ = Named(new QLineEdit, "toEdit");
    toEdit_->setPlaceholderText(QStringLiteral("name@example.com, …"));
    subjectEdit_ = Named(new QLineEdit, "subjectEdit");
    priorityCombo_ = Named(new QComboBox, "priorityCombo");
    // In the order of Priority, so the index is the priority.
    priorityCombo_->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                              QStringLiteral("Low"), QStringLiteral("Lowest")});
    readReceiptCheck_ = Named(new QCheckBox(QStringLiteral("Lesebes&tätigung")), "readReceiptCheck");
    readReceiptCheck_->setLayoutDirection(Qt::RightToLeft); // the caption left of the box
    auto* priority = new QHBoxLayout;
    priority->addWidget(BuddyLabel(QStringLiteral("&Priorität"), priorityCombo_, "priorityLabel"));
    priority->addWidget(priorityCombo_);
    priority->addStretch();
    priority->addWidget(readReceiptCheck_);
    auto* recipients = AddressPageLayout();
    AddLabelled(recipients, BuddyLabel(QStringLiteral("Emp&fänger"), toEdit_, "toLabel"), toEdit_);
    AddLabelled(recipients, BuddyLabel(QStringLiteral("&Betreff:"), subjectEdit_, "subjectLabel"), subjectEdit_);
    recipients->addSpacing(4);
    recipients->addLayout(priority);
    recipients->addStretch();
    return Page("recipientsPage", recipients);
}

QWidget* EditorWindow::CreateCopiesPage()
{
    ccEdit_ = Named(new QLineEdit, "ccEdit");
    bccEdit_ = Named(new QLineEdit, "bccEdit");
    auto* copies = AddressPageLayout();
    AddLabelled(copies, BuddyLabel(QStringLiteral("&CC:"), ccEdit_, "ccLabel"), ccEdit_);
    AddLabelled(copies, BuddyLabel(QStringLiteral("BCC (&verdeckt):"), bccEdit_, "bccLabel"), bccEdit_);
    copies->addStretch();
    return Page("copiesPage", copies);
}

QWidget* EditorWindow::CreateAttachmentPanel()
{
    attachmentList_ = Named(new AttachmentList, "attachmentList");
    connect(attachmentList_, &AttachmentList::RemoveRequested, this,
            [this] { RunGuarded(dialogs_, [this] { RemoveSelectedAttachment(); }); });
    attachmentTotal_ = Named(new QLabel, "attachmentTotal");

    addAttachmentButton_ = Named(new QPushButton(QStringLiteral("Datei an&hängen")), "addAttachmentButton");
    addAttachmentButton_->setToolTip(QStringLiteral("Eine Datei als Anhang mitsenden"));
    removeAttachmentButton_ = Named(new QPushButton(QStringLiteral("Anhang entfe&rnen")), "removeAttachmentButton");
    removeAttachmentButton_->setToolTip(
        QStringLiteral("Den gewählten Anhang aus der Nachricht nehmen; die Datei bleibt erhalten"));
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
    return attachmentTabs;
}

// The body, on a page with its tab on the left.
QWidget* EditorWindow::CreateBodyPanel()
{
    bodyEdit_ = Named(new BodyEdit, "bodyEdit");
    connect(bodyEdit_, &BodyEdit::filesPasted, this, &EditorWindow::AttachFiles);
    bodyEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bodyEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field, as in every other field; Ctrl+Tab
    // types a tab character (eventFilter).
    bodyEdit_->setTabChangesFocus(true);
    bodyEdit_->setMinimumHeight(bodyEdit_->fontMetrics().lineSpacing() * 2);
    auto* mail = new QVBoxLayout;
    mail->setContentsMargins(0, 0, 0, 0);
    mail->addWidget(bodyEdit_);
    auto* bodyTabs = Named(new QTabWidget, "bodyTabs");
    bodyTabs->setTabPosition(QTabWidget::West);
    bodyTabs->addTab(Page("bodyPage", mail), QStringLiteral("Ma&il"));
    // Its tab is shorter than the page; the page may shrink to two lines.
    bodyTabs->setMinimumHeight(bodyTabs->tabBar()->sizeHint().height());
    return bodyTabs;
}

// The Alt key of a field on a page that is not in front brings its page to
// the front. The pages behind are disabled, so that their labels' own keys
// stay out of the way; the window holds a key for each of their fields.
void EditorWindow::CreatePageShortcuts()
{
    for (int page = 0; page < addressTabs_->count(); ++page) {
        QWidget* pageWidget = addressTabs_->widget(page);
        std::vector<std::pair<QString, QWidget*>> keys;
        for (QLabel* label : pageWidget->findChildren<QLabel*>())
            if (label->buddy() != nullptr)
                keys.emplace_back(label->text(), label->buddy());
        for (QCheckBox* check : pageWidget->findChildren<QCheckBox*>())
            keys.emplace_back(check->text(), check);
        for (const auto& [caption, field] : keys) {
            auto* shortcut = new QShortcut(QKeySequence::mnemonic(caption), this);
            connect(shortcut, &QShortcut::activated, this, [this, page, field] {
                addressTabs_->setCurrentIndex(page);
                field->setFocus(Qt::ShortcutFocusReason);
                if (auto* check = qobject_cast<QCheckBox*>(field))
                    check->click();
            });
            const auto enable = [shortcut, pageWidget, page](int current) {
                shortcut->setEnabled(current != page);
                pageWidget->setEnabled(current == page);
            };
            enable(addressTabs_->currentIndex());
            connect(addressTabs_, &QTabWidget::currentChanged, shortcut, enable);
        }
    }
}

// Dropped files anywhere, Ctrl+Tab in the body and leaving a sender field.
void EditorWindow::WatchFields()
{
    setAcceptDrops(true);
    for (QLineEdit* field : {displayNameEdit_, fromEdit_, replyToEdit_, toEdit_, subjectEdit_, ccEdit_, bccEdit_})
        field->installEventFilter(this);
    bodyEdit_->installEventFilter(this);
    bodyEdit_->viewport()->installEventFilter(this);
}

void EditorWindow::CreateStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    versionLabel_ = Named(new QLabel(QStringLiteral("Sendolin 1.0")), "versionLabel");
    versionLabel_->setFixedWidth(kVersionWidth);
    // The text leads with the outcome, so that what is cut off at the end
    // is detail; the tooltip holds the whole. It never widens the window.
    statusLabel_ = Named(new QLabel, "statusLabel");
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(versionLabel_);
    statusBar()->addWidget(statusLabel_, 1);

    // Shown while a send runs, in place of the program's name: the bar
    // names the phase and counts the bytes.
    sendProgress_ = Named(new QProgressBar, "sendProgress");
    sendProgress_->setRange(0, kProgressSteps);
    sendProgress_->setFixedWidth(kProgressWidth);
    cancelSendButton_ = Named(new QPushButton(QStringLiteral("Abbrechen")), "cancelSendButton");
    cancelSendButton_->setAutoDefault(false);
    for (QWidget* widget : std::initializer_list<QWidget*>{sendProgress_, cancelSendButton_}) {
        statusBar()->addPermanentWidget(widget);
        widget->hide();
    }
}

void EditorWindow::CreateSendWorker()
{
    sendWorker_ = new SendWorker(this);
    connect(cancelSendButton_, &QPushButton::clicked, this, [this] {
        cancelRequested_ = true;
        sendWorker_->Cancel();
    });
    connect(sendWorker_, &SendWorker::statusReported, this, [this](const QString& text) {
        lastStatus_ = text;
        ShowStatus(text, text);
    });
    connect(sendWorker_, &SendWorker::phaseChanged, this, &EditorWindow::ShowPhase);
    connect(sendWorker_, &SendWorker::bytesSent, this, &EditorWindow::ShowBytesSent);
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
    displayNameEdit_->setText(ToQString(draft.displayName));
    fromEdit_->setText(ToQString(draft.from));
    replyToEdit_->setText(ToQString(draft.replyTo));
    toEdit_->setText(ToQString(draft.to));
    subjectEdit_->setText(ToQString(draft.subject));
    priorityCombo_->setCurrentIndex(static_cast<int>(draft.priority));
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
    draft.priority = static_cast<Priority>(std::clamp(priorityCombo_->currentIndex(), 0, 4));
    draft.readReceipt = readReceiptCheck_->isChecked();
    draft.cc = FromQString(ccEdit_->text());
    draft.bcc = FromQString(bccEdit_->text());
    draft.body = FromQString(bodyEdit_->toPlainText());
}

EditorWindow::MessageState EditorWindow::CurrentState() const
{
    MessageState state{toEdit_->text(),      ccEdit_->text(),          bccEdit_->text(),
                       subjectEdit_->text(), bodyEdit_->toPlainText(), {}};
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
    if (Trim(composer_.Draft().from).empty()) {
        dialogs_.ShowError("Es ist keine Absender-Adresse angegeben.");
        addressTabs_->setCurrentIndex(kSenderPage);
        fromEdit_->setFocus();
        FinishStartedSend(SendOutcome::Failed);
        return;
    }
    if (!HasRecipients(composer_.Draft())) {
        dialogs_.ShowError("Es ist kein Empfänger angegeben.");
        addressTabs_->setCurrentIndex(kRecipientsPage);
        toEdit_->setFocus();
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
        addressTabs_->setCurrentIndex(kRecipientsPage);
        subjectEdit_->setFocus();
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

bool EditorWindow::IsSending() const
{
    return sendWorker_->IsRunning();
}

void EditorWindow::ShowSending(bool sending)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{sendProgress_, cancelSendButton_})
        widget->setVisible(sending);
    versionLabel_->setVisible(!sending);
    for (QAction* action : {sendAction_, sendToolAction_, newAction_})
        action->setEnabled(!sending);
    addAttachmentButton_->setEnabled(!sending);
    removeAttachmentButton_->setEnabled(!sending);
    sendProgress_->setValue(0);
    sendProgress_->setFormat(QString());
    cancelSendButton_->setToolTip(QStringLiteral("Die Verbindung sofort trennen; der Server verwirft die Nachricht"));
}

// Once the end of the message has left, a cancel can no longer keep the
// server from delivering it; the cancel button says so. The phase the
// closing of a cancelled connection reports is not the message's.
void EditorWindow::ShowPhase(SendPhase phase)
{
    if (phase == SendPhase::Finishing && !cancelRequested_)
        endOfMessageLeft_ = true;
    switch (phase) {
    case SendPhase::Connecting: sendProgress_->setFormat(QStringLiteral("Verbinden …")); break;
    case SendPhase::LoggingIn: sendProgress_->setFormat(QStringLiteral("Anmelden …")); break;
    case SendPhase::Sending: sendProgress_->setFormat(QStringLiteral("Senden …")); break;
    case SendPhase::Finishing:
        sendProgress_->setFormat(QStringLiteral("Abschließen …"));
        cancelSendButton_->setToolTip(
            QStringLiteral("Die Verbindung sofort trennen; die Nachricht kann trotzdem schon zugestellt sein"));
        break;
    }
}

// The whole message counted out may be on the server, whatever the phase;
// what the closing of a cancelled connection reports does not count.
void EditorWindow::ShowBytesSent(qint64 sent, qint64 total)
{
    if (total > 0 && sent >= total && !cancelRequested_)
        endOfMessageLeft_ = true;
    sendProgress_->setValue(total > 0 ? static_cast<int>(sent * kProgressSteps / total) : 0);
    if (sent < total)
        sendProgress_->setFormat(QStringLiteral("Senden: %1 von %2").arg(FileSizeText(sent), FileSizeText(total)));
}

void EditorWindow::ShowStatus(const QString& text, const QString& details)
{
    statusLabel_->setText(text);
    statusLabel_->setToolTip(details);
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
    attachmentList_->Show(composer_.Mail().Parts());
    attachmentTotal_->setText(attachmentList_->Summary());
}

void EditorWindow::AddAttachment()
{
    QStringList files;
    for (const std::string& file : dialogs_.ChooseAttachments())
        files << ToQString(file);
    AttachFiles(files);
}

// A file already attached stays attached once; the window says which.
void EditorWindow::AttachFiles(const QStringList& files)
{
    if (IsSending() || files.isEmpty())
        return;
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(FromQString(file));
    const std::vector<std::string> refused = composer_.AttachFiles(paths);
    RefreshAttachmentList();
    if (refused.size() == 1) {
        dialogs_.ShowWarning("Die Datei \"" + refused.front() + "\" ist bereits angehängt.");
    } else if (!refused.empty()) {
        std::string names;
        for (const std::string& file : refused)
            names += "\n" + file;
        dialogs_.ShowWarning("Diese Dateien sind bereits angehängt:" + names);
    }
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
    addressTabs_->setCurrentIndex(kRecipientsPage);
    toEdit_->setFocus(Qt::OtherFocusReason);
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
    composer_.Draft().from = FromQString(fromEdit_->text());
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
    signedAs_ = FromQString(fromEdit_->text());
    const std::string body = FromQString(bodyEdit_->toPlainText());
    if (TextOfBody(body).size() == body.size())
        ReplaceBody(BodyWithSignature(body, composer_.Signature(signedAs_)));
}

// The signature below the text is the one of the sender in the field now,
// unless the user has changed it.
void EditorWindow::FollowSender(const std::string& shownSignature)
{
    signedAs_ = FromQString(fromEdit_->text());
    ReplaceBody(SwapSignature(FromQString(bodyEdit_->toPlainText()), shownSignature, composer_.Signature(signedAs_)));
}

void EditorWindow::ReplaceBody(const std::string& body)
{
    const QString text = ToQString(body);
    if (text != bodyEdit_->toPlainText())
        bodyEdit_->setPlainText(text);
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
    switch (event->type()) {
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
    return !sent_ || now.subject != sent_->subject || now.body != sent_->body || now.attachments != sent_->attachments;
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
        int fieldPage = -1;
        for (int page = 0; page < addressTabs_->count(); ++page)
            if (addressTabs_->widget(page)->isAncestorOf(field))
                fieldPage = page;
        // The pages behind are disabled as a whole; their fields are not.
        if (!field->isEnabledTo(fieldPage >= 0 ? addressTabs_->widget(fieldPage) : this))
            continue;
        if (fieldPage >= 0)
            addressTabs_->setCurrentIndex(fieldPage);
        field->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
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
