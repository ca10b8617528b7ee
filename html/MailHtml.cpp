#include "html/MailHtml.h"

#include "html/CssUrls.h"
#include "html/HtmlDocument.h"
#include "html/HtmlTree.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "platform/PlatformErrors.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace sendolin::html {

namespace {

// A piece of the document's text replaced by another.
struct Edit {
    size_t offset;
    size_t length;
    std::string text;
};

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

// RFC 3986, section 2.1: "%20" and the like stand for their byte.
std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The scheme of a URL (RFC 3986, section 3.1), in lower case; empty for a
// path. One letter before ":" is a Windows drive, not a scheme.
std::string SchemeOf(std::string_view source)
{
    const size_t colon = source.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        const char c = source[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return {};
    }
    std::string scheme(source.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return scheme;
}

bool StartsWithDrive(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// The path of a file: URL (RFC 8089): "file:///C:/x" and "file://C:/x"
// are C:/x, "file:///x" and "file://localhost/x" are /x.
std::string FileUrlPath(std::string_view url)
{
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        if (!StartsWithDrive(rest)) {
            const size_t slash = rest.find('/');
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        }
    }
    // "/C:/x": a drive letter after the root.
    if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':')
        rest.remove_prefix(1);
    return PercentDecoded(rest);
}

// The local file an image source names, or empty when it names none.
std::string LocalFileOf(std::string_view source, std::string_view folder)
{
    source = platform::Trim(source);
    if (source.empty() || source.starts_with("//") || source.starts_with('#'))
        return {};
    const std::string scheme = SchemeOf(source);
    if (scheme == "file")
        return FileUrlPath(source);
    if (!scheme.empty())
        return {};
    // A query or a fragment means nothing to a file.
    const std::string path = PercentDecoded(source.substr(0, source.find_first_of("?#")));
    if (platform::SystemPath(path).is_absolute() || folder.empty())
        return path;
    return platform::Utf8Path(platform::SystemPath(folder) / platform::SystemPath(path));
}

// The same file however its path is written.
std::string FileKey(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(platform::SystemPath(path), error);
    return error ? path : platform::Utf8Path(canonical);
}

// A Content-ID made of the file's name: its letters, digits and ".-_"
// (RFC 2392 refers to it in a URL, which takes them as they are).
std::string ContentIdOf(std::string_view fileName, const std::set<std::string>& taken)
{
    std::string base;
    for (char c : platform::FileNameOfPath(fileName)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        base += plain ? c : '_';
    }
    if (base.empty())
        base = "bild";
    std::string id = base;
    for (int n = 2; taken.count(id) != 0; ++n)
        id = std::to_string(n) + "." + base;
    return id;
}

class ImageCollector {
public:
    explicit ImageCollector(std::string_view folder) : folder_(folder) {}

    // The Content-ID of the file, which is embedded the first time.
    // Only a file given as a further inline file has a Content-ID of its
    // own; a source of the HTML must name an image.
    const std::string& Embed(const std::string& path, std::string contentId)
    {
        const std::string key = FileKey(path);
        const auto known = idsByFile_.find(key);
        if (known != idsByFile_.end())
            return known->second;
        if (!platform::FileExists(path))
            throw platform::FileOpenError(path);
        if (contentId.empty()) {
            // The HTML may come from elsewhere than the one who sends it (a
            // report with text of customers in it): what it shows of the
            // sender's files must at least be an image, not any file.
            if (!platform::MediaTypes::System().TypeOf(platform::FileNameOfPath(path)).starts_with("image/"))
                throw Error("Die Datei „" + path + "“, die die HTML-Datei als Bild zeigt, ist kein Bild.",
                            FailureKind::InputData);
            contentId = ContentIdOf(path, taken_);
        }
        taken_.insert(contentId);
        images_.push_back({path, contentId});
        return idsByFile_.emplace(key, std::move(contentId)).first->second;
    }

    // The cid: URL of a local image source, or empty for any other source.
    std::string CidUrlOf(std::string_view source)
    {
        const std::string path = LocalFileOf(source, folder_);
        return path.empty() ? std::string() : "cid:" + Embed(path, {});
    }

