#include "window/AttachmentPanel.h"

#include "compose/Composer.h"
#include "compose/SendStatus.h"
#include "compose/UserDialogs.h"
#include "mail/Message.h"
#include "window/AttachmentList.h"
#include "window/QtText.h"
#include "window/WidgetNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sendolin {

AttachmentPanel::AttachmentPanel(Composer& composer, UserDialogs& dialogs, QWidget* parent)
    : QTabWidget(parent),
      composer_(composer),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("attachmentTabs"));
    list_ = Named(new AttachmentList, "attachmentList");
    connect(list_, &AttachmentList::RemoveRequested, this,
            [this] { RunGuarded(dialogs_, [this] { RemoveSelected(); }); });
    total_ = Named(new QLabel, "attachmentTotal");

    addButton_ = Named(new QPushButton(QStringLiteral("Datei an&hängen")), "addAttachmentButton");
    addButton_->setToolTip(QStringLiteral("Eine Datei als Anhang mitsenden"));
    removeButton_ = Named(new QPushButton(QStringLiteral("Anhang entfe&rnen")), "removeAttachmentButton");
    removeButton_->setToolTip(
        QStringLiteral("Den gewählten Anhang aus der Nachricht nehmen; die Datei bleibt erhalten"));
    connect(addButton_, &QPushButton::clicked, this, [this] { RunGuarded(dialogs_, [this] { AddChosen(); }); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { RunGuarded(dialogs_, [this] { RemoveSelected(); }); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch();
    auto* listAndTotal = new QVBoxLayout;
    listAndTotal->addWidget(list_, 1);
    listAndTotal->addWidget(total_);
    auto* attachments = new QHBoxLayout;
    attachments->addLayout(listAndTotal, 1);
    attachments->addLayout(buttons);

    auto* page = Named(new QWidget, "attachmentPage");
    page->setLayout(attachments);
    addTab(page, QStringLiteral("Anhan&g"));
}

std::vector<QWidget*> AttachmentPanel::Fields() const
{
    return {list_, addButton_, removeButton_};
}

void AttachmentPanel::Refresh()
{
    list_->Show(composer_.Mail().Parts());
    total_->setText(list_->Summary());
}

void AttachmentPanel::AddChosen()
{
    QStringList files;
    for (const std::string& file : dialogs_.ChooseAttachments())
        files << ToQString(file);
    AttachFiles(files);
}

// A file already attached stays attached once; the window says which.
void AttachmentPanel::AttachFiles(const QStringList& files)
{
    if (sending_ || files.isEmpty())
        return;
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(FromQString(file));
    const std::vector<std::string> refused = composer_.AttachFiles(paths);
    Refresh();
    if (!refused.empty())
        dialogs_.ShowWarning(AlreadyAttachedWarning(refused));
}

void AttachmentPanel::RemoveSelected()
{
    const int index = list_->SelectedIndex();
    if (index < 0)
        return;
    const QString question = QStringLiteral("Wollen Sie den Anhang \"%1\" aus der Nachricht entfernen? "
                                            "Die Datei selbst bleibt erhalten.")
                                 .arg(list_->SelectedPath());
    if (!dialogs_.Confirm(FromQString(question)))
        return;
    composer_.Mail().Parts().Delete(index);
    Refresh();
}

void AttachmentPanel::SetSending(bool sending)
{
    sending_ = sending;
    addButton_->setEnabled(!sending);
    removeButton_->setEnabled(!sending);
}

} // namespace sendolin
