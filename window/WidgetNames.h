// Widgets carry the names the window and the dialog give them, so that
// tests and tools find them by objectName.
#pragma once

#include <QLabel>
#include <QString>

namespace sendolin {

template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label whose mnemonic moves the focus to buddy.
inline QLabel* BuddyLabel(const QString& caption, QWidget* buddy, const char* name)
{
    auto* label = Named(new QLabel(caption), name);
    label->setBuddy(buddy);
    return label;
}

} // namespace sendolin
