#include "platform/Locale.h"

#include "platform/WideText.h"

#include <windows.h>

namespace sendolin::platform {

std::string SystemLocaleName()
{
    // Windows names a locale "ja-JP"; the territory follows an underscore
    // in the form the program reads.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0)
        return "C";
    std::string text = Narrow(name);
    for (char& c : text)
        if (c == '-')
            c = '_';
    return text;
}

} // namespace sendolin::platform