    std::vector<InlineImage> Images() && { return std::move(images_); }

private:
    std::string folder_;
    std::vector<InlineImage> images_;
    std::map<std::string, std::string> idsByFile_;
    std::set<std::string> taken_;
};

// The attribute's value as it stands in the text, quotes included, replaced
// by the value given, in double quotes. The value points into the text.
Edit ReplaceValue(const std::string& text, const GumboAttribute& attribute, std::string_view value)
{
    return {static_cast<size_t>(attribute.original_value.data - text.data()), attribute.original_value.length,
            "\"" + std::string(value) + "\""};
}

// A value for an attribute in double quotes.
std::string AttributeText(std::string_view value)
{
    std::string text;
    for (char c : value) {
        if (c == '&')
            text += "&amp;";
        else if (c == '"')
            text += "&quot;";
        else
            text += c;
    }
    return text;
}

// The local images of a style attribute and of a style element (CSS
// background images and the like), as those of <img src>.
void EmbedStyleImages(const std::string& text, const GumboNode& element, ImageCollector& images,
                      std::vector<Edit>& edits)
{
    const auto cidUrl = [&images](const std::string& url) { return images.CidUrlOf(url); };
    const GumboAttribute* style = FindAttribute(element, "style");
    if (style != nullptr && style->original_value.data != nullptr) {
        const std::string css = ReplaceCssUrls(style->value, cidUrl);
        if (css != style->value)
            edits.push_back(ReplaceValue(text, *style, AttributeText(css)));
    }
    if (element.v.element.tag != GUMBO_TAG_STYLE)
        return;
    const GumboVector& children = element.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type != GUMBO_NODE_TEXT || child->v.text.original_text.data == nullptr)
            continue;
        const std::string_view sheet(child->v.text.original_text.data, child->v.text.original_text.length);
        const std::string css = ReplaceCssUrls(sheet, cidUrl);
        if (css != sheet)
            edits.push_back({static_cast<size_t>(sheet.data() - text.data()), sheet.size(), css});
    }
}

std::string Applied(const std::string& text, std::vector<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
    std::string result;
    result.reserve(text.size() + edits.size() * 32);
    size_t from = 0;
    for (const Edit& edit : edits) {
        result.append(text, from, edit.offset - from);
        result += edit.text;
        from = edit.offset + edit.length;
    }
    result.append(text, from, std::string::npos);
    return result;
}

} // namespace

MailHtml PrepareMailHtml(const HtmlDocument& document, std::string_view folder,
                         const std::vector<std::string>& extraFiles, bool charsetConverted)
{
    ImageCollector images(folder);
    for (const std::string& file : extraFiles)
        images.Embed(file, std::string(platform::FileNameOfPath(file)));

    std::vector<Edit> edits;
    WalkTree(
        document.Root(),
        [&](const GumboNode& node) {
            if (node.type != GUMBO_NODE_ELEMENT)
                return true;
            const GumboAttribute* source = node.v.element.tag == GUMBO_TAG_IMG ? FindAttribute(node, "src") : nullptr;
            // An attribute the parser made up has no text to replace.
            if (source != nullptr && source->original_value.data != nullptr) {
                const std::string url = images.CidUrlOf(source->value);
                if (!url.empty())
                    edits.push_back(ReplaceValue(document.Text(), *source, url));
            }
            EmbedStyleImages(document.Text(), node, images, edits);
            if (charsetConverted) {
                const CharsetDeclaration declaration = CharsetOfMeta(node);
                if (declaration.attribute != nullptr && declaration.attribute->original_value.data != nullptr)
                    edits.push_back(ReplaceValue(document.Text(), *declaration.attribute,
                                                 platform::SameText(declaration.attribute->name, "charset")
                                                     ? "utf-8"
                                                     : "text/html; charset=utf-8"));
            }
            return true;
        },
        [](const GumboNode&) {});
    return {Applied(document.Text(), std::move(edits)), std::move(images).Images()};
}

} // namespace sendolin::html
