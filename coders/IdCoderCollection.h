// Registrations of coders by transfer-encoding name and content type, and the
// look-up that picks the coder for a MIME part.
#pragma once

#include "coders/IdCoder.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace sendolin {

enum class TIdCoderDirection : std::uint8_t {
    Encoder = 0,
    Decoder = 128,
};

// Makes a fresh coder of one class, with the settings of its creation.
using TIdCoderClass = std::unique_ptr<TIdCoder> (*)();

template <class Coder>
std::unique_ptr<TIdCoder> MakeCoder()
{
    return std::make_unique<Coder>();
}

struct TIdCoderItem {
    TIdCoderClass CoderClass;
    TIdCoderDirection Direction;
    std::uint8_t Priority;     // recorded only; the look-up does not weigh it
    std::string ContentType;       // may be empty
    std::string TransferEncoding;  // may be empty

    std::unique_ptr<TIdCoder> CreateCoder() const { return CoderClass(); }
};

class TIdCoderCollection {
public:
    // Starts with the pass-through coder registered for
    // "application/octet-stream" in both directions, so that every look-up
    // finds a coder.
    TIdCoderCollection();
    TIdCoderCollection(const TIdCoderCollection&) = delete;
    TIdCoderCollection& operator=(const TIdCoderCollection&) = delete;

    // Appends a registration. Duplicates are kept; the earlier one wins.
    void RegisterCoder(TIdCoderClass coderClass, TIdCoderDirection direction, std::uint8_t priority,
                       std::string transferEncoding, std::string contentType);

    // The first registration of the direction, in the order made, that fits:
    // 1. the transfer encoding and the content type;
    // 2. else, for a non-empty transfer encoding, the transfer encoding alone;
    // 3. else, for an empty transfer encoding, the (non-empty) content type;
    // 4. else the pass-through coder.
    // Names are compared without regard to the case of A-Z.
    const TIdCoderItem& FindCoder(std::string_view contentType, std::string_view transferEncoding,
                                  TIdCoderDirection direction) const;

    std::size_t Count() const noexcept { return items_.size(); }
    const TIdCoderItem& Items(std::size_t index) const { return items_.at(index); }

private:
    template <class Fits>
    const TIdCoderItem* FindFirst(TIdCoderDirection direction, Fits fits) const;

    std::deque<TIdCoderItem> items_;  // a deque keeps found items in place
};

} // namespace sendolin
