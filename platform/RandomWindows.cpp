#include "platform/SystemRandom.h"

#include "platform/Error.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace sendolin::platform {

void FillSystemRandom(unsigned char* buffer, std::size_t count)
{
    while (count > 0) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 30));
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, buffer, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            throw Error("Der Zufallsgenerator des Systems liefert keine Daten.");
        buffer += part;
        count -= part;
    }
}

} // namespace sendolin::platform
