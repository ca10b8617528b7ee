// Message boxes and the file dialog on the desktop.
#pragma once

#include "app/UserDialogs.h"

namespace sendolin {

class TDesktopDialogs : public TUserDialogs {
public:
    bool Confirm(QWidget* parent, const QString& question) override;
    void ShowError(QWidget* parent, const QString& message) override;
    std::optional<QString> ChooseAttachment(QWidget* parent) override;

private:
    QString lastFolder_;  // the file dialog opens where it was left
};

} // namespace sendolin
