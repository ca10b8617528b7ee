#include "net/SocketApi.h"

#include "net/NetworkError.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace sendolin {

namespace {

// Cuts text at its first three dots; a missing dot leaves the remaining
// parts empty, and everything after the third dot is the fourth part.
std::array<std::string_view, 4> SplitDotted(std::string_view text)
{
    std::array<std::string_view, 4> parts;
    for (size_t i = 0; i < 3; ++i) {
        const size_t dot = text.find('.');
        if (dot == std::string_view::npos) {
            parts[i] = text;
            return parts;
        }
        parts[i] = text.substr(0, dot);
        text.remove_prefix(dot + 1);
    }
    parts[3] = text;
    return parts;
}

// The value of a part made of decimal digits only, or −1.
int OctetValue(std::string_view part)
{
    if (part.empty())
        return -1;
    int value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > 255)
            return -1;
    }
    return value;
}

} // namespace

std::string SocketApi::HostToIP(const std::string& host)
{
    if (platform::SameText(host, "LOCALHOST"))
        return "127.0.0.1";
    if (IsDottedAddress(host))
        return host;
    return ResolveName(host);
}

std::vector<std::string> SocketApi::HostToIPs(const std::string& host)
{
    if (platform::SameText(host, "LOCALHOST"))
        return {"127.0.0.1"};
    if (IsDottedAddress(host))
        return {host};
    if (std::string literal = IPv6Literal(host); !literal.empty())
        return {std::move(literal)};
    return ResolveAddresses(host);
}

bool SocketApi::CheckSocketResult(std::ptrdiff_t result, std::initializer_list<NetError> ignore)
{
    if (result != kSocketError)
        return false;
    const NetError error = LastSocketError();
    if (std::find(ignore.begin(), ignore.end(), error) != ignore.end())
        return true;
    throw NetworkError(error);
}

NativeSocket SocketApi::NewSocket(int type, int protocol, int family)
{
    const NativeSocket socket = SockCreate(type, protocol, family);
    if (socket == kInvalidSocket)
        throw Error("Socket kann nicht zugewiesen werden.");
    return socket;
}

bool SocketApi::IsDottedAddress(std::string_view text)
{
    const auto parts = SplitDotted(text);
    return std::all_of(parts.begin(), parts.end(), [](std::string_view part) { return OctetValue(part) >= 0; });
}

std::string SocketApi::IPv6Literal(std::string_view text)
{
    // RFC 3986, section 3.2.2: an IPv6 address in a host part stands in
    // brackets; users copy it from there.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // Only the characters of the RFC 4291 text form; this also keeps NUL
    // bytes away from the C interface.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN ||
        text.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
        return {};
    const std::string candidate(text);
    in6_addr address{};
    return ::inet_pton(AF_INET6, candidate.c_str(), &address) == 1 ? candidate : std::string();
}

int SocketApi::AddressFamily(std::string_view ip)
{
    return ip.find(':') != std::string_view::npos ? kPfInet6 : kPfInet;
}

uint32_t SocketApi::TextToAddress(std::string_view dotted)
{
    const auto parts = SplitDotted(dotted);
    std::array<unsigned char, 4> bytes{};
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(std::max(OctetValue(parts[i]), 0));
    uint32_t address = 0;
    std::memcpy(&address, bytes.data(), bytes.size());
    return address;
}

std::string SocketApi::AddressToText(uint32_t address)
{
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &address, bytes.size());
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

} // namespace sendolin
