#include "window/BodyEdit.h"

#include "platform/Error.h"
#include "window/LocalFiles.h"
#include "window/QtText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <map>
#include <utility>

namespace sendolin {

namespace {

// Wider images are shown, and sent, at this width.
constexpr int kLargestImageWidth = 480;

QString ImageName(const QString& path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

BodyEdit::BodyEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
}

void BodyEdit::SetRichText(bool rich)
{
    if (rich == IsRichText())
        return;
    if (!rich)
        ShowPlainText(PlainText());
    setAcceptRichText(rich);
}

// Nothing of the formatting before carries over.
void BodyEdit::ShowPlainText(const QString& text)
{
    document()->clear();
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(text);
}

QString BodyEdit::PlainText() const
{
    return toPlainText().remove(QChar::ObjectReplacementCharacter);
}

bool BodyEdit::InsertImageFile(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return false;
    QTextImageFormat image;
    image.setName(ImageName(path));
    if (size.width() > kLargestImageWidth) {
        image.setWidth(kLargestImageWidth);
        image.setHeight(static_cast<qreal>(size.height()) * kLargestImageWidth / size.width());
    }
    textCursor().insertImage(image);
    return true;
}

// Named after its content, the same image pasted twice is one file.
void BodyEdit::InsertImage(const QImage& image)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString name =
        QStringLiteral("Bild-%1.png")
            .arg(QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(16)));
    const QString path = QDir(imageFolder_).filePath(name);
    QFile file(path);
    if (!QDir().mkpath(imageFolder_) || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        throw Error("Das eingefügte Bild kann nicht in " + FromQString(path) + " gespeichert werden");
    file.close();
    InsertImageFile(path);
}

void BodyEdit::ShowMessageHtml(const QString& html, const std::vector<html::InlineImage>& images)
{
    std::map<QString, QString> files;
    for (const html::InlineImage& image : images)
        files[QStringLiteral("cid:") + ToQString(image.contentId)] = ImageName(ToQString(image.fileName));
    setHtml(html);
    // The images' names changed after the walk, which they would disturb.
    std::vector<std::pair<std::pair<int, int>, QTextImageFormat>> named;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextImageFormat image = fragment.fragment().charFormat().toImageFormat();
            const auto file = files.find(image.name());
            if (image.isValid() && file != files.end()) {
                image.setName(file->second);
                named.push_back({{fragment.fragment().position(), fragment.fragment().length()}, image});
            }
        }
    for (const auto& [range, image] : named) {
        QTextCursor cursor(document());
        cursor.setPosition(range.first);
        cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
        cursor.setCharFormat(image);
    }
    document()->setModified(false);
}

bool BodyEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return !LocalFiles(source).isEmpty() || (IsRichText() && source->hasImage()) ||
           QTextEdit::canInsertFromMimeData(source);
}

void BodyEdit::insertFromMimeData(const QMimeData* source)
{
    const QStringList files = LocalFiles(source);
    if (files.isEmpty()) {
        if (IsRichText() && source->hasImage()) {
            try {
                InsertImage(qvariant_cast<QImage>(source->imageData()));
            } catch (const std::exception& failure) {
                emit failed(QString::fromUtf8(failure.what()));
            }
        } else {
            QTextEdit::insertFromMimeData(source);
        }
        return;
    }
    QStringList attachments;
    for (const QString& file : files)
        if (!IsRichText() || !InsertImageFile(file))
            attachments << file;
    if (!attachments.isEmpty())
        emit filesPasted(attachments);
}

} // namespace sendolin
