#include "app/UserDialogs.h"

#include <cstdio>

namespace sendolin {

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

bool TConsoleDialogs::Confirm(QWidget*, const QString&)
{
    return true;
}

void TConsoleDialogs::ShowError(QWidget*, const QString& message)
{
    std::fprintf(stderr, "%s\n", ErrorBoxText(message).toLocal8Bit().constData());
}

std::optional<QString> TConsoleDialogs::ChooseAttachment(QWidget*)
{
    return std::nullopt;
}

} // namespace sendolin
