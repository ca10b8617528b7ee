#include "window/AttachmentList.h"

#include "compose/SendStatus.h"
#include "mail/Attachment.h"
#include "mail/MessageParts.h"
#include "window/QtText.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

namespace sendolin {

namespace {

enum Column { kName, kSize, kFolder };

} // namespace

QString FileSizeText(int64_t bytes)
{
    return ToQString(SizeText(bytes));
}

AttachmentList::AttachmentList(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Größe"), QStringLiteral("Ordner")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);
    // The folder takes the room that is left, shortened in the middle; the
    // tooltip has the whole path.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(kName, QHeaderView::Interactive);
    header()->setSectionResizeMode(kSize, QHeaderView::ResizeToContents);
}

void AttachmentList::Show(const MessageParts& parts)
{
    clear();
    totalSize_ = 0;
    for (int i = 0; i < parts.Count(); ++i) {
        const auto* attachment = dynamic_cast<const Attachment*>(&parts[i]);
        auto* item = new QTreeWidgetItem(this);
        if (attachment == nullptr) {
            item->setText(kName, ToQString(parts[i].ContentType()));
            continue;
        }
        const QString path = ToQString(attachment->FileName());
        const QFileInfo file(path);
        item->setText(kName, file.fileName());
        item->setText(kFolder, QDir::toNativeSeparators(file.absolutePath()));
        item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        if (file.isFile()) {
            item->setText(kSize, FileSizeText(file.size()));
            totalSize_ += file.size();
        } else {
            item->setText(kSize, QStringLiteral("fehlt"));
        }
        for (int column = kName; column <= kFolder; ++column)
            item->setToolTip(column, path);
        item->setData(kName, Qt::UserRole, path);
    }
    resizeColumnToContents(kName);
    setColumnWidth(kName, qMin(columnWidth(kName), viewport()->width() / 2));
}

int AttachmentList::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.front());
}

QString AttachmentList::SelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->data(kName, Qt::UserRole).toString();
}

QString AttachmentList::Summary() const
{
    return ToQString(AttachmentSummary(topLevelItemCount(), totalSize_));
}

void AttachmentList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && SelectedIndex() >= 0) {
        emit RemoveRequested();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace sendolin
