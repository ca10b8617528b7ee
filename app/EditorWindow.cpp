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

EditorWindow::EditorWindow(Startup startup, UserDialogs& dialogs)
    : dialogs_(dialogs), editor_(std::move(startup), dialogs)
{
    setObjectName(QStringLiteral("frmMessageEditor"));
    setWindowTitle(QStringLiteral("eSendolin"));

    createActions();
    createMenus();
    createToolBar();
    createCentralWidgets();
    createStatusBar();

    resize(761, 690);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    editor_.OnStatus = [this](const std::string& text) {
        statusPanel1->setText(ToQString(text));
        statusPanel1->repaint();
    };
    editor_.FormCreate();
    ShowFields();
    RefreshAttachmentList();
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::createActions()
{
    Senden1 = Named(new QAction(SendIcon(), QStringLiteral("&Senden"), this), "Senden1");
    Senden1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    sendenAction = Named(new QAction(SendIcon(), QStringLiteral("Senden"), this), "sendenAction");
    sendenAction->setToolTip(QStringLiteral("Email versenden"));
    for (QAction* send : {Senden1, sendenAction})
        connect(send, &QAction::triggered, this, [this] { sendenClick(); });

    Beenden1 = Named(new QAction(QStringLiteral("&Beenden"), this), "Beenden1");
    Beenden1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(Beenden1, &QAction::triggered, this, [this] { Beenden1Click(); });

    Optionen1 = Named(new QAction(OptionsIcon(), QStringLiteral("&Optionen"), this), "Optionen1");
    optionenAction = Named(new QAction(OptionsIcon(), QStringLiteral("Optionen"), this), "optionenAction");
    optionenAction->setToolTip(QStringLiteral("Mailoptionen ändern"));
    for (QAction* options : {Optionen1, optionenAction})
        connect(options, &QAction::triggered, this, [this] { RunGuarded(dialogs_, [this] { Optionen1Click(); }); });
}

void EditorWindow::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    datei->setObjectName(QStringLiteral("Datei1"));
    datei->addAction(Senden1);
    datei->addAction(Beenden1);
    QMenu* extras = menuBar()->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("Extras1"));
    extras->addAction(Optionen1);
}

void EditorWindow::createToolBar()
{
    QToolBar* toolBar = Named(addToolBar(QStringLiteral("Werkzeuge")), "ToolBar1");
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(24, 24));
    toolBar->addAction(sendenAction);
    toolBar->addSeparator();
    toolBar->addAction(optionenAction);
    Named(toolBar->widgetForAction(sendenAction), "senden")->setMinimumWidth(70);
    Named(toolBar->widgetForAction(optionenAction), "ToolButton3")->setMinimumWidth(70);
}

