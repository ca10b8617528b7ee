// The window's side of the text boundary: the program's ANSI byte strings
// become QString here and nowhere else.
#pragma once

#include "platform/CodePage.h"

#include <QString>

#include <string>
#include <string_view>

namespace sendolin {

inline QString ToQString(std::string_view ansi)
{
    const std::string utf8 = platform::AnsiToUtf8(ansi);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return platform::AnsiFromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

} // namespace sendolin
