// An HTML document read into a tree by the parsing rules of the HTML
// standard, so that broken markup is read as a browser reads it: missing end
// tags, stray text, entities without their ";".
#pragma once

#include <string>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace sendolin::html {

class HtmlDocument {
public:
    // text: the document as UTF-8.
    explicit HtmlDocument(std::string text);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The text the tree was read from; the tree's positions are offsets in it.
    const std::string& Text() const { return text_; }
    // The html element.
    const GumboInternalNode& Root() const;

private:
    std::string text_;
    GumboInternalOutput* output_;
};

} // namespace sendolin::html
