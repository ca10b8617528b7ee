// The formatting bar over the text of an HTML message: bold, italic,
// underline, font size, colour, bulleted and numbered lists, a link, an
// image and the removal of all formatting, each for the selection or the
// word being typed. The buttons follow the text at the cursor.
#pragma once

#include <QToolBar>

class QAction;
class QColor;
class QComboBox;
class QTextCharFormat;
class QTextListFormat;

namespace sendolin {

class BodyEdit;
class UserDialogs;

class FormatBar : public QToolBar {
    Q_OBJECT

public:
    FormatBar(BodyEdit* edit, UserDialogs& dialogs, QWidget* parent = nullptr);

    // What the bar's buttons do, after their dialogs: for the selection, or
    // for what is typed next.
    void SetColor(const QColor& color);
    void SetFontSize(qreal points);
    void SetLink(const QString& url);
    void ToggleList(bool numbered);
    void ClearFormatting();

private:
    QAction* AddAction(const char* name, const QString& text, const QString& toolTip);
    void Merge(const QTextCharFormat& format);
    void ShowFormat(const QTextCharFormat& format);
    void AskColor();
    void AskLink();
    void AskImage();

    BodyEdit* edit_;
    UserDialogs& dialogs_;
    QAction* bold_;
    QAction* italic_;
    QAction* underline_;
    QComboBox* fontSize_;
    QAction* bulletList_;
    QAction* numberedList_;
};

} // namespace sendolin
