// Registrations of coders by transfer-encoding name and content type, and the
// look-up that picks the coder for a MIME part.
#pragma once

#include "coders/Coder.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace sendolin {

enum class CoderDirection : std::uint8_t {
    Encoder = 0,
    Decoder = 128,
};

// Makes a fresh coder of one class, with the settings of its creation.
using CoderFactory = std::unique_ptr<Coder> (*)();

template <class ConcreteCoder>
std::unique_ptr<Coder> MakeCoder()
{
    return std::make_unique<ConcreteCoder>();
}

struct CoderEntry {
    CoderFactory CoderClass;
    CoderDirection Direction;
    std::string ContentType;       // may be empty
    std::string TransferEncoding;  // may be empty

    std::unique_ptr<Coder> CreateCoder() const { return CoderClass(); }
};

class CoderTable {
public:
    // Starts with the pass-through coder registered for
    // "application/octet-stream" in both directions, so that every look-up
    // finds a coder.
    CoderTable();
    CoderTable(const CoderTable&) = delete;
    CoderTable& operator=(const CoderTable&) = delete;

    // Appends a registration. Duplicates are kept; the earlier one wins.
    void RegisterCoder(CoderFactory coderClass, CoderDirection direction, std::string transferEncoding,
                       std::string contentType);

    // The first registration of the direction, in the order made, that fits:
    // 1. the transfer encoding and the content type;
    // 2. else, for a non-empty transfer encoding, the transfer encoding alone;
    // 3. else, for an empty transfer encoding, the (non-empty) content type;
    // 4. else the pass-through coder.
    // Names are compared without regard to the case of A-Z.
    const CoderEntry& FindCoder(std::string_view contentType, std::string_view transferEncoding,
                                  CoderDirection direction) const;

private:
    template <class Fits>
    const CoderEntry* FindFirst(CoderDirection direction, Fits fits) const;

    std::deque<CoderEntry> items_;  // a deque keeps found items in place
};

} // namespace sendolin
