#include "html/TextAlternative.h"

#include "html/HtmlDocument.h"
#include "html/HtmlTree.h"
#include "platform/Text.h"

#include <algorithm>
#include <string_view>

namespace sendolin::html {

namespace {

bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Elements whose content no reader shows as text.
bool IsHidden(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_CANVAS: return true;
    default: return false;
    }
}

// Elements set apart from what stands around them by a blank line.
bool IsParagraph(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_ADDRESS: return true;
    default: return false;
    }
}

// Elements that begin and end a line of their own.
bool IsBlock(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_BODY: return true;
    default: return IsParagraph(tag);
    }
}

int HeadingLevel(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_H1: return 1;
    case GUMBO_TAG_H2: return 2;
    case GUMBO_TAG_H3: return 3;
    case GUMBO_TAG_H4: return 4;
    case GUMBO_TAG_H5: return 5;
    case GUMBO_TAG_H6: return 6;
    default: return 0;
    }
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && platform::SameText(text.substr(0, prefix.size()), prefix);
}

size_t CharacterCount(std::string_view text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The URL of an href as a browser takes it: the URL standard drops tabs and
// line breaks anywhere in it; other control characters would break the
// text's line too.
std::string UrlOf(std::string_view href)
{
    std::string url;
    for (char c : platform::Trim(href))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            url += c;
    return url;
}

// The number of cells of a table row.
int CellCount(const GumboNode& row)
{
    int cells = 0;
    const GumboVector& children = row.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT &&
            (child->v.element.tag == GUMBO_TAG_TD || child->v.element.tag == GUMBO_TAG_TH))
            ++cells;
    }
    return cells;
}

// Lays the document's text out line by line while the tree is walked.
class TextLayout {
public:
    void Enter(const GumboNode& node);
    void Leave(const GumboNode& node);
    std::vector<TextLine> Lines() &&;

    static bool Shows(const GumboNode& node)
    {
        return node.type != GUMBO_NODE_TEMPLATE && (node.type != GUMBO_NODE_ELEMENT || !IsHidden(node.v.element.tag));
    }

private:
    struct List {
        bool ordered;
        int next;
    };
    struct Link {
        std::string url;
        std::string text;
    };
    struct Row {
        bool cellsInLine;
        int cellsSeen;
    };

    void Text(std::string_view text);
    void Preformatted(std::string_view text);
    // Appends text that holds no white space of HTML's kind.
    void Word(std::string_view word);
    // Starts a new line; blankLines empty lines stand before the next text.
    void Break(int blankLines);
    // Ends the current line even when it is empty (<br>).
    void EndLine();
    void StartLineIfNeeded();
    void LeaveLink();

    std::vector<TextLine> lines_;
    TextLine line_;
    bool lineStarted_ = false;
    bool pendingSpace_ = false;
    int blankLinesBefore_ = 0;
    int preDepth_ = 0;
    int quoteDepth_ = 0;
    // Inside a cell of a row laid out on one line, breaks become blanks.
    int cellDepth_ = 0;
    std::vector<List> lists_;
    std::vector<Link> links_;
    std::vector<Row> rows_;
    std::string listMarker_;
};

void TextLayout::Enter(const GumboNode& node)
{
    if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE || node.type == GUMBO_NODE_CDATA) {
        if (preDepth_ > 0)
            Preformatted(node.v.text.text);
        else
            Text(node.v.text.text);
        return;
    }
    if (node.type != GUMBO_NODE_ELEMENT)
        return;
    const GumboTag tag = node.v.element.tag;
    if (IsBlock(tag))
        Break(IsParagraph(tag) && lists_.empty() ? 1 : 0);
    switch (tag) {
    case GUMBO_TAG_BR: EndLine(); break;
    case GUMBO_TAG_PRE: ++preDepth_; break;
    case GUMBO_TAG_BLOCKQUOTE: ++quoteDepth_; break;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL: {
        const std::string_view start = AttributeValue(node, "start");
        int first = 1;
        if (!start.empty() && start.find_first_not_of("0123456789") == std::string_view::npos && start.size() < 9)
            first = std::stoi(std::string(start));
        lists_.push_back({tag == GUMBO_TAG_OL, first});
        break;
    }
    case GUMBO_TAG_LI:
        if (lists_.empty()) {
            listMarker_ = "• ";
        } else {
            List& list = lists_.back();
            listMarker_ = std::string(2 * (lists_.size() - 1), ' ') +
                          (list.ordered ? std::to_string(list.next++) + ". " : std::string("• "));
        }
        break;
    case GUMBO_TAG_TR: rows_.push_back({CellCount(node) > 1 && cellDepth_ == 0, 0}); break;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        if (!rows_.empty() && rows_.back().cellsInLine) {
            if (rows_.back().cellsSeen++ > 0) {
                StartLineIfNeeded();
                line_.text += '\t';
                pendingSpace_ = false;
            }
            ++cellDepth_;
        }
        break;
    case GUMBO_TAG_A: links_.push_back({UrlOf(AttributeValue(node, "href")), {}}); break;
    case GUMBO_TAG_IMG: Text(AttributeValue(node, "alt")); break;
    case GUMBO_TAG_HR:
        StartLineIfNeeded();
        line_.text = std::string(20, '-');
        line_.wraps = false;
        break;
    default: break;
    }
}

