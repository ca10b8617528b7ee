// Reading the parser's tree: attributes, the charset declaration and a walk
// through every node. Used inside this folder only; the parser's types stay
// out of its other headers.
#pragma once

#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

namespace sendolin::html {

class HtmlDocument;

// The attribute of an element, or null.
const GumboAttribute* FindAttribute(const GumboNode& element, const char* name);
// Its value, empty when it is missing.
std::string_view AttributeValue(const GumboNode& element, const char* name);

// The charset a meta element declares ("charset", or "charset=" in the
// "content" of http-equiv="Content-Type"), with the attribute that holds it;
// null attribute when the element declares none.
struct CharsetDeclaration {
    const GumboAttribute* attribute = nullptr;
    std::string label;
};
CharsetDeclaration CharsetOfMeta(const GumboNode& element);

// The charset the document's first declaration names; empty without one.
std::string DeclaredCharset(const HtmlDocument& document);

// Calls enter for every node in document order and leave once its children
// have been walked (the children of elements and templates only). A deep
// document does not deepen the call stack. enter returns false to skip the
// node's children; leave is then called all the same.
template <class Enter, class Leave>
void WalkTree(const GumboNode& root, Enter&& enter, Leave&& leave)
{
    struct Step {
        const GumboNode* node;
        unsigned next;
    };
    std::vector<Step> path;
    const auto children = [](const GumboNode& node) -> const GumboVector* {
        if (node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE)
            return &node.v.element.children;
        if (node.type == GUMBO_NODE_DOCUMENT)
            return &node.v.document.children;
        return nullptr;
    };
    const auto begin = [&](const GumboNode& node) {
        if (enter(node) && children(node) != nullptr)
            path.push_back({&node, 0});
        else
            leave(node);
    };
    begin(root);
    while (!path.empty()) {
        Step& step = path.back();
        const GumboVector& list = *children(*step.node);
        if (step.next < list.length) {
            const auto* child = static_cast<const GumboNode*>(list.data[step.next++]);
            begin(*child);
        } else {
            const GumboNode& done = *step.node;
            path.pop_back();
            leave(done);
        }
    }
}

} // namespace sendolin::html
