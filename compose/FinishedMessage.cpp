#include "compose/FinishedMessage.h"

#include "mail/AddressList.h"
#include "mail/HeaderFields.h"
#include "mail/TextUtil.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <algorithm>

namespace sendolin {

namespace {

constexpr size_t kMaxLineOctets = 998;

// RFC 5322, section 2.2: "name:", the name of printable ASCII without ":".
bool IsFieldLine(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return c >= '!' && c <= '~'; });
}

bool IsContinuation(std::string_view line)
{
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

std::vector<std::string> Addresses(const std::string& value)
{
    AddressList list;
    list.SetAddressesText(value);
    std::vector<std::string> addresses;
    for (const MailAddress& item : list)
        if (!item.Address().empty())
            addresses.push_back(item.Address());
    return addresses;
}

} // namespace

FinishedMessage ReadFinishedMessage(const std::string& path, uint64_t maxBytes)
{
    const std::string bytes = platform::ReadFileStart(path, static_cast<size_t>(maxBytes) + 1);
    if (bytes.size() > maxBytes)
        throw Error("Die Datei „" + path +
                        "“ ist größer als die Grenze für eine Nachricht (MaxTextSize unter "
                        "[Optionen] in Mail.ini).",
                    FailureKind::InputFile);
    const auto notAMessage = [&path] {
        return Error("Die Datei „" + path +
                         "“ ist keine Nachricht: sie beginnt nicht mit Kopfzeilen wie „From: …“ (RFC 5322).",
                     FailureKind::InputData);
    };

    FinishedMessage message;
    message.text.reserve(bytes.size() + bytes.size() / 32);
    HeaderFields header;
    bool inHeader = true;
    bool droppingField = false;
    size_t number = 0;
    std::vector<std::string_view> lines;
    ForEachLinePiece(bytes, [&lines](std::string_view line) { lines.push_back(line); });
    // A line end at the end of the file starts no line of its own.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (const std::string_view line : lines) {
        ++number;
        if (line.size() > kMaxLineOctets)
            throw Error("Die Zeile " + std::to_string(number) + " der Datei „" + path + "“ ist länger als " +
                            std::to_string(kMaxLineOctets) +
                            " Zeichen; so lange Zeilen nimmt kein Server an (RFC 5322, Abschnitt 2.1.1).",
                        FailureKind::InputData);
        if (inHeader) {
            if (line.empty()) {
                inHeader = false;
            } else if (IsContinuation(line) && number > 1) {
                header.Add(std::string(line));
                if (droppingField)
                    continue;
            } else if (IsFieldLine(line)) {
                // RFC 5322, section 3.6.3: the Bcc field never reaches the recipients.
                droppingField = SameText(Trim(line.substr(0, line.find(':'))), "Bcc");
                header.Add(std::string(line));
                if (droppingField)
                    continue;
            } else {
                throw notAMessage();
            }
        }
        message.text.append(line).append("\r\n");
    }
    if (header.Count() == 0)
        throw notAMessage();

    const std::string sender = header.ReadValue("Sender");
    const std::vector<std::string> senders = Addresses(sender.empty() ? header.ReadValue("From") : sender);
    if (!senders.empty())
        message.sender = senders.front();
    for (const char* field : {"To", "Cc", "Bcc"})
        for (std::string& address : Addresses(header.ReadValue(field)))
            message.recipients.push_back(std::move(address));
    for (const char* field : {"To", "Cc"})
        for (std::string& address : Addresses(header.ReadValue(field)))
            message.shownRecipients.push_back(std::move(address));
    message.to = header.ReadValue("To");
    message.subject = header.ReadValue("Subject");
    message.messageId = header.ReadValue("Message-ID");
    return message;
}

} // namespace sendolin
