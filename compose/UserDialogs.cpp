#include "compose/UserDialogs.h"

#include "platform/ShownText.h"

#include <cstdio>

namespace sendolin {

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

bool ConsoleDialogs::Confirm(const std::string&)
{
    return true;
}

ClosingChoice ConsoleDialogs::AskBeforeClosing(const std::string&)
{
    return ClosingChoice::Send;
}

void ConsoleDialogs::ShowWarning(const std::string& message)
{
    std::fprintf(stderr, "%s\n", platform::PrintableText(message).c_str());
}

void ConsoleDialogs::ShowError(const std::string& message)
{
    std::fprintf(stderr, "%s\n", platform::PrintableText(ErrorBoxText(message)).c_str());
}

std::vector<std::string> ConsoleDialogs::ChooseAttachments()
{
    return {};
}

bool ConsoleDialogs::OfferSetup(const std::string&)
{
    return false;
}

} // namespace sendolin
