// The addresses the user has sent messages to, remembered in a small file
// of the state folder, newest first, and offered while an address is typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

struct KnownAddress {
    std::string name; // may be empty
    std::string address;

    // "Name <address>" as an address field takes it.
    std::string Text() const;
};

class AddressBook {
public:
    // Enough for everyone one writes to, and few enough to search as one types.
    static constexpr size_t kLimit = 500;

    explicit AddressBook(std::string fileName, size_t limit = kLimit);

    // Reads the file; none is an empty book.
    void Load();

    // Puts the addresses of the texts (comma-separated, as typed in To, CC
    // and BCC) at the top; one known already moves up and takes the new
    // name if one is given. The oldest go beyond the limit. Saves the file.
    void Remember(const std::vector<std::string>& addressTexts);

    // The entries whose name or address holds the typed text, in any letter
    // case, newest first.
    std::vector<KnownAddress> Matches(std::string_view typed) const;

    // Forgets the address and saves the file.
    void Remove(std::string_view address);

    const std::vector<KnownAddress>& Entries() const { return entries_; }

private:
    void Save() const;

    std::string fileName_;
    size_t limit_;
    std::vector<KnownAddress> entries_;
};

// A field of comma-separated addresses split before the entry being typed
// at its end: the entries before it, ending in ", " so that a completed
// entry can follow, and the entry without its leading blanks. A comma
// within quotes ("Müller, Max") splits nothing.
struct TypedEntry {
    std::string before;
    std::string entry;
};
TypedEntry LastEntry(std::string_view fieldText);

} // namespace sendolin
