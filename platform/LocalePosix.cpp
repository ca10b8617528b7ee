#include "platform/Locale.h"

#include <cstdlib>

namespace sendolin::platform {

std::string SystemLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

} // namespace sendolin::platform
