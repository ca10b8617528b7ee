// The edit of the message text, as plain text or, for an HTML message, as
// rich text. Files copied in a file manager and pasted here become
// attachments, not a line of their addresses; in rich text, images among
// them, and image data pasted from another program, become images in the
// text.
#pragma once

#include "html/MailHtml.h"

#include <QStringList>
#include <QTextEdit>

#include <vector>

class QImage;

namespace sendolin {

class BodyEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit BodyEdit(QWidget* parent = nullptr);

    void SetRichText(bool rich);
    bool IsRichText() const { return acceptRichText(); }
    // The text as it is given, without any formatting.
    void ShowPlainText(const QString& text);
    // The text without its formatting and its images.
    QString PlainText() const;

    // Where pasted image data is kept as files, for the message to carry.
    void SetImageFolder(const QString& folder) { imageFolder_ = folder; }
    // The image file at the cursor; false when the file is no image.
    bool InsertImageFile(const QString& path);
    // The image kept as a PNG file in the image folder, then at the cursor;
    // an Error when it cannot be kept.
    void InsertImage(const QImage& image);

    // The HTML of a message, its images referred to by cid: as the images
    // given say, shown with those images.
    void ShowMessageHtml(const QString& html, const std::vector<html::InlineImage>& images);

signals:
    void filesPasted(const QStringList& files);
    // Pasted image data that could not be kept.
    void failed(const QString& message);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QString imageFolder_;
};

} // namespace sendolin
