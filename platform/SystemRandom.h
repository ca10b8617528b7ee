// The system's cryptographic random source, for the random texts of
// platform/Random.h.
#pragma once

#include <cstddef>

namespace sendolin::platform {

// Fills the buffer; Error "Der Zufallsgenerator des Systems liefert keine
// Daten." when the system gives none.
void FillSystemRandom(unsigned char* buffer, std::size_t count);

} // namespace sendolin::platform
