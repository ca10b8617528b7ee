#include "window/BodyEdit.h"

#include "window/LocalFiles.h"

namespace sendolin {

bool BodyEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return !LocalFiles(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void BodyEdit::insertFromMimeData(const QMimeData* source)
{
    const QStringList files = LocalFiles(source);
    if (files.isEmpty())
        QPlainTextEdit::insertFromMimeData(source);
    else
        emit filesPasted(files);
}

} // namespace sendolin
