/*
 * Formats the rich text of a BodyEdit and shows the format at its cursor. Control runs two ways: a
 * click builds a character format that holds just the changed property and hands it to Merge,
 * while the edit's cursor and format signals call ShowFormat, which sets the buttons and the size
 * box. The two do not feed each other, because the commands hang on signals that only the user's
 * actions raise. Links, lists and the clearing of formats work on the text cursor directly, and
 * the dialogs for colour, link and image change nothing when cancelled.
 */
#include "window/FormatBar.h"

#include "compose/UserDialogs.h"
#include "window/BodyEdit.h"
#include "window/QtText.h"
#include "window/WidgetNames.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QTextCursor>
#include <QTextList>

namespace sendolin {

namespace {

// Point sizes on offer. Text of another size can still occur in the body; ShowFormat then leaves
// the box without a selection.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36};

} // namespace

FormatBar::FormatBar(BodyEdit* edit, UserDialogs& dialogs, QWidget* parent)
    : QToolBar(QStringLiteral("Format"), parent),
      edit_(edit),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("formatBar"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);

    bold_ = AddAction("boldAction", QStringLiteral("F"), QStringLiteral("Fett (Strg+B)"));
    bold_->setShortcut(QKeySequence::Bold);
    italic_ = AddAction("italicAction", QStringLiteral("K"), QStringLiteral("Kursiv (Strg+I)"));
    italic_->setShortcut(QKeySequence::Italic);
    underline_ = AddAction("underlineAction", QStringLiteral("U"), QStringLiteral("Unterstrichen (Strg+U)"));
    underline_->setShortcut(QKeySequence::Underline);
    // Each letter is drawn in the style it switches on, which matters because the bar shows text
    // only.
    for (QAction* action : {bold_, italic_, underline_}) {
        action->setCheckable(true);
        QFont font = action->font();
        font.setBold(action == bold_);
        font.setItalic(action == italic_);
        font.setUnderline(action == underline_);
        action->setFont(font);
    }
    // The signal is triggered, not toggled: setChecked in ShowFormat emits toggled, and a mere
    // cursor move would then reformat the text.
    connect(bold_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        Merge(format);
    });
    connect(italic_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        Merge(format);
    });
    connect(underline_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        Merge(format);
    });

    fontSize_ = Named(new QComboBox, "fontSizeCombo");
    fontSize_->setToolTip(QStringLiteral("Schriftgröße"));
    for (int size : kSizes)
        fontSize_->addItem(QString::number(size), size);
    addWidget(fontSize_);
    // As with the buttons, activated fires for the user's choice only, not for the setCurrentIndex
    // in ShowFormat.
    connect(fontSize_, &QComboBox::activated, this,
            [this](int index) { SetFontSize(fontSize_->itemData(index).toInt()); });

    connect(AddAction("colorAction", QStringLiteral("Farbe"), QStringLiteral("Schriftfarbe")), &QAction::triggered,
            this, &FormatBar::AskColor);
    addSeparator();
    bulletList_ = AddAction("bulletListAction", QStringLiteral("• Liste"), QStringLiteral("Aufzählung"));
    numberedList_ = AddAction("numberedListAction", QStringLiteral("1. Liste"), QStringLiteral("Nummerierte Liste"));
    // No action group keeps the two apart; ShowFormat checks at most one, from the style of the
    // list at the cursor.
    for (QAction* list : {bulletList_, numberedList_})
        list->setCheckable(true);
    connect(bulletList_, &QAction::triggered, this, [this] { ToggleList(false); });
    connect(numberedList_, &QAction::triggered, this, [this] { ToggleList(true); });
    addSeparator();
    connect(AddAction("linkAction", QStringLiteral("Link"), QStringLiteral("Link einfügen")), &QAction::triggered, this,
            &FormatBar::AskLink);
    connect(AddAction("imageAction", QStringLiteral("Bild"), QStringLiteral("Bild einfügen")), &QAction::triggered,
            this, &FormatBar::AskImage);
    addSeparator();
    connect(AddAction("clearFormatAction", QStringLiteral("Normal"), QStringLiteral("Formatierung entfernen")),
            &QAction::triggered, this, &FormatBar::ClearFormatting);

    connect(edit_, &QTextEdit::currentCharFormatChanged, this, &FormatBar::ShowFormat);
    // The format signal alone is not enough: moving from a list item to a plain paragraph can
    // leave the character format equal, yet the list buttons must change.
    connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { ShowFormat(edit_->currentCharFormat()); });
    // Has to come last, since ShowFormat uses the buttons and the size box created above.
    ShowFormat(edit_->currentCharFormat());
}

// The tool bar creates the action and owns it, so callers may drop the pointer, as those for
// colour, link and image do.
QAction* FormatBar::AddAction(const char* name, const QString& text, const QString& toolTip)
{
    QAction* action = Named(addAction(text), name);
    action->setToolTip(toolTip);
    return action;
}

