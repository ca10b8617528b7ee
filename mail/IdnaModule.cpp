// The module libsendolin-idna.so (mail/WireAddress.cpp): international
// domain names to A-labels with libidn2. Loaded the first time a domain
// outside ASCII is met, so that a start that sends to ASCII domains does not
// load and relocate libidn2 and libunistring.
#include <idn2.h>

#include <memory>
#include <string>

// The module's entry point, by a name that is not mangled: the domain as
// A-labels (IDNA 2008 with the UTS #46 mapping, non-transitional, the input
// normalised to NFC); false when IDNA refuses the domain.
extern "C" bool SendolinDomainToAscii(const std::string& domain, std::string& ascii)
{
    char* converted = nullptr;
    const int result = idn2_to_ascii_8z(domain.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    const std::unique_ptr<char, decltype(&idn2_free)> owner(converted, idn2_free);
    if (result != IDN2_OK)
        return false;
    ascii = converted;
    return true;
}
