#include "compose/SendStatus.h"

#include <cstdio>

namespace sendolin {

namespace {

// The integer part grouped by thousands with full stops, as German writes it.
std::string GermanDecimal(double value)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.1f", value);
    std::string text(digits);
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    for (size_t at = whole.size(); at > 3; at -= 3)
        whole.insert(at - 3, ".");
    return whole + "," + text.substr(point + 1);
}

std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    const size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
}

} // namespace

std::string SizeText(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " Bytes";
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return GermanDecimal(size) + " " + units[unit];
}

std::string AttachmentSummary(int count, int64_t totalBytes)
{
    if (count == 0)
        return "Kein Anhang";
    if (count == 1)
        return "1 Anhang, " + SizeText(totalBytes);
    return std::to_string(count) + " Anhänge, zusammen " + SizeText(totalBytes);
}

std::string AlreadyAttachedWarning(const std::vector<std::string>& files)
{
    if (files.size() == 1)
        return "Die Datei \"" + files.front() + "\" ist bereits angehängt.";
    std::string names;
    for (const std::string& file : files)
        names += "\n" + file;
    return names.empty() ? "" : "Diese Dateien sind bereits angehängt:" + names;
}

StatusLine SendStatusLine(const EndedSend& send)
{
    switch (send.outcome) {
    case SendOutcome::Delivered: return {"Versendet an " + send.recipients + " (" + send.time + ")", send.lastStatus};
    case SendOutcome::Cancelled:
        if (send.endOfMessageLeft)
            return {"Abgebrochen: Die Nachricht kann trotzdem schon zugestellt sein",
                    send.time + ": Senden an " + send.recipients +
                        " abgebrochen, nachdem die Nachricht ganz gesendet war. Der Server kann sie bereits "
                        "zugestellt haben; prüfen Sie das, bevor Sie sie noch einmal senden."};
        return {"Abgebrochen: Die Nachricht wurde nicht versendet",
                send.time + ": Senden an " + send.recipients +
                    " abgebrochen; die Verbindung wurde getrennt, der Server verwirft die Nachricht."};
    default:
        return {"Fehlgeschlagen: " + FirstLine(send.error),
                send.time + ": Senden an " + send.recipients + " fehlgeschlagen:\n" + send.error};
    }
}

} // namespace sendolin
