#include "mail/Mailbox.h"

#include "mail/Message.h"
#include "mail/WireAddress.h"
#include "platform/Charsets.h"
#include "platform/Error.h"

#include <algorithm>

namespace sendolin {

namespace {

bool IsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsNonAscii(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// RFC 5322 section 3.2.3 atext, with RFC 6531's UTF8-non-ascii (section 3.3).
bool IsAtext(char c)
{
    return IsAlpha(c) || IsDigit(c) || IsNonAscii(c) ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// RFC 5321 section 4.1.2 qtextSMTP: printable ASCII but '"' and '\', a
// blank, and RFC 6531's UTF8-non-ascii.
bool IsQtext(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 32 && byte <= 126 && c != '"' && c != '\\') || IsNonAscii(c);
}

// Dot-string = Atom *("." Atom).
bool IsDotString(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || IsAtext(c); });
}

// Quoted-string = DQUOTE *QcontentSMTP DQUOTE, quoted-pairSMTP = "\" %d32-126.
bool IsQuotedString(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') {
            if (++i + 1 >= text.size())
                return false;
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 32 || byte > 126)
                return false;
        } else if (!IsQtext(text[i])) {
            return false;
        }
    }
    return true;
}

// sub-domain = Let-dig [Ldh-str]: letters, digits and inner hyphens.
bool IsSubDomain(std::string_view label)
{
    if (label.empty() || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(), [](char c) { return IsAlpha(c) || IsDigit(c) || c == '-'; });
}

// Domain = sub-domain *("." sub-domain).
bool IsDomain(std::string_view domain)
{
    for (;;) {
        const size_t dot = domain.find('.');
        if (!IsSubDomain(domain.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        domain.remove_prefix(dot + 1);
    }
}

// IPv4-address-literal = Snum 3("." Snum), Snum = 1*3DIGIT up to 255.
bool IsIpv4(std::string_view text)
{
    for (int part = 0; part < 4; ++part) {
        size_t digits = 0;
        int value = 0;
        while (digits < text.size() && IsDigit(text[digits]) && digits < 3)
            value = value * 10 + (text[digits++] - '0');
        if (digits == 0 || value > 255)
            return false;
        text.remove_prefix(digits);
        if (part < 3) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

// The number of IPv6-hex groups (1*4HEXDIG) separated by ":", or -1 when
// the text is not such a run; an empty text has none.
int HexGroups(std::string_view text)
{
    if (text.empty())
        return 0;
    int groups = 0;
    for (;;) {
        const size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), IsHexDigit))
            return -1;
        ++groups;
        if (colon == std::string_view::npos)
            return groups;
        text.remove_prefix(colon + 1);
    }
}

// IPv6-addr of RFC 5321 section 4.1.3: eight groups, or fewer around one
// "::" (at most six), either with an IPv4 address in place of the last two.
bool IsIpv6(std::string_view text)
{
    int v4Groups = 0;
    const size_t lastColon = text.rfind(':');
    if (lastColon == std::string_view::npos)
        return false;
    if (text.find('.', lastColon) != std::string_view::npos) {
        if (!IsIpv4(text.substr(lastColon + 1)))
            return false;
        v4Groups = 2;
        // "::1.2.3.4" keeps its "::"; "1:2:3:4:5:6:1.2.3.4" loses its last ":".
        const bool afterDoubleColon = lastColon > 0 && text[lastColon - 1] == ':';
        text = text.substr(0, afterDoubleColon ? lastColon + 1 : lastColon);
    }
    const size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        const int groups = HexGroups(text);
        return groups >= 0 && groups + v4Groups == 8;
    }
    if (text.find("::", gap + 1) != std::string_view::npos)
        return false;
    const int before = HexGroups(text.substr(0, gap));
    const int after = HexGroups(text.substr(gap + 2));
    return before >= 0 && after >= 0 && before + after + v4Groups <= 6;
}

// address-literal = "[" ( IPv4-address-literal / IPv6-address-literal ) "]".
// The General-address-literal is left out: no tag but "IPv6" has been
// registered for it.
bool IsAddressLiteral(std::string_view text)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    constexpr std::string_view kIpv6Tag = "IPv6:";
    if (inner.size() > kIpv6Tag.size() && std::equal(kIpv6Tag.begin(), kIpv6Tag.end(), inner.begin(),
                                                     [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
        return IsIpv6(inner.substr(kIpv6Tag.size()));
    return IsIpv4(inner);
}

// The "@" before the domain: the last one, since a quoted local part may
// hold one of its own.
size_t DomainSeparator(std::string_view address)
{
    return address.rfind('@');
}

// The address as the error message shows it: control characters and bytes
// that are no UTF-8 as \xHH, so that the message box shows where they are.
std::string Shown(std::string_view address)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (size_t i = 0; i < address.size();) {
        const auto byte = static_cast<unsigned char>(address[i]);
        const size_t length = platform::Utf8CharacterLength(address, i);
        const bool valid = byte < 0x80 || (length > 1 && platform::IsValidUtf8(address.substr(i, length)));
        if (byte < 32 || byte == 127 || !valid) {
            shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
            ++i;
        } else {
            shown.append(address.substr(i, length));
            i += length;
        }
    }
    return shown;
}

void CheckItem(const MailAddress& item)
{
    CheckedWireMailbox(item.Address());
}

} // namespace

bool IsWireMailbox(std::string_view wire)
{
    const size_t at = DomainSeparator(wire);
    if (at == std::string_view::npos)
        return false;
    const std::string_view local = wire.substr(0, at);
    const std::string_view domain = wire.substr(at + 1);
    return platform::IsValidUtf8(local) && (IsDotString(local) || IsQuotedString(local)) &&
           (IsDomain(domain) || IsAddressLiteral(domain));
}

std::string CheckedWireMailbox(std::string_view address)
{
    const auto invalid = [address] {
        return Error("Die Adresse „" + Shown(address) + "“ ist ungültig.", FailureKind::InputData);
    };
    // Bytes that are no UTF-8 or control characters are refused before IDNA
    // sees the domain, with the message that shows them.
    const bool controls = std::any_of(address.begin(), address.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    if (controls || !platform::IsValidUtf8(address) || DomainSeparator(address) == std::string_view::npos)
        throw invalid();
    std::string wire = WireAddress(address);
    if (!IsWireMailbox(wire))
        throw invalid();
    return wire;
}

void CheckMessageAddresses(const Message& message)
{
    CheckItem(message.From());
    for (const AddressList* list : {&message.To(), &message.Cc(), &message.Bcc(), &message.ReplyTo()})
        for (const MailAddress& item : *list)
            CheckItem(item);
    for (const MailAddress* item : {&message.Sender(), &message.ReceiptRecipient()})
        if (!item->Address().empty())
            CheckItem(*item);
}

} // namespace sendolin
