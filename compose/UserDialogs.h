// The questions and error boxes the program puts to its user. The Composer
// asks through this interface, so that a run without a display answers on
// the console, the window with message boxes, and tests as they please.
// Texts are UTF-8.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// The text of an error box: the message, followed by a full stop when its
// last character sorts after "." in byte order.
std::string ErrorBoxText(std::string_view message);

// What becomes of a message not sent yet when its window closes.
enum class ClosingChoice { Send, KeepDraft, Discard, Cancel };

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A modal question with the buttons Yes and No; true only for Yes.
    virtual bool Confirm(const std::string& question) = 0;

    // A modal question with the buttons "Senden", "Als Entwurf behalten",
    // "Verwerfen" and "Abbrechen".
    virtual ClosingChoice AskBeforeClosing(const std::string& question) = 0;

    // A warning: the message, caption "Sendolin", a warning icon and OK.
    virtual void ShowWarning(const std::string& message) = 0;

    // The error box: the message, caption "Sendolin", an error icon and OK.
    virtual void ShowError(const std::string& message) = 0;

    // The file-open dialog for new attachments, one file or several;
    // none when cancelled.
    virtual std::vector<std::string> ChooseAttachments() = 0;

    // A hint with the buttons "Einrichten…" and "Später"; true for
    // "Einrichten…", which opens the Setup dialog.
    virtual bool OfferSetup(const std::string& hint) = 0;
};

// Without a display: every question counts as answered Yes and errors go to
// standard error; nothing waits for a click.
class ConsoleDialogs : public UserDialogs {
public:
    bool Confirm(const std::string& question) override;
    ClosingChoice AskBeforeClosing(const std::string& question) override;
    void ShowWarning(const std::string& message) override;
    void ShowError(const std::string& message) override;
    std::vector<std::string> ChooseAttachments() override;
    bool OfferSetup(const std::string& hint) override;
};

// Runs an event handler; an error that leaves it is shown in the error box.
// Returns false when there was one.
template <class Handler>
bool RunGuarded(UserDialogs& dialogs, Handler&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        dialogs.ShowError(e.what());
        return false;
    }
}

} // namespace sendolin
