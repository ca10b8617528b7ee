// Feeds a coder the fuzz input in pieces of any size, after a buffer size
// of any value: what the coders meet when a file is read in blocks.
#pragma once

#include "coders/Coder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

struct CodedPieces {
    std::string input; // the pieces joined
    std::string coded; // what the coder gave for them, finished
};

inline CodedPieces CodeInPieces(FuzzedDataProvider& provider, sendolin::Coder& coder)
{
    coder.ResizeBuffer(provider.ConsumeIntegralInRange<uint32_t>(0, 300));
    CodedPieces result;
    while (provider.remaining_bytes() > 0) {
        const std::string piece = provider.ConsumeRandomLengthString(500);
        result.input += piece;
        result.coded += coder.FeedInput(piece);
    }
    result.coded += coder.FinishInput();
    return result;
}
