#include "app/EditorWindow.h"

#include "app/Icons.h"
#include "app/QtText.h"
#include "app/SettingsDialog.h"
#include "app/UserDialogs.h"
#include "app/WidgetNames.h"
#include "mail/Attachment.h"
#include "mail/Message.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sendolin {

namespace {

QWidget* Page(const char* name, QLayout* layout)
{
    auto* page = Named(new QWidget, name);
    page->setLayout(layout);
    return page;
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

    resize(761, 690);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    composer_.OnStatus = [this](const std::string& text) {
        statusLabel_->setText(ToQString(text));
        statusLabel_->repaint();
    };
    composer_.Start();
    ShowDraft();
    RefreshAttachmentList();
}

EditorWindow::~EditorWindow() = default;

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
    sender->addWidget(BuddyLabel(QStringLiteral("Angezeigter Name (realname)"), displayNameEdit_, "displayNameLabel"));
    sender->addWidget(displayNameEdit_);
    sender->addWidget(BuddyLabel(QStringLiteral("&Email-Adresse:"), fromEdit_, "fromLabel"));
    sender->addWidget(fromEdit_);
    sender->addWidget(Named(new QLabel(QStringLiteral("Antwort-Adresse (reply-To)")), "replyToLabel"));
    sender->addWidget(replyToEdit_);
    sender->addStretch();
    for (QLineEdit* field : {displayNameEdit_, fromEdit_, replyToEdit_})
        field->installEventFilter(this);

    toEdit_ = Named(new QLineEdit, "toEdit");
    subjectEdit_ = Named(new QLineEdit, "subjectEdit");
    priorityCombo_ = Named(new QComboBox, "priorityCombo");
    priorityCombo_->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                           QStringLiteral("Low"), QStringLiteral("Lowest")});
    readReceiptCheck_ = Named(new QCheckBox(QStringLiteral("Lesebestätigung")), "readReceiptCheck");
    readReceiptCheck_->setLayoutDirection(Qt::RightToLeft);  // the caption left of the box
    auto* priority = new QHBoxLayout;
    priority->addWidget(BuddyLabel(QStringLiteral("&Priorität"), priorityCombo_, "priorityLabel"));
    priority->addWidget(priorityCombo_);
    priority->addStretch();
    priority->addWidget(readReceiptCheck_);
    auto* recipients = new QVBoxLayout;
    recipients->addWidget(BuddyLabel(QStringLiteral("Empfänger"), toEdit_, "toLabel"));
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
    copies->addWidget(BuddyLabel(QStringLiteral("BCC:"), bccEdit_, "bccLabel"));
    copies->addWidget(bccEdit_);
    copies->addStretch();

    addressTabs_ = Named(new QTabWidget, "addressTabs");
    addressTabs_->setFixedWidth(281);
    addressTabs_->addTab(Page("senderPage", sender), QStringLiteral("Absender"));
    addressTabs_->addTab(Page("recipientsPage", recipients), QStringLiteral("Empfänger"));
    addressTabs_->addTab(Page("copiesPage", copies), QStringLiteral("Kopien"));

    attachmentList_ = Named(new QTreeWidget, "attachmentList");
    attachmentList_->setHeaderLabels({QStringLiteral("Dateiname")});
    attachmentList_->setRootIsDecorated(false);
    attachmentList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    attachmentList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attachmentList_->header()->setStretchLastSection(true);
    // Hot tracking: an item becomes selected when the mouse pointer rests on it.
    attachmentList_->setMouseTracking(true);
    connect(attachmentList_, &QTreeWidget::itemEntered, attachmentList_, [this](QTreeWidgetItem* item) {
        attachmentList_->setCurrentItem(item);
    });

    addAttachmentButton_ = Named(new QPushButton(QStringLiteral("Datei anhängen")), "addAttachmentButton");
    addAttachmentButton_->setToolTip(QStringLiteral("Send a file as an attachment"));
    removeAttachmentButton_ = Named(new QPushButton(QStringLiteral("Anhang löschen")), "removeAttachmentButton");
    connect(addAttachmentButton_, &QPushButton::clicked, this,
            [this] { RunGuarded(dialogs_, [this] { AddAttachment(); }); });
    connect(removeAttachmentButton_, &QPushButton::clicked, this,
            [this] { RunGuarded(dialogs_, [this] { RemoveSelectedAttachment(); }); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addAttachmentButton_);
    buttons->addWidget(removeAttachmentButton_);
    buttons->addStretch();
    auto* attachments = new QHBoxLayout;
    attachments->addWidget(attachmentList_, 1);
    attachments->addLayout(buttons);

    auto* attachmentTabs = Named(new QTabWidget, "attachmentTabs");
    attachmentTabs->addTab(Page("attachmentPage", attachments), QStringLiteral("Anhang"));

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
    auto* mail = new QVBoxLayout;
    mail->setContentsMargins(0, 0, 0, 0);
    mail->addWidget(bodyEdit_);
    auto* bodyTabs = Named(new QTabWidget, "bodyTabs");
    bodyTabs->setTabPosition(QTabWidget::West);
    bodyTabs->addTab(Page("bodyPage", mail), QStringLiteral("Mail"));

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
}

void EditorWindow::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    versionLabel_ = Named(new QLabel(QStringLiteral("Sendolin 1.0")), "versionLabel");
    versionLabel_->setFixedWidth(120);
    statusLabel_ = Named(new QLabel, "statusLabel");
    statusBar()->addWidget(versionLabel_);
    statusBar()->addWidget(statusLabel_, 1);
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
    TakeDraft();
    RunGuarded(dialogs_, [this] { composer_.Send(); });
    if (composer_.LastSendOutcome() == SendOutcome::Declined) {
        addressTabs_->setCurrentIndex(1);  // "Empfänger"
        subjectEdit_->setFocus();
    }
}

void EditorWindow::RefreshAttachmentList()
{
    attachmentList_->clear();
    const MessageParts& parts = composer_.Mail().Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        const MessagePart& part = parts[i];
        const auto* attachment = dynamic_cast<const Attachment*>(&part);
        auto* item = new QTreeWidgetItem(attachmentList_);
        item->setText(0, ToQString(attachment ? attachment->FileName() : part.ContentType()));
        item->setText(1, ToQString(part.ContentType()));
    }
}

void EditorWindow::AddAttachment()
{
    const auto file = dialogs_.ChooseAttachment();
    if (!file)
        return;
    composer_.Mail().Parts().AddAttachment(*file);
    RefreshAttachmentList();
}

void EditorWindow::RemoveSelectedAttachment()
{
    QTreeWidgetItem* selected = attachmentList_->currentItem();
    if (selected == nullptr || !selected->isSelected())
        return;
    const QString question = QStringLiteral("Wollen Sie die Datei \"%1\" wirklich löschen?").arg(selected->text(0));
    if (!dialogs_.Confirm(FromQString(question)))
        return;
    composer_.Mail().Parts().Delete(attachmentList_->indexOfTopLevelItem(selected));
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

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The focus leaving a sender field, not the window losing the focus to
    // a menu or a message box: those leave the field's edit unconfirmed.
    if (event->type() == QEvent::FocusOut) {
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
    RunGuarded(dialogs_, [this] { composer_.SendOnStart(); });
    // After a failure the window stays open, so the user can try again.
    if (composer_.LastSendOutcome() != SendOutcome::Failed)
        close();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    TakeDraft();
    composer_.SaveSenderData();
    event->accept();
}

} // namespace sendolin
