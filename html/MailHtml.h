// An HTML document made ready to go out as the HTML part of a message: each
// local image it shows becomes an inline file that the message carries, and
// its <img src>, or the url() of its CSS (a style attribute or a <style>
// element), refers to that file by "cid:" (RFC 2392). Images on the web
// (http:, https: and the like) and images referred to by cid: or data: stay
// as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sendolin::html {

class HtmlDocument;

// One file of the message's related part: its path and its Content-ID
// without the angle brackets.
struct InlineImage {
    std::string fileName;
    std::string contentId;

    bool operator==(const InlineImage&) const = default;
};

struct MailHtml {
    std::string html;
    std::vector<InlineImage> images;
};

// folder: where the HTML file lies, against which relative sources are read.
// extraFiles: further inline files (/I:), each referable as cid:<its file
// name>, in the order given; an image source naming one of them uses it.
// An image source is local when it is a relative or absolute path or a
// file: URL; each local file is embedded once however often it is shown. A
// local image that does not exist raises FileOpenError naming it, a file
// whose name is not that of an image (platform::MediaTypes) raises Error
// naming it. With
// charsetConverted the document's charset declarations are rewritten to
// UTF-8, the charset its text now has.
MailHtml PrepareMailHtml(const HtmlDocument& document, std::string_view folder,
                         const std::vector<std::string>& extraFiles, bool charsetConverted);

} // namespace sendolin::html
