// The edit of the message text. Files copied in a file manager and pasted
// here become attachments, not a line of their addresses.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace sendolin {

class BodyEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void filesPasted(const QStringList& files);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace sendolin
