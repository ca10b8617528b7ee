// The url() references of a style sheet or a style attribute, read by the
// tokenizing rules of CSS Syntax Level 3 (section 4.3.6, "consume a url
// token", and 4.3.5 for a url whose address is a quoted string), so that
// "url(" in a comment or a string is no reference.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sendolin::html {

// The CSS with each url() the function gives a new address for replaced by
// url(<that address>); an empty answer leaves the reference as it stands.
// The function gets the address with its escapes resolved. The new
// address must need no quotes (a cid: URL).
std::string ReplaceCssUrls(std::string_view css, const std::function<std::string(const std::string& url)>& replace);

} // namespace sendolin::html
