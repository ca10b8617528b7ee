#include "html/CssUrls.h"

#include <algorithm>

namespace sendolin::html {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value of a hexadecimal digit, -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A name goes on through letters, digits, "-", "_", escapes and all of
// Unicode (CSS Syntax 4.2, "ident code point").
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80 || c == '\\';
}

void AppendUtf8(std::string& text, unsigned long code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// CSS Syntax 4.3.7: the escape after a backslash at i; i moves past it.
void ConsumeEscape(std::string_view css, size_t& i, std::string& out)
{
    if (i >= css.size())
        return;
    if (HexValue(css[i]) < 0) {
        out += css[i++];
        return;
    }
    unsigned long code = 0;
    for (int digits = 0; digits < 6 && i < css.size() && HexValue(css[i]) >= 0; ++digits, ++i)
        code = code * 16 + static_cast<unsigned long>(HexValue(css[i]));
    if (i < css.size() && IsBlank(css[i]))
        ++i;
    AppendUtf8(out, code);
}

// A quoted string from its opening quote at i; i moves past its end. False
// for a string that a line break cuts off.
bool ConsumeString(std::string_view css, size_t& i, std::string& out)
{
    const char quote = css[i++];
    while (i < css.size()) {
        const char c = css[i++];
        if (c == quote)
            return true;
        if (c == '\n')
            return false;
        if (c == '\\') {
            if (i < css.size() && css[i] == '\n')
                ++i;
            else
                ConsumeEscape(css, i, out);
        } else {
            out += c;
        }
    }
    return true;
}

// The url's address from just after "url(" at i, and i past its ")";
// false when it is no valid url token.
bool ConsumeUrl(std::string_view css, size_t& i, std::string& url)
{
    while (i < css.size() && IsBlank(css[i]))
        ++i;
    if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
        if (!ConsumeString(css, i, url))
            return false;
        while (i < css.size() && IsBlank(css[i]))
            ++i;
        return i < css.size() && css[i++] == ')';
    }
    while (i < css.size()) {
        const char c = css[i++];
        if (c == ')')
            return true;
        if (IsBlank(c)) {
            while (i < css.size() && IsBlank(css[i]))
                ++i;
            return i < css.size() && css[i++] == ')';
        }
        if (c == '"' || c == '\'' || c == '(')
            return false;
        if (c == '\\')
            ConsumeEscape(css, i, url);
        else
            url += c;
    }
    return false;
}

bool StartsUrl(std::string_view css, size_t i)
{
    if (i + 4 > css.size() || (i > 0 && IsNameChar(css[i - 1])))
        return false;
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    return lower(css[i]) == 'u' && lower(css[i + 1]) == 'r' && lower(css[i + 2]) == 'l' && css[i + 3] == '(';
}

} // namespace

std::string ReplaceCssUrls(std::string_view css, const std::function<std::string(const std::string& url)>& replace)
{
    std::string result;
    result.reserve(css.size());
    size_t i = 0;
    while (i < css.size()) {
        const size_t start = i;
        if (css.substr(i, 2) == "/*") {
            const size_t end = css.find("*/", i + 2);
            i = end == std::string_view::npos ? css.size() : end + 2;
        } else if (css[i] == '"' || css[i] == '\'') {
            std::string ignored;
            ConsumeString(css, i, ignored);
        } else if (css[i] == '\\') {
            i = std::min(i + 2, css.size());
        } else if (StartsUrl(css, i)) {
            i += 4;
            std::string url;
            if (ConsumeUrl(css, i, url)) {
                const std::string address = replace(url);
                if (!address.empty()) {
                    result += "url(" + address + ")";
                    continue;
                }
            }
        } else {
            ++i;
        }
        result.append(css, start, i - start);
    }
    return result;
}

} // namespace sendolin::html