void TextLayout::Leave(const GumboNode& node)
{
    if (node.type != GUMBO_NODE_ELEMENT)
        return;
    const GumboTag tag = node.v.element.tag;
    switch (tag) {
    case GUMBO_TAG_PRE: --preDepth_; break;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
        if (!lists_.empty())
            lists_.pop_back();
        break;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        if (!rows_.empty() && rows_.back().cellsInLine)
            --cellDepth_;
        break;
    case GUMBO_TAG_TR:
        if (!rows_.empty()) {
            if (rows_.back().cellsInLine)
                line_.wraps = false;
            rows_.pop_back();
        }
        break;
    case GUMBO_TAG_A: LeaveLink(); break;
    default: break;
    }
    const int level = HeadingLevel(tag);
    if (level > 0 && level <= 2 && lineStarted_) {
        const size_t width = std::min<size_t>(CharacterCount(line_.text), 76);
        Break(0);
        line_.text = std::string(width, level == 1 ? '=' : '-');
        line_.wraps = false;
        lineStarted_ = true;
    }
    if (IsBlock(tag))
        Break(IsParagraph(tag) && lists_.empty() ? 1 : 0);
    if (tag == GUMBO_TAG_BLOCKQUOTE)
        --quoteDepth_;
}

void TextLayout::LeaveLink()
{
    if (links_.empty())
        return;
    const Link link = std::move(links_.back());
    links_.pop_back();
    std::string_view url = link.url;
    if (url.empty() || url.starts_with('#') || StartsWithIgnoringCase(url, "javascript:"))
        return;
    if (StartsWithIgnoringCase(url, "mailto:"))
        url.remove_prefix(7);
    // A link that shows its own address needs it only once.
    if (platform::Trim(link.text) == url)
        return;
    pendingSpace_ = true;
    Word("<" + std::string(url) + ">");
}

void TextLayout::Text(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        if (IsHtmlSpace(text[pos])) {
            pendingSpace_ = true;
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && !IsHtmlSpace(text[end]))
            ++end;
        Word(text.substr(pos, end - pos));
        pos = end;
    }
}

void TextLayout::Preformatted(std::string_view text)
{
    for (;;) {
        const size_t end = text.find_first_of("\r\n");
        StartLineIfNeeded();
        line_.wraps = false;
        line_.text.append(text.substr(0, end));
        for (Link& link : links_)
            link.text.append(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        EndLine();
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
}

void TextLayout::Word(std::string_view word)
{
    const bool space =
        pendingSpace_ && lineStarted_ && !line_.text.empty() && line_.text.back() != ' ' && line_.text.back() != '\t';
    StartLineIfNeeded();
    if (space) {
        line_.text += ' ';
        for (Link& link : links_)
            link.text += ' ';
    }
    pendingSpace_ = false;
    // A no-break space (U+00A0) keeps words apart as a blank does.
    std::string text(word);
    for (size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at))
        text.replace(at, 2, " ");
    line_.text += text;
    for (Link& link : links_)
        link.text += text;
}

void TextLayout::StartLineIfNeeded()
{
    if (lineStarted_)
        return;
    // A blank line between a quote and what is not quoted belongs to neither.
    if (!lines_.empty())
        for (const int depth = std::min(lines_.back().quoteDepth, quoteDepth_); blankLinesBefore_ > 0;
             --blankLinesBefore_)
            lines_.push_back({{}, false, depth});
    blankLinesBefore_ = 0;
    lineStarted_ = true;
    line_ = {listMarker_, true, quoteDepth_};
    listMarker_.clear();
}

void TextLayout::Break(int blankLines)
{
    if (cellDepth_ > 0) {
        pendingSpace_ = true;
        return;
    }
    if (lineStarted_) {
        lines_.push_back(std::move(line_));
        line_ = {};
        lineStarted_ = false;
    }
    pendingSpace_ = false;
    blankLinesBefore_ = std::max(blankLinesBefore_, blankLines);
}

void TextLayout::EndLine()
{
    if (cellDepth_ > 0) {
        pendingSpace_ = true;
        return;
    }
    StartLineIfNeeded();
    lines_.push_back(std::move(line_));
    line_ = {};
    lineStarted_ = false;
    pendingSpace_ = false;
}

std::vector<TextLine> TextLayout::Lines() &&
{
    Break(0);
    for (TextLine& line : lines_) {
        // Blanks at the end of a line would make it a soft break of flowed
        // text; they show nothing.
        while (!line.text.empty() && (line.text.back() == ' ' || line.text.back() == '\t'))
            line.text.pop_back();
    }
    while (!lines_.empty() && lines_.back().text.empty())
        lines_.pop_back();
    return std::move(lines_);
}

} // namespace

FlowedText TextAlternative(const HtmlDocument& document)
{
    TextLayout layout;
    WalkTree(
        document.Root(),
        [&layout](const GumboNode& node) {
            if (!TextLayout::Shows(node))
                return false;
            layout.Enter(node);
            return true;
        },
        [&layout](const GumboNode& node) {
            if (TextLayout::Shows(node))
                layout.Leave(node);
        });
    return WrapFlowed(std::move(layout).Lines());
}

} // namespace sendolin::html
