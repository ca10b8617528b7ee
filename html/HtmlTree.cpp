#include "html/HtmlTree.h"

#include "html/HtmlDocument.h"
#include "platform/Text.h"

namespace sendolin::html {

namespace {

bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The HTML standard's algorithm for extracting a character encoding from a
// meta element's "content": the value after the first "charset" that an
// "=" follows, quoted or up to a blank or ";".
std::string CharsetOfContent(std::string_view content)
{
    for (size_t at = 0; at + 7 <= content.size(); ++at) {
        if (!platform::SameText(content.substr(at, 7), "charset"))
            continue;
        size_t pos = at + 7;
        while (pos < content.size() && IsHtmlSpace(content[pos]))
            ++pos;
        if (pos == content.size() || content[pos] != '=') {
            at = pos - 1;
            continue;
        }
        ++pos;
        while (pos < content.size() && IsHtmlSpace(content[pos]))
            ++pos;
        if (pos < content.size() && (content[pos] == '"' || content[pos] == '\'')) {
            const char quote = content[pos++];
            const size_t end = content.find(quote, pos);
            return end == std::string_view::npos ? std::string() : std::string(content.substr(pos, end - pos));
        }
        size_t end = pos;
        while (end < content.size() && !IsHtmlSpace(content[end]) && content[end] != ';')
            ++end;
        return std::string(content.substr(pos, end - pos));
    }
    return {};
}

} // namespace

const GumboAttribute* FindAttribute(const GumboNode& element, const char* name)
{
    if (element.type != GUMBO_NODE_ELEMENT)
        return nullptr;
    return gumbo_get_attribute(&element.v.element.attributes, name);
}

std::string_view AttributeValue(const GumboNode& element, const char* name)
{
    const GumboAttribute* attribute = FindAttribute(element, name);
    return attribute != nullptr ? std::string_view(attribute->value) : std::string_view();
}

CharsetDeclaration CharsetOfMeta(const GumboNode& element)
{
    if (element.type != GUMBO_NODE_ELEMENT || element.v.element.tag != GUMBO_TAG_META)
        return {};
    if (const GumboAttribute* charset = FindAttribute(element, "charset"))
        return {charset, std::string(platform::Trim(charset->value))};
    if (!platform::SameText(platform::Trim(AttributeValue(element, "http-equiv")), "content-type"))
        return {};
    const GumboAttribute* content = FindAttribute(element, "content");
    if (content == nullptr)
        return {};
    std::string label = CharsetOfContent(content->value);
    if (label.empty())
        return {};
    return {content, std::move(label)};
}

std::string DeclaredCharset(const HtmlDocument& document)
{
    std::string label;
    WalkTree(
        document.Root(),
        [&label](const GumboNode& node) {
            if (label.empty())
                label = CharsetOfMeta(node).label;
            return label.empty();
        },
        [](const GumboNode&) {});
    return label;
}

} // namespace sendolin::html
