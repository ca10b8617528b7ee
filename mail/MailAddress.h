// One e-mail address with an optional display name, and its text form
// "Name <address>" as the user types it.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

class MailAddress {
public:
    MailAddress() = default;
    explicit MailAddress(std::string_view text) { SetText(text); }

    // The bare address, the part between angle brackets; never validated.
    const std::string& Address() const { return address_; }
    void SetAddress(std::string address) { address_ = std::move(address); }

    // The display name, stored without enclosing quotes; may be empty.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // "Name <address>", or the bare address when the name is empty or is
    // just the address in capitals. A name with a character that would
    // split it ("," "<" "\"" ...) stands in double quotes, so that SetText
    // reads the same item back.
    std::string Text() const;

    // Reads one mailbox: "Name <address>", "address (Name)" or a bare
    // address (see ParseMailbox). Lenient: never an error.
    void SetText(std::string_view text);

private:
    std::string address_;
    std::string name_;
};

} // namespace sendolin
