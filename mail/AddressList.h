// An ordered list of e-mail addresses (To, CC, BCC, Reply-To), filled from the
// comma-separated text the user types.
#pragma once

#include "mail/MailAddress.h"

#include <deque>
#include <string_view>

namespace sendolin {

class AddressList {
public:
    // Appends a new empty item; references to items stay valid until Clear.
    MailAddress& Add() { return items_.emplace_back(); }
    int Count() const { return static_cast<int>(items_.size()); }
    MailAddress& operator[](int index) { return items_.at(static_cast<size_t>(index)); }
    const MailAddress& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
    void Clear() { items_.clear(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Clears the list and appends one item per address of the text, read as
    // an address list of RFC 5322 (see ParseAddressList).
    void SetAddressesText(std::string_view text);

private:
    std::deque<MailAddress> items_;
};

} // namespace sendolin
