#include "mime/MessageId.h"

#include "mail/WireAddress.h"
#include "net/SocketApi.h"

#include <algorithm>

namespace sendolin {

namespace {

// 24 characters of 36 kinds: about 124 bits, so that no two messages of the
// same domain ever share an identifier.
constexpr size_t kRandomLength = 24;

// A domain that can stand as the right part as it is: dot-separated labels
// of ASCII letters, digits and hyphens (RFC 5322, section 3.6.4, id-right as
// dot-atom-text).
bool IsPlainDomain(std::string_view domain)
{
    if (domain.empty() || domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    return std::all_of(domain.begin(), domain.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

std::string RightPart(std::string_view senderAddress)
{
    const std::string address = WireAddress(senderAddress);
    const size_t at = address.rfind('@');
    if (at != std::string::npos && IsPlainDomain(std::string_view(address).substr(at + 1)))
        return address.substr(at + 1);
    const std::string host = Sockets().LocalHostName();
    return IsPlainDomain(host) ? host : "localhost";
}

} // namespace

std::string NewMessageId(std::string_view senderAddress, const platform::RandomText& random)
{
    return "<" + random(kRandomLength) + "@" + RightPart(senderAddress) + ">";
}

} // namespace sendolin
