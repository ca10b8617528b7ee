#include "platform/SystemRandom.h"

#include "platform/Error.h"

#include <cerrno>

#include <sys/random.h>

namespace sendolin::platform {

void FillSystemRandom(unsigned char* buffer, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::getrandom(buffer, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error("Der Zufallsgenerator des Systems liefert keine Daten.");
        }
        buffer += got;
        count -= static_cast<std::size_t>(got);
    }
}

} // namespace sendolin::platform
