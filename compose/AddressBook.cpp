#include "compose/AddressBook.h"

#include "compose/FoldedText.h"
#include "mail/AddressList.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>

namespace sendolin {

namespace {

// The file's lines: the address, a tab, the name.
constexpr char kSeparator = '\t';
// Who the user writes to is theirs alone to read.
constexpr unsigned kOwnerOnly = 0600;

bool SameAddress(std::string_view a, std::string_view b)
{
    return FoldCase(a) == FoldCase(b);
}

// A tab or a line end in a name would break the file's line.
std::string OneLine(std::string_view text)
{
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == kSeparator || c == '\r' || c == '\n'; }, ' ');
    return line;
}

} // namespace

std::string KnownAddress::Text() const
{
    MailAddress item;
    item.SetAddress(address);
    item.SetName(name);
    return item.Text();
}

AddressBook::AddressBook(std::string fileName, size_t limit) : fileName_(std::move(fileName)), limit_(limit) {}

void AddressBook::Load()
{
    entries_.clear();
    if (!platform::FileExists(fileName_))
        return;
    const std::string text = platform::ReadWholeFile(fileName_);
    size_t start = 0;
    while (start < text.size() && entries_.size() < limit_) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        const size_t tab = line.find(kSeparator);
        KnownAddress entry{std::string(tab == std::string_view::npos ? "" : line.substr(tab + 1)),
                           std::string(platform::Trim(line.substr(0, tab)))};
        if (!entry.address.empty())
            entries_.push_back(std::move(entry));
        start = end + 1;
    }
}

void AddressBook::Remember(const std::vector<std::string>& addressTexts)
{
    std::vector<KnownAddress> sent;
    for (const std::string& text : addressTexts) {
        AddressList list;
        list.SetAddressesText(text);
        for (const MailAddress& item : list)
            if (item.Address().find('@') != std::string::npos)
                sent.push_back({OneLine(item.Name()), OneLine(item.Address())});
    }
    if (sent.empty())
        return;
    for (auto newest = sent.rbegin(); newest != sent.rend(); ++newest) {
        const auto known = std::find_if(entries_.begin(), entries_.end(), [&](const KnownAddress& entry) {
            return SameAddress(entry.address, newest->address);
        });
        KnownAddress entry = *newest;
        if (known != entries_.end()) {
            if (entry.name.empty())
                entry.name = known->name;
            entries_.erase(known);
        }
        entries_.insert(entries_.begin(), std::move(entry));
    }
    if (entries_.size() > limit_)
        entries_.resize(limit_);
    Save();
}

std::vector<KnownAddress> AddressBook::Matches(std::string_view typed) const
{
    const std::string wanted = FoldCase(platform::Trim(typed));
    std::vector<KnownAddress> found;
    if (wanted.empty())
        return found;
    for (const KnownAddress& entry : entries_)
        if (FoldCase(entry.name).find(wanted) != std::string::npos ||
            FoldCase(entry.address).find(wanted) != std::string::npos)
            found.push_back(entry);
    return found;
}

void AddressBook::Remove(std::string_view address)
{
    const auto removed = std::remove_if(entries_.begin(), entries_.end(),
                                        [&](const KnownAddress& entry) { return SameAddress(entry.address, address); });
    if (removed == entries_.end())
        return;
    entries_.erase(removed, entries_.end());
    Save();
}

void AddressBook::Save() const
{
    std::string text;
    for (const KnownAddress& entry : entries_)
        text += entry.address + kSeparator + entry.name + '\n';
    if (!platform::ReplaceFileContent(fileName_, text, kOwnerOnly))
        throw Error("Die Adressen können nicht in " + fileName_ + " gespeichert werden");
}

TypedEntry LastEntry(std::string_view fieldText)
{
    size_t entryStart = 0;
    bool quoted = false;
    for (size_t i = 0; i < fieldText.size(); ++i) {
        if (fieldText[i] == '\\' && quoted)
            ++i;
        else if (fieldText[i] == '"')
            quoted = !quoted;
        else if (fieldText[i] == ',' && !quoted)
            entryStart = i + 1;
    }
    std::string before(platform::TrimRight(fieldText.substr(0, entryStart)));
    if (!before.empty())
        before += ' ';
    return {std::move(before), std::string(platform::TrimLeft(fieldText.substr(entryStart)))};
}

} // namespace sendolin
