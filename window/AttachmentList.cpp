#include "window/AttachmentList.h"

#include "mail/Attachment.h"
#include "mail/MessageParts.h"
#include "window/QtText.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>

namespace sendolin {

namespace {

enum Column { kName, kSize, kFolder };

} // namespace

QString FileSizeText(int64_t bytes)
{
    const QLocale german(QLocale::German);
    if (bytes < 1024)
        return QStringLiteral("%1 Bytes").arg(bytes);
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return german.toString(size, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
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
    const int count = topLevelItemCount();
    if (count == 0)
        return QStringLiteral("Kein Anhang");
    if (count == 1)
        return QStringLiteral("1 Anhang, %1").arg(FileSizeText(totalSize_));
    return QStringLiteral("%1 Anhänge, zusammen %2").arg(count).arg(FileSizeText(totalSize_));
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
