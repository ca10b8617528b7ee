#include "coders/CoderTable.h"

#include "platform/Text.h"

namespace sendolin {

namespace {

constexpr std::string_view kPassThroughContentType = "application/octet-stream";

} // namespace

CoderTable::CoderTable(std::vector<CoderEntry> registrations)
{
    items_.push_back({MakeCoder<Coder>, std::string(kPassThroughContentType), ""});
    for (CoderEntry& item : registrations)
        items_.push_back(std::move(item));
}

template <class Fits>
const CoderEntry* CoderTable::FindFirst(Fits fits) const
{
    for (const CoderEntry& item : items_)
        if (fits(item))
            return &item;
    return nullptr;
}

const CoderEntry& CoderTable::FindCoder(std::string_view contentType, std::string_view transferEncoding) const
{
    using platform::SameText;
    const CoderEntry* found = FindFirst([&](const CoderEntry& item) {
        return SameText(item.TransferEncoding, transferEncoding) && SameText(item.ContentType, contentType);
    });
    if (found == nullptr && !transferEncoding.empty())
        found = FindFirst([&](const CoderEntry& item) { return SameText(item.TransferEncoding, transferEncoding); });
    if (found == nullptr && transferEncoding.empty() && !contentType.empty())
        found = FindFirst([&](const CoderEntry& item) { return SameText(item.ContentType, contentType); });
    // The pass-through registration the constructor made first.
    return found != nullptr ? *found : items_.front();
}

} // namespace sendolin