void EditorWindow::createCentralWidgets()
{
    // Sender, recipients and copies on the left, attachments on the right;
    // each label stands above its field.
    edtreal = Named(new QLineEdit, "edtreal");
    edtfrom = Named(new QLineEdit, "edtfrom");
    edtReply = Named(new QLineEdit, "edtReply");
    auto* sender = new QVBoxLayout;
    sender->addWidget(BuddyLabel(QStringLiteral("Angezeigter Name (realname)"), edtreal, "Label2"));
    sender->addWidget(edtreal);
    sender->addWidget(BuddyLabel(QStringLiteral("&Email-Adresse:"), edtfrom, "Label1"));
    sender->addWidget(edtfrom);
    sender->addWidget(Named(new QLabel(QStringLiteral("Antwort-Adresse (reply-To)")), "Label3"));
    sender->addWidget(edtReply);
    sender->addStretch();
    for (QLineEdit* field : {edtreal, edtfrom, edtReply})
        field->installEventFilter(this);

    edtTo = Named(new QLineEdit, "edtTo");
    edtSubject = Named(new QLineEdit, "edtSubject");
    cboPriority = Named(new QComboBox, "cboPriority");
    cboPriority->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                           QStringLiteral("Low"), QStringLiteral("Lowest")});
    chkReturnReciept = Named(new QCheckBox(QStringLiteral("Lesebestätigung")), "chkReturnReciept");
    chkReturnReciept->setLayoutDirection(Qt::RightToLeft);  // the caption left of the box
    auto* priority = new QHBoxLayout;
    priority->addWidget(BuddyLabel(QStringLiteral("&Priorität"), cboPriority, "lblPriority"));
    priority->addWidget(cboPriority);
    priority->addStretch();
    priority->addWidget(chkReturnReciept);
    auto* recipients = new QVBoxLayout;
    recipients->addWidget(BuddyLabel(QStringLiteral("Empfänger"), edtTo, "lblTo"));
    recipients->addWidget(edtTo);
    recipients->addWidget(BuddyLabel(QStringLiteral("&Betreff:"), edtSubject, "lblSubject"));
    recipients->addWidget(edtSubject);
    recipients->addLayout(priority);
    recipients->addStretch();

    edtCC = Named(new QLineEdit, "edtCC");
    edtBCC = Named(new QLineEdit, "edtBCC");
    auto* copies = new QVBoxLayout;
    copies->addWidget(BuddyLabel(QStringLiteral("&CC:"), edtCC, "lblCC"));
    copies->addWidget(edtCC);
    copies->addWidget(BuddyLabel(QStringLiteral("BCC:"), edtBCC, "lblBCC"));
    copies->addWidget(edtBCC);
    copies->addStretch();

    pnlTopleft = Named(new QTabWidget, "pnlTopleft");
    pnlTopleft->setFixedWidth(281);
    pnlTopleft->addTab(Page("TabSheet3", sender), QStringLiteral("Absender"));
    pnlTopleft->addTab(Page("TabSheet4", recipients), QStringLiteral("Empfänger"));
    pnlTopleft->addTab(Page("TabSheet5", copies), QStringLiteral("Kopien"));

    lvFiles = Named(new QTreeWidget, "lvFiles");
    lvFiles->setHeaderLabels({QStringLiteral("Dateiname")});
    lvFiles->setRootIsDecorated(false);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->header()->setStretchLastSection(true);
    // Hot tracking: an item becomes selected when the mouse pointer rests on it.
    lvFiles->setMouseTracking(true);
    connect(lvFiles, &QTreeWidget::itemEntered, lvFiles, [this](QTreeWidgetItem* item) {
        lvFiles->setCurrentItem(item);
    });

    btnAttachment = Named(new QPushButton(QStringLiteral("Datei anhängen")), "btnAttachment");
    btnAttachment->setToolTip(QStringLiteral("Send a file as an attachment"));
    Button1 = Named(new QPushButton(QStringLiteral("Anhang löschen")), "Button1");
    connect(btnAttachment, &QPushButton::clicked, this, [this] { RunGuarded(dialogs_, [this] { btnAttachmentClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded(dialogs_, [this] { Button1Click(); }); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAttachment);
    buttons->addWidget(Button1);
    buttons->addStretch();
    auto* attachments = new QHBoxLayout;
    attachments->addWidget(lvFiles, 1);
    attachments->addLayout(buttons);

    auto* pnltopright = Named(new QTabWidget, "pnltopright");
    pnltopright->addTab(Page("TabSheet1", attachments), QStringLiteral("Anhang"));

    auto* pnlTop = Named(new QWidget, "pnlTop");
    pnlTop->setMinimumHeight(190);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(pnlTopleft);
    top->addWidget(pnltopright, 1);

    // The body, on a page with its tab on the left.
    Memo = Named(new QPlainTextEdit, "Memo");
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* mail = new QVBoxLayout;
    mail->setContentsMargins(0, 0, 0, 0);
    mail->addWidget(Memo);
    auto* control = Named(new QTabWidget, "Control");
    control->setTabPosition(QTabWidget::West);
    control->addTab(Page("TabSheet6", mail), QStringLiteral("Mail"));

    auto* splitter = Named(new QSplitter(Qt::Vertical), "Splitter1");
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(pnlTop);
    splitter->addWidget(control);
    splitter->setStretchFactor(1, 1);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(splitter);
    setCentralWidget(central);
}

void EditorWindow::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusPanel0 = Named(new QLabel(QStringLiteral("Sendolin 1.0")), "StatusPanel0");
    statusPanel0->setFixedWidth(120);
    statusPanel1 = Named(new QLabel, "StatusPanel1");
    statusBar()->addWidget(statusPanel0);
    statusBar()->addWidget(statusPanel1, 1);
}

void EditorWindow::ShowFields()
{
    const MessageDraft& fields = editor_.Fields();
    edtreal->setText(ToQString(fields.edtreal));
    edtfrom->setText(ToQString(fields.edtfrom));
    edtReply->setText(ToQString(fields.edtReply));
    edtTo->setText(ToQString(fields.edtTo));
    edtSubject->setText(ToQString(fields.edtSubject));
    cboPriority->setCurrentIndex(fields.cboPriority);
    chkReturnReciept->setChecked(fields.chkReturnReciept);
    edtCC->setText(ToQString(fields.edtCC));
    edtBCC->setText(ToQString(fields.edtBCC));
    Memo->setPlainText(ToQString(fields.Memo));
}

void EditorWindow::TakeFields()
{
    MessageDraft& fields = editor_.Fields();
    fields.edtreal = FromQString(edtreal->text());
    fields.edtfrom = FromQString(edtfrom->text());
    fields.edtReply = FromQString(edtReply->text());
    fields.edtTo = FromQString(edtTo->text());
    fields.edtSubject = FromQString(edtSubject->text());
    fields.cboPriority = cboPriority->currentIndex();
    fields.chkReturnReciept = chkReturnReciept->isChecked();
    fields.edtCC = FromQString(edtCC->text());
    fields.edtBCC = FromQString(edtBCC->text());
    fields.Memo = FromQString(Memo->toPlainText());
}

void EditorWindow::sendenClick()
{
    TakeFields();
    RunGuarded(dialogs_, [this] { editor_.sendenClick(); });
    if (editor_.LastSendOutcome() == SendOutcome::Declined) {
        pnlTopleft->setCurrentIndex(1);  // "Empfänger"
        edtSubject->setFocus();
    }
}

void EditorWindow::RefreshAttachmentList()
{
    lvFiles->clear();
    const MessageParts& parts = editor_.IdMsgSend().Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        const MessagePart& part = parts[i];
        const auto* attachment = dynamic_cast<const Attachment*>(&part);
        auto* item = new QTreeWidgetItem(lvFiles);
        item->setText(0, ToQString(attachment ? attachment->FileName() : part.ContentType()));
        item->setText(1, ToQString(part.ContentType()));
    }
}

