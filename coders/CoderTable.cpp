#include "coders/CoderTable.h"

#include "mail/TextUtil.h"

#include <stdexcept>

namespace sendolin {

namespace {

constexpr std::string_view PassThroughContentType = "application/octet-stream";

} // namespace

CoderTable::CoderTable()
{
    RegisterCoder(MakeCoder<Coder>, CoderDirection::Encoder, "", std::string(PassThroughContentType));
    RegisterCoder(MakeCoder<Coder>, CoderDirection::Decoder, "", std::string(PassThroughContentType));
}

void CoderTable::RegisterCoder(CoderFactory coderClass, CoderDirection direction, std::string transferEncoding,
                               std::string contentType)
{
    items_.push_back({coderClass, direction, std::move(contentType), std::move(transferEncoding)});
}

template <class Fits>
const CoderEntry* CoderTable::FindFirst(CoderDirection direction, Fits fits) const
{
    for (const CoderEntry& item : items_)
        if (item.Direction == direction && fits(item))
            return &item;
    return nullptr;
}

const CoderEntry& CoderTable::FindCoder(std::string_view contentType,
                                                  std::string_view transferEncoding,
                                                  CoderDirection direction) const
{
    const CoderEntry* found = FindFirst(direction, [&](const CoderEntry& item) {
        return SameText(item.TransferEncoding, transferEncoding) && SameText(item.ContentType, contentType);
    });
    if (found == nullptr && !transferEncoding.empty())
        found = FindFirst(direction, [&](const CoderEntry& item) {
            return SameText(item.TransferEncoding, transferEncoding);
        });
    if (found == nullptr && transferEncoding.empty() && !contentType.empty())
        found = FindFirst(direction, [&](const CoderEntry& item) {
            return SameText(item.ContentType, contentType);
        });
    if (found == nullptr)
        found = FindFirst(direction, [](const CoderEntry& item) {
            return item.TransferEncoding.empty() && SameText(item.ContentType, PassThroughContentType);
        });
    // Only a direction value outside the enumeration can miss the
    // pass-through registrations that the constructor makes.
    if (found == nullptr)
        throw std::invalid_argument("no coder registered for direction "
                                    + std::to_string(static_cast<int>(direction)));
    return *found;
}

} // namespace sendolin
