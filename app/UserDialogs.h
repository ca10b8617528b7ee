// The questions and error boxes the program puts to its user. The editor
// asks through this interface, so that a run without a display answers on
// the console and tests answer as they please.
#pragma once

#include "app/QtText.h"

#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace sendolin {

// The text of an error box: the message, followed by a full stop when its
// last character sorts after "." in byte order.
QString ErrorBoxText(const QString& message);

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;

    // A modal question with the buttons Yes and No; true only for Yes.
    virtual bool Confirm(QWidget* parent, const QString& question) = 0;

    // The error box: the message, caption "Sendolin", an error icon and OK.
    virtual void ShowError(QWidget* parent, const QString& message) = 0;

    // The file-open dialog for a new attachment; empty when cancelled.
    virtual std::optional<QString> ChooseAttachment(QWidget* parent) = 0;
};

// Without a display: every question counts as answered Yes and errors go to
// standard error; nothing waits for a click.
class TConsoleDialogs : public TUserDialogs {
public:
    bool Confirm(QWidget* parent, const QString& question) override;
    void ShowError(QWidget* parent, const QString& message) override;
    std::optional<QString> ChooseAttachment(QWidget* parent) override;
};

// Runs an event handler; an error that leaves it is shown in the error box.
// Returns false when there was one.
template <class Handler>
bool RunGuarded(TUserDialogs& dialogs, QWidget* parent, Handler&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        dialogs.ShowError(parent, ToQString(e.what()));
        return false;
    }
}

} // namespace sendolin
