// The one boundary between the window's QString and the program's texts,
// which are UTF-8 in std::string everywhere below the window.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace sendolin {

inline QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

} // namespace sendolin
