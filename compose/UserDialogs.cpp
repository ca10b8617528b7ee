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

Answer ConsoleDialogs::Ask(const std::string&)
{
    return Answer::Yes;
}

void ConsoleDialogs::ShowWarning(const std::string& message)
{
    std::fprintf(stderr, "%s\n", platform::PrintableText(message).c_str());
}

void ConsoleDialogs::ShowError(const std::string& message)
{
    std::fprintf(stderr, "%s\n", platform::PrintableText(ErrorBoxText(message)).c_str());
}

std::optional<std::string> ConsoleDialogs::ChooseAttachment()
{
    return std::nullopt;
}

bool ConsoleDialogs::OfferSetup(const std::string&)
{
    return false;
}

} // namespace sendolin
