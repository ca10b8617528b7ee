// The editor window's list of attachments: one row per message part with the
// file's name, its size and its folder, the full path as the row's tooltip.
// A row is selected by a click or the keys, never by the mouse pointer
// passing over it, so the row a question names is the row the user chose.
#pragma once

#include <QTreeWidget>

#include <cstdint>

namespace sendolin {

class MessageParts;

class AttachmentList : public QTreeWidget {
    Q_OBJECT

public:
    explicit AttachmentList(QWidget* parent = nullptr);

    // Rebuilds the rows from the parts, in their order.
    void Show(const MessageParts& parts);

    // The index of the selected row, -1 when none is selected.
    int SelectedIndex() const;
    // The selected row's full path.
    QString SelectedPath() const;

    // "Kein Anhang", or the count and the size of the files together.
    QString Summary() const;

signals:
    // The Entf key on a selected row.
    void RemoveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int64_t totalSize_ = 0;
};

// A size as the window shows it: "512 Bytes", "1,5 KB", "12,3 MB".
QString FileSizeText(int64_t bytes);

} // namespace sendolin
