#include "coders/IdCoderCollection.h"

#include "mail/IdGlobal.h"

#include <stdexcept>

namespace sendolin {

namespace {

constexpr std::string_view PassThroughContentType = "application/octet-stream";

} // namespace

TIdCoderCollection::TIdCoderCollection()
{
    RegisterCoder(MakeCoder<TIdCoder>, TIdCoderDirection::Encoder, 0, "", std::string(PassThroughContentType));
    RegisterCoder(MakeCoder<TIdCoder>, TIdCoderDirection::Decoder, 0, "", std::string(PassThroughContentType));
}

void TIdCoderCollection::RegisterCoder(TIdCoderClass coderClass, TIdCoderDirection direction,
                                       std::uint8_t priority, std::string transferEncoding,
                                       std::string contentType)
{
    items_.push_back({coderClass, direction, priority, std::move(contentType), std::move(transferEncoding)});
}

template <class Fits>
const TIdCoderItem* TIdCoderCollection::FindFirst(TIdCoderDirection direction, Fits fits) const
{
    for (const TIdCoderItem& item : items_)
        if (item.Direction == direction && fits(item))
            return &item;
    return nullptr;
}

const TIdCoderItem& TIdCoderCollection::FindCoder(std::string_view contentType,
                                                  std::string_view transferEncoding,
                                                  TIdCoderDirection direction) const
{
    const TIdCoderItem* found = FindFirst(direction, [&](const TIdCoderItem& item) {
        return SameText(item.TransferEncoding, transferEncoding) && SameText(item.ContentType, contentType);
    });
    if (found == nullptr && !transferEncoding.empty())
        found = FindFirst(direction, [&](const TIdCoderItem& item) {
            return SameText(item.TransferEncoding, transferEncoding);
        });
    if (found == nullptr && transferEncoding.empty() && !contentType.empty())
        found = FindFirst(direction, [&](const TIdCoderItem& item) {
            return SameText(item.ContentType, contentType);
        });
    if (found == nullptr)
        found = FindFirst(direction, [](const TIdCoderItem& item) {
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
