// A small, strict reader of XML 1.0 documents for the configuration files
// that providers publish: elements, attributes, character data, the five
// predefined entities and character references, comments, CDATA sections
// and processing instructions (skipped). A document type declaration is
// refused, and with it every entity declaration, so that a document can
// neither reach outside itself nor grow by expansion. Namespaces are not
// resolved: a prefixed name keeps its prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sendolin {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // in document order
    // The character data directly inside the element, CDATA included,
    // entities and references resolved; the children's text is theirs.
    std::string text;
    std::vector<XmlElement> children;

    // The value of the attribute; none when the element has none by that name.
    std::optional<std::string> Attribute(std::string_view attributeName) const;
    // The first child of that name; null when there is none.
    const XmlElement* Child(std::string_view childName) const;
    // Every child of that name, in document order.
    std::vector<const XmlElement*> Children(std::string_view childName) const;
};

// Elements may nest this deep; a deeper document is refused rather than
// read into a stack without end.
inline constexpr int kMaxXmlDepth = 64;

// The document's root element. Raises Error (German, naming the line) when
// the document is not well-formed XML in UTF-8, declares a document type,
// or nests deeper than kMaxXmlDepth.
XmlElement ReadXml(std::string_view document);

} // namespace sendolin
