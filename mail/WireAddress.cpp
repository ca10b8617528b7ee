#include "mail/WireAddress.h"

#include "platform/Error.h"
#include "platform/LoadableModule.h"

#include <algorithm>

namespace sendolin {

namespace {

// RFC 5321 section 4.5.3.1.3: a path is at most 256 octets, the angle
// brackets included.
constexpr size_t kLongestAddress = 254;

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The "@" that separates the domain: the last one, since a quoted local part
// may hold one of its own.
size_t DomainSeparator(std::string_view address)
{
    return address.rfind('@');
}

std::string Quoted(std::string_view address)
{
    return "„" + std::string(address) + "“";
}

// libidn2 lives in a module of its own (mail/IdnaModule.cpp), loaded only
// for a domain outside ASCII.
constexpr const char* kIdnaModule = "libsendolin-idna.so";

std::string AsciiDomain(std::string_view address, std::string_view domain)
{
    if (IsAscii(domain))
        return std::string(domain);
    using ToAscii = bool (*)(const std::string&, std::string&);
    // Looked up once; a module that cannot be loaded is tried again next time.
    static const auto toAscii =
        reinterpret_cast<ToAscii>(platform::LoadableModule::Get(kIdnaModule).Symbol("SendolinDomainToAscii"));
    std::string ascii;
    // IDNA refuses a NUL inside the domain only when it sees it.
    const bool hasNul = domain.find('\0') != std::string_view::npos;
    if (hasNul || !toAscii(std::string(domain), ascii))
        throw Error("Die Adresse " + Quoted(address) +
                    " enthält einen Domainnamen, der sich nicht als internationaler Domainname (IDNA) schreiben "
                    "lässt.");
    return ascii;
}

} // namespace

std::string WireAddress(std::string_view address)
{
    const size_t at = DomainSeparator(address);
    std::string wire = at == std::string_view::npos
                           ? std::string(address)
                           : std::string(address.substr(0, at + 1)) + AsciiDomain(address, address.substr(at + 1));
    if (wire.size() > kLongestAddress)
        throw Error("Die Adresse " + Quoted(address) + " ist länger als 254 Zeichen.");
    return wire;
}

bool HasNonAsciiLocalPart(std::string_view address)
{
    return !IsAscii(address.substr(0, std::min(DomainSeparator(address), address.size())));
}

} // namespace sendolin