void EditorWindow::btnAttachmentClick()
{
    const auto file = dialogs_.ChooseAttachment();
    if (!file)
        return;
    editor_.IdMsgSend().Parts().AddAttachment(*file);
    RefreshAttachmentList();
}

void EditorWindow::Button1Click()
{
    QTreeWidgetItem* selected = lvFiles->currentItem();
    if (selected == nullptr || !selected->isSelected())
        return;
    const QString question = QStringLiteral("Wollen Sie die Datei \"%1\" wirklich löschen?").arg(selected->text(0));
    if (!dialogs_.Confirm(FromQString(question)))
        return;
    editor_.IdMsgSend().Parts().Delete(lvFiles->indexOfTopLevelItem(selected));
    RefreshAttachmentList();
}

void EditorWindow::Optionen1Click()
{
    auto* setup = new SettingsDialog(this, dialogs_, editor_.ProgramFolder() + "/Mail.ini");
    setup->exec();
}

void EditorWindow::Beenden1Click()
{
    close();
}

void EditorWindow::edtfromExit()
{
    editor_.Fields().edtfrom = FromQString(edtfrom->text());
    editor_.edtfromExit();
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The focus leaving a sender field, not the window losing the focus to
    // a menu or a message box: those leave the field's edit unconfirmed.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            edtfromExit();
    }
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && editor_.SendImmediately())
        QTimer::singleShot(0, this, [this] { FormShow(); });
}

void EditorWindow::FormShow()
{
    TakeFields();
    RunGuarded(dialogs_, [this] { editor_.SendOnStart(); });
    // After a failure the window stays open, so the user can try again.
    if (editor_.LastSendOutcome() != SendOutcome::Failed)
        close();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    TakeFields();
    editor_.FormClose();
    event->accept();
}

} // namespace sendolin
