#include "window/RichTextHtml.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace sendolin {

namespace {

// Text and line breaks: Shift+Enter puts a line separator in a paragraph.
QString TextHtml(const QString& text)
{
    QStringList lines = text.split(QChar::LineSeparator);
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// The inline CSS of what the document's default does not give: the size
// and the colour.
// A link's colour is the reader's.
QString StyleOf(const QTextCharFormat& format, const QTextDocument& document)
{
    QStringList style;
    const qreal size = format.fontPointSize();
    if (size > 0 && size != document.defaultFont().pointSizeF())
        style << QStringLiteral("font-size:%1pt").arg(size);
    if (format.foreground().style() != Qt::NoBrush && !format.isAnchor())
        style << QStringLiteral("color:%1").arg(format.foreground().color().name());
    return style.join(QLatin1Char(';'));
}

QString FragmentHtml(const QTextFragment& fragment, const QTextDocument& document)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        // One object character per image.
        const QTextImageFormat image = format.toImageFormat();
        QString size;
        if (image.width() > 0 && image.height() > 0)
            size = QStringLiteral(" width=\"%1\" height=\"%2\"").arg(qRound(image.width())).arg(qRound(image.height()));
        QString images;
        for (qsizetype i = 0; i < fragment.text().size(); ++i)
            images += QStringLiteral("<img src=\"%1\"%2 alt=\"\">").arg(image.name().toHtmlEscaped(), size);
        return images;
    }
    QString html = TextHtml(fragment.text());
    // A link is underlined by its own kind; only other text is by choice.
    if (format.fontUnderline() && !format.isAnchor())
        html = QStringLiteral("<u>") + html + QStringLiteral("</u>");
    if (format.fontItalic())
        html = QStringLiteral("<i>") + html + QStringLiteral("</i>");
    if (format.fontWeight() > QFont::Normal)
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    const QString style = StyleOf(format, document);
    if (!style.isEmpty())
        html = QStringLiteral("<span style=\"%1\">").arg(style) + html + QStringLiteral("</span>");
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        html =
            QStringLiteral("<a href=\"%1\">").arg(format.anchorHref().toHtmlEscaped()) + html + QStringLiteral("</a>");
    return html;
}

QString BlockContent(const QTextBlock& block, const QTextDocument& document)
{
    QString html;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        html += FragmentHtml(fragment.fragment(), document);
    // Blanks at the end of a paragraph show nowhere; read back, the
    // editor would keep one after an image.
    while (html.endsWith(QLatin1Char(' ')))
        html.chop(1);
    // An empty paragraph still takes a line.
    return html.isEmpty() ? QStringLiteral("<br>") : html;
}

bool IsNumbered(const QTextList& list)
{
    switch (list.format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: return true;
    default: return false;
    }
}

} // namespace

QString RichTextHtml(const QTextDocument& document)
{
    QString body;
    const QTextList* openList = nullptr;
    const auto closeList = [&] {
        if (openList != nullptr)
            body += IsNumbered(*openList) ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
        openList = nullptr;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        if (list != openList) {
            closeList();
            if (list != nullptr)
                body += IsNumbered(*list) ? QStringLiteral("<ol>\n") : QStringLiteral("<ul>\n");
            openList = list;
        }
        if (list != nullptr)
            body += QStringLiteral("<li>") + BlockContent(block, document) + QStringLiteral("</li>\n");
        else
            body += QStringLiteral("<div>") + BlockContent(block, document) + QStringLiteral("</div>\n");
    }
    closeList();
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n") + body +
           QStringLiteral("</body>\n</html>\n");
}

} // namespace sendolin
