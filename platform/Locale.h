// The language of the user's locale, which decides the code page of files
// that are not UTF-8 and the charsets that Japanese, Chinese and Korean text
// goes out in.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

enum class LocaleLanguage { SimplifiedChinese, TraditionalChinese, Japanese, Korean, Other };

// Language of a POSIX locale name such as "ja_JP.UTF-8" or "zh_TW".
LocaleLanguage LanguageOfLocale(std::string_view localeName);

// The user's locale language: from LC_ALL, else LC_CTYPE, else LANG, read
// once at the first call unless SetUserLocale chose it before.
LocaleLanguage UserLocaleLanguage();

// The user's locale as the system names it, in the form
// "language[_TERRITORY][.codeset][@modifier]": LC_ALL, LC_CTYPE or LANG on
// Linux ("C" when none is set), the user's default locale on Windows.
std::string SystemLocaleName();

// Makes the named locale the user's locale for the rest of the process.
void SetUserLocale(std::string_view localeName);

} // namespace sendolin::platform
