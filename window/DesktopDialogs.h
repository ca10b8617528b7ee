// Message boxes and the file dialog on the desktop, over the window that is
// active when they are asked for.
#pragma once

#include "compose/UserDialogs.h"

#include <QString>

namespace sendolin {

class DesktopDialogs : public UserDialogs {
public:
    bool Confirm(const std::string& question) override;
    ClosingChoice AskBeforeClosing(const std::string& question) override;
    void ShowWarning(const std::string& message) override;
    void ShowError(const std::string& message) override;
    std::vector<std::string> ChooseAttachments() override;
    bool OfferSetup(const std::string& hint) override;

private:
    QString lastFolder_; // the file dialog opens where it was left
};

} // namespace sendolin
