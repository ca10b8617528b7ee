/*
 * Turns the text of an XML document into a tree of XmlElement values by recursive descent, in one
 * forward pass. ReadXml hands the text to a Parser, whose methods share one position and move it
 * past what they have recognised. Document checks the encoding first, then takes the declaration,
 * the root element and what may surround it; Element calls itself for children and collects
 * attributes and text on the way. The first violation throws through Fail, so no partial tree
 * reaches the caller. The lookups on XmlElement serve the finished tree, and Attribute also serves
 * the parser.
 */
#include "compose/XmlReader.h"

#include "platform/Charsets.h"
#include "platform/Error.h"

#include <algorithm>

namespace sendolin {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// XML 1.0, section 2.3: names begin with a letter, "_" or ":"; characters
// outside ASCII are taken as name characters without the finer table.
bool IsNameStart(char c)
{
    // Each byte of a multi-byte UTF-8 character is at least 0x80, so such a character passes byte
    // by byte.
    return IsAsciiLetter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.';
}

// XML 1.0, section 2.2: the characters a document may hold.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

class Parser {
public:
    explicit Parser(std::string_view document) : doc_(document) {}

    XmlElement Document()
    {
        // The whole text is checked at once, so that the later steps can copy single bytes without
        // passing on broken characters.
        if (!platform::IsValidUtf8(doc_))
            Fail("sie ist nicht in UTF-8 geschrieben");
        Skip("\xEF\xBB\xBF");
        // The white space after the name tells the declaration from an instruction such as
        // xml-stylesheet, which Misc skips.
        if (At("<?xml") && pos_ + 5 < doc_.size() && IsSpace(doc_[pos_ + 5]))
            Declaration();
        Misc();
        if (!At("<"))
            Fail("das Wurzelelement fehlt");
        // The root counts as level 1, so 64 nested levels pass and the 65th fails.
        XmlElement root = Element(1);
        Misc();
        if (pos_ < doc_.size())
            Fail("nach dem Wurzelelement folgt weiterer Inhalt");
        return root;
    }

private:
    [[noreturn]] void Fail(std::string_view why) const
    {
        const auto line = 1 + std::count(doc_.begin(), doc_.begin() + static_cast<std::ptrdiff_t>(pos_), '\n');
        throw Error("Die XML-Datei ist fehlerhaft (Zeile " + std::to_string(line) + "): " + std::string(why) + ".");
    }

    bool At(std::string_view text) const { return doc_.substr(pos_).starts_with(text); }

    bool Skip(std::string_view text)
    {
        if (!At(text))
            return false;
        pos_ += text.size();
        return true;
    }

    void Expect(std::string_view text)
    {
        if (!Skip(text))
            Fail("erwartet wird „" + std::string(text) + "“");
    }

    bool SkipSpace()
    {
        const size_t start = pos_;
        while (pos_ < doc_.size() && IsSpace(doc_[pos_]))
            ++pos_;
        // Element uses the answer to insist on white space before an attribute.
        return pos_ > start;
    }

    // Everything up to the end marker, which is passed over.
    std::string_view Until(std::string_view end, std::string_view what)
    {
        const size_t found = doc_.find(end, pos_);
        if (found == std::string_view::npos)
            Fail(std::string(what) + " ist nicht abgeschlossen");
        // A view into the document, not a copy.
        const std::string_view inside = doc_.substr(pos_, found - pos_);
        pos_ = found + end.size();
        return inside;
    }

    std::string Name()
    {
        if (pos_ >= doc_.size() || !IsNameStart(doc_[pos_]))
            Fail("ein Name fehlt");
        const size_t start = pos_;
        while (pos_ < doc_.size() && IsNameChar(doc_[pos_]))
            ++pos_;
        return std::string(doc_.substr(start, pos_ - start));
    }

    // XML 1.0, section 2.8: version, encoding and standalone; only UTF-8
    // is read.
    void Declaration()
    {
        // Passes the five characters of the opening mark, which Document has already matched.
        pos_ += 5;
        while (true) {
            SkipSpace();
            if (Skip("?>"))
                return;
            const std::string name = Name();
            SkipSpace();
            Expect("=");
            SkipSpace();
            const std::string value = AttributeValue();
            // Lowered for the comparison only, so UTF-8 and utf-8 both pass while the message
            // keeps the document's own spelling.
            std::string lower = value;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
            if (name == "encoding" && lower != "utf-8")
                Fail("sie ist in " + value + " geschrieben; gelesen wird nur UTF-8");
        }
    }

