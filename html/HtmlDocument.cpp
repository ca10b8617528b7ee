#include "html/HtmlDocument.h"

#include <gumbo.h>

namespace sendolin::html {

HtmlDocument::HtmlDocument(std::string text) : text_(std::move(text))
{
    GumboOptions options = kGumboDefaultOptions;
    // The parse errors of a broken document are of no use here, and a large
    // one would keep thousands of them.
    options.max_errors = 0;
    output_ = gumbo_parse_with_options(&options, text_.data(), text_.size());
}

HtmlDocument::~HtmlDocument()
{
    gumbo_destroy_output(&kGumboDefaultOptions, output_);
}

const GumboInternalNode& HtmlDocument::Root() const
{
    return *output_->root;
}

} // namespace sendolin::html
