// Registrations of coders by transfer-encoding name and content type, and the
// look-up that picks the coder for a MIME part.
#pragma once

#include "coders/Coder.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// Makes a fresh coder of one class, with the settings of its creation.
using CoderFactory = std::unique_ptr<Coder> (*)();

template <class ConcreteCoder>
std::unique_ptr<Coder> MakeCoder()
{
    return std::make_unique<ConcreteCoder>();
}

struct CoderEntry {
    CoderFactory CoderClass;
    std::string ContentType;      // may be empty
    std::string TransferEncoding; // may be empty

    std::unique_ptr<Coder> CreateCoder() const { return CoderClass(); }
};

class CoderTable {
public:
    // The pass-through coder registered for "application/octet-stream", so
    // that every look-up finds a coder, and then the registrations given,
    // in their order. Duplicates are kept; the earlier one wins.
    explicit CoderTable(std::vector<CoderEntry> registrations = {});
    CoderTable(const CoderTable&) = delete;
    CoderTable& operator=(const CoderTable&) = delete;

    // The first registration, in the order made, that fits:
    // 1. the transfer encoding and the content type;
    // 2. else, for a non-empty transfer encoding, the transfer encoding alone;
    // 3. else, for an empty transfer encoding, the (non-empty) content type;
    // 4. else the pass-through coder.
    // Names are compared without regard to the case of A-Z.
    const CoderEntry& FindCoder(std::string_view contentType, std::string_view transferEncoding) const;

private:
    template <class Fits>
    const CoderEntry* FindFirst(Fits fits) const;

    std::vector<CoderEntry> items_;
};

} // namespace sendolin