    // Whitespace, comments and processing instructions around the root; a
    // document type declaration is refused.
    void Misc()
    {
        while (true) {
            SkipSpace();
            if (At("<!--"))
                Comment();
            else if (At("<!DOCTYPE"))
                Fail("Dokumenttyp-Deklarationen (DOCTYPE) und Entitäten werden nicht gelesen");
            else if (At("<?"))
                ProcessingInstruction();
            else
                return;
        }
    }

    // XML 1.0, section 2.5: "--" must not occur inside a comment.
    void Comment()
    {
        pos_ += 4;
        const std::string_view text = Until("-->", "Ein Kommentar");
        // The search stops at the first end marker, so a comment closed with three hyphens leaves
        // one at the end of the text; the second test catches it.
        if (text.find("--") != std::string_view::npos || text.ends_with("-"))
            Fail("ein Kommentar enthält „--“");
    }

    void ProcessingInstruction()
    {
        pos_ += 2;
        // Lowered so that XML or Xml is refused as a target too.
        std::string target = Name();
        std::transform(target.begin(), target.end(), target.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (target == "xml")
            Fail("die XML-Deklaration steht nicht am Anfang");
        Until("?>", "Eine Verarbeitungsanweisung");
    }

    // After "&": one of the five predefined entities (section 4.6) or a
    // character reference (section 4.1).
    std::string Reference()
    {
        // The search runs to the next semicolon wherever it stands, so a bare ampersand ends as an
        // unknown entity or, with no semicolon after it, as unclosed.
        const std::string_view body = Until(";", "Ein Verweis mit „&“");
        if (body.starts_with("#")) {
            const bool hex = body.starts_with("#x");
            const std::string_view digits = body.substr(hex ? 2 : 1);
            char32_t code = 0;
            // Eight digits at most keep the sum within 32 bits: the largest is FFFFFFFF in
            // hexadecimal.
            const bool valid =
                !digits.empty() && digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), [hex](char c) {
                    return IsDigit(c) || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                });
            if (valid) {
                for (const char c : digits) {
                    // Setting bit 0x20 makes a capital letter small, so A and a both give 10. The
                    // digits 20AC run through 2, 32 and 522 to 8364, the euro sign.
                    const char32_t digit =
                        IsDigit(c) ? static_cast<char32_t>(c - '0') : static_cast<char32_t>((c | 0x20) - 'a' + 10);
                    code = code * (hex ? 16 : 10) + digit;
                }
            }
            // Well-formed digits are not enough: 0, surrogates such as D800 and values above
            // 10FFFF are refused here.
            if (!valid || !IsXmlChar(code))
                Fail("der Zeichenverweis „&" + std::string(body) + ";“ nennt kein erlaubtes Zeichen");
            std::string character;
            platform::AppendUtf8(character, code);
            return character;
        }
        static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
            {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""},
        };
        // The replacement is not scanned again, so an escaped ampersand followed by "lt;" stays as
        // those four characters.
        for (const auto& [name, value] : kEntities)
            if (body == name)
                return std::string(value);
        Fail("die Entität „&" + std::string(body) + ";“ ist unbekannt");
    }

    // A character of text or of an attribute value, a line end normalised
    // to LF (section 2.11); control characters are refused.
    void TakeCharacter(std::string& out)
    {
        // Takes one byte, so the caller must have made sure that one is left. CR LF is consumed
        // together and adds a single line feed.
        const char c = doc_[pos_++];
        if (c == '\r') {
            Skip("\n");
            out += '\n';
            return;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
            Fail("sie enthält ein Steuerzeichen");
        out += c;
    }

    // Section 3.3.3: tabs and line ends in an attribute value become blanks.
    std::string AttributeValue()
    {
        if (pos_ >= doc_.size() || (doc_[pos_] != '"' && doc_[pos_] != '\''))
            Fail("ein Attributwert steht nicht in Anführungszeichen");
        const char quote = doc_[pos_++];
        std::string value;
        while (true) {
            if (pos_ >= doc_.size())
                Fail("ein Attributwert ist nicht abgeschlossen");
            const char c = doc_[pos_];
            if (c == quote) {
                ++pos_;
                return value;
            }
            if (c == '<')
                Fail("ein Attributwert enthält „<“");
            // A resolved reference skips the replacement below, so a line feed written as a
            // character reference survives while a literal one becomes a blank.
            if (c == '&') {
                ++pos_;
                value += Reference();
                continue;
            }
            TakeCharacter(value);
            // TakeCharacter adds exactly one byte whenever it returns, so back() exists here.
            if (value.back() == '\t' || value.back() == '\n')
                value.back() = ' ';
        }
    }

    // Expects the position on the opening bracket. Reads the start tag, then the content up to the
    // matching end tag, recursing once for each child. The depth is tested before anything is
    // read, which bounds the stack.
    XmlElement Element(int depth)
    {
        if (depth > kMaxXmlDepth)
            Fail("die Elemente sind tiefer als " + std::to_string(kMaxXmlDepth) + " Ebenen verschachtelt");
        ++pos_;
        XmlElement element;
        element.name = Name();
        while (true) {
            // Remembered rather than demanded at once, since the closing bracket may follow
            // directly but an attribute may not.
            const bool spaced = SkipSpace();
            if (Skip("/>"))
                return element;
            if (Skip(">"))
                break;
            if (!spaced)
                Fail("im Element <" + element.name + "> fehlt ein Leerzeichen vor einem Attribut");
            std::string name = Name();
            SkipSpace();
            Expect("=");
            SkipSpace();
            std::string value = AttributeValue();
            // Tested before adding, so names stay unique and a lookup has at most one match.
            if (element.Attribute(name))
                Fail("das Attribut „" + name + "“ steht zweimal im Element <" + element.name + ">");
            element.attributes.emplace_back(std::move(name), std::move(value));
        }
        // Text on both sides of a child runs together: x, a child, then y leaves the text xy and
        // one entry in children.
        while (true) {
            if (pos_ >= doc_.size())
                Fail("das Element <" + element.name + "> ist nicht geschlossen");
            if (Skip("</")) {
                const std::string end = Name();
                SkipSpace();
                Expect(">");
                if (end != element.name)
                    Fail("</" + end + "> schließt das Element <" + element.name + "> nicht");
                return element;
            }
            // Longer marks are tried before their beginnings: if the plain bracket came first, a
            // comment would be read as a child element and fail for lack of a name.
            if (At("<!--"))
                Comment();
            else if (Skip("<![CDATA["))
                element.text += Until("]]>", "Ein CDATA-Abschnitt");
            else if (At("<?"))
                ProcessingInstruction();
            else if (At("<!"))
                Fail("Deklarationen stehen nicht innerhalb von Elementen");
            else if (At("<"))
                element.children.push_back(Element(depth + 1));
            else if (Skip("&"))
                element.text += Reference();
            else if (At("]]>"))
                Fail("„]]>“ steht außerhalb eines CDATA-Abschnitts");
            else
                TakeCharacter(element.text);
        }
    }

    // Only a view: the caller's document must stay alive while the parser runs.
    std::string_view doc_;
    // Never beyond the document's end, because substr in At would throw there; it moves only past
    // bytes already checked.
    size_t pos_ = 0;
};

} // namespace

// Names are compared exactly, so case and prefix count. An attribute that is present but empty
// gives an empty string, not none.
std::optional<std::string> XmlElement::Attribute(std::string_view attributeName) const
{
    for (const auto& [name, value] : attributes)
        if (name == attributeName)
            return value;
    return std::nullopt;
}

// Looks at direct children only. The pointer leads into this element's own vector and is valid
// only while the element lives and that vector is unchanged.
const XmlElement* XmlElement::Child(std::string_view childName) const
{
    for (const XmlElement& child : children)
        if (child.name == childName)
            return &child;
    return nullptr;
}

// The pointers are bound to this element as in Child; no match gives an empty vector.
std::vector<const XmlElement*> XmlElement::Children(std::string_view childName) const
{
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children)
        if (child.name == childName)
            found.push_back(&child);
    return found;
}

XmlElement ReadXml(std::string_view document)
{
    // The tree owns its strings, so the document may be released after the call.
    return Parser(document).Document();
}

} // namespace sendolin
