// The questions, message boxes and the file-open dialog of the Windows
// window, owned by the window that is in front.
#pragma once

#include "compose/UserDialogs.h"

#include <windows.h>

namespace sendolin {

class WindowsDialogs : public UserDialogs {
public:
    // The window the boxes belong to; none before it exists.
    void SetOwner(HWND owner) { owner_ = owner; }

    bool Confirm(const std::string& question) override;
    ClosingChoice AskBeforeClosing(const std::string& question) override;
    void ShowWarning(const std::string& message) override;
    void ShowError(const std::string& message) override;
    std::vector<std::string> ChooseAttachments() override;
    bool OfferSetup(const std::string& hint) override;

private:
    HWND owner_ = nullptr;
};

} // namespace sendolin
