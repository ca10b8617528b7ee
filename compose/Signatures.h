// The signatures, one per sender address, kept in Mail.ini's [Signaturen]
// section, and the signature block below the text of a message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

namespace platform {
class IniContent;
class IniFile;
} // namespace platform

class Signatures {
public:
    struct Entry {
        std::string sender;
        std::string text; // lines broken by LF
    };

    static Signatures Read(const platform::IniContent& ini);

    // The sender's signature, the address compared without regard to
    // letter case; empty when there is none.
    std::string For(std::string_view sender) const;
    // An empty text removes the sender's signature.
    void Set(std::string_view sender, std::string_view text);
    const std::vector<Entry>& Entries() const { return entries_; }

    // Writes every signature, and empties the keys of those removed since
    // they were read.
    void Write(platform::IniFile& ini) const;

private:
    std::vector<Entry> entries_;
    size_t readCount_ = 0;
};

// The text followed by the signature block: a line "-- " (RFC 3676,
// section 4.3) and the signature. An empty text leaves room above the
// block for the text to come; without a signature the text stays as it is.
std::string BodyWithSignature(std::string_view text, std::string_view signature);

// The body without its signature block: the text above the last "-- " line.
std::string_view TextOfBody(std::string_view body);

// The body with the new sender's signature in place of the old sender's,
// for a change of the sender; a signature the user has changed stays.
std::string SwapSignature(std::string_view body, std::string_view oldSignature, std::string_view newSignature);

} // namespace sendolin