// With no selection, the word at the cursor, as word processors do.
void FormatBar::Merge(const QTextCharFormat& format)
{
    QTextCursor cursor = edit_->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    // Merging touches only the properties set in the format: making a partly italic selection bold
    // leaves the italics as they are.
    cursor.mergeCharFormat(format);
    // The cursor above is a copy, so the edit is told as well; otherwise text typed next, say
    // where there is no word, would not take the format.
    edit_->mergeCurrentCharFormat(format);
    // A choice in the size box takes the focus from the text; this gives it back so that typing
    // can go on.
    edit_->setFocus();
}

void FormatBar::SetColor(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(color);
    Merge(format);
}

void FormatBar::SetFontSize(qreal points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    Merge(format);
}

// The selection becomes the link's text; without one, the address does.
void FormatBar::SetLink(const QString& url)
{
    QTextCursor cursor = edit_->textCursor();
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(url);
    format.setFontUnderline(true);
    format.setForeground(palette().link());
    if (cursor.hasSelection()) {
        // A merge keeps what the selected text already has, such as bold or its size.
        cursor.mergeCharFormat(format);
    } else {
        cursor.insertText(url, format);
        // What is typed after the link is not part of it.
        edit_->setCurrentCharFormat(QTextCharFormat());
    }
}

// The paragraphs of the selection become a list, or cease to be one.
void FormatBar::ToggleList(bool numbered)
{
    QTextCursor cursor = edit_->textCursor();
    const QTextListFormat::Style style = numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    // The list at the cursor's position decides for the whole selection.
    QTextList* list = cursor.currentList();
    // Groups the changes to all paragraphs into a single undo step.
    cursor.beginEditBlock();
    if (list != nullptr && list->format().style() == style) {
        QTextBlockFormat block = cursor.blockFormat();
        block.setIndent(0);
        for (QTextBlock each = edit_->document()->findBlock(cursor.selectionStart());
             each.isValid() && each.position() <= cursor.selectionEnd(); each = each.next())
            list->remove(each);
        cursor.setBlockFormat(block);
    } else {
        // Reached outside a list and also in one of the other style, so the numbered button turns
        // bullets into numbers.
        cursor.createList(style);
    }
    cursor.endEditBlock();
    // A list change need not move the cursor or alter the character format, so the buttons are
    // refreshed here by hand.
    ShowFormat(edit_->currentCharFormat());
}

// Plain text in the document's font; lists stay lists.
void FormatBar::ClearFormatting()
{
    QTextCursor cursor = edit_->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    // Replaces the whole character format where Merge would add to it, so a link's address goes
    // too. List membership belongs to the paragraph format and is untouched.
    cursor.setCharFormat(QTextCharFormat());
    edit_->setCurrentCharFormat(QTextCharFormat());
    edit_->setFocus();
}

void FormatBar::ShowFormat(const QTextCharFormat& format)
{
    // Any weight above normal counts as bold, so demi-bold text checks the button too.
    bold_->setChecked(format.fontWeight() > QFont::Normal);
    italic_->setChecked(format.fontItalic());
    // SetLink underlines every link; that underline is not shown as one the user chose.
    underline_->setChecked(format.fontUnderline() && !format.isAnchor());
    // Text without a size of its own reports 0 and is drawn in the document's default size, so
    // that is shown.
    const qreal size =
        format.fontPointSize() > 0 ? format.fontPointSize() : edit_->document()->defaultFont().pointSizeF();
    // Sizes are matched as whole points: 10.5 rounds to 11 and selects index 3, while 13 is not in
    // kSizes, gives -1 and empties the box.
    const int index = fontSize_->findData(qRound(size));
    fontSize_->setCurrentIndex(index);
    const QTextList* list = edit_->textCursor().currentList();
    bulletList_->setChecked(list != nullptr && list->format().style() == QTextListFormat::ListDisc);
    numberedList_->setChecked(list != nullptr && list->format().style() == QTextListFormat::ListDecimal);
}

void FormatBar::AskColor()
{
    const QColor color = QColorDialog::getColor(edit_->textColor(), window(), QStringLiteral("Schriftfarbe"));
    // A cancelled dialog returns an invalid colour.
    if (color.isValid())
        SetColor(color);
}

void FormatBar::AskLink()
{
    bool ok = false;
    const QString url = QInputDialog::getText(window(), QStringLiteral("Link einfügen"),
                                              QStringLiteral("Adresse des Links (https://…):"), QLineEdit::Normal,
                                              QStringLiteral("https://"), &ok)
                            .trimmed();
    // The prefix the dialog starts with, left as it was, counts as no address.
    if (ok && !url.isEmpty() && url != QStringLiteral("https://"))
        SetLink(url);
}

void FormatBar::AskImage()
{
    const QString file =
        QFileDialog::getOpenFileName(window(), QStringLiteral("Bild einfügen"), QString(),
                                     QStringLiteral(
                                         "Bilder (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;alle Dateien (*)"));
    // The filter also offers all files, so one that is no image can be picked; the edit then
    // returns false and the user is told. A cancelled dialog gives an empty name and no warning.
    if (!file.isEmpty() && !edit_->InsertImageFile(file))
        dialogs_.ShowWarning("Die Datei „" + FromQString(file) + "“ ist kein Bild, das sich einfügen lässt.");
}

} // namespace sendolin
