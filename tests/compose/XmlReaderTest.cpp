// The strict XML reader: what a well-formed document yields, and every kind
// of document it refuses, with the reason in its message.
#include "compose/XmlReader.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

namespace sendolin::test {
namespace {

// The element as one line: name, attributes, text in brackets, children.
std::string Outline(const XmlElement& element)
{
    std::string text = element.name;
    for (const auto& [name, value] : element.attributes)
        text += " " + name + "=" + value;
    text += "[" + element.text + "]";
    for (const XmlElement& child : element.children)
        text += "(" + Outline(child) + ")";
    return text;
}

// Elements "a" inside each other, depth deep, each closed.
std::string Nested(int depth)
{
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<a>";
    for (int i = 0; i < depth; ++i)
        document += "</a>";
    return document;
}

struct ReadCase {
    const char* name;
    std::string document;
    std::string outline;
};

TEST(XmlReaderTest, AWellFormedDocumentYieldsItsElementsAttributesAndText)
{
    const ReadCase cases[] = {
        {"the five entities and character references", R"(<a t="x &amp; &#x41;&#66;">&lt;b&gt; &apos;&quot;</a>)",
         "a t=x & AB[<b> '\"]"},
        {"CDATA keeps markup as text", "<a><![CDATA[<not> & markup]]></a>", "a[<not> & markup]"},
        {"declaration, comments and processing instructions are passed over",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- vorn -->\n<a><!-- innen --><?pi data?>x</a>\n<!-- hinten -->",
         "a[x]"},
        {"nested and empty elements, single quotes", "<a><b/><c k='v'>t</c></a>", "a[](b[])(c k=v[t])"},
        {"byte-order mark, CR LF as LF", "\xEF\xBB\xBF<a>1\r\n2\r3</a>", "a[1\n2\n3]"},
        {"UTF-8 text and a reference beyond ASCII", "<a>Grüße &#x20AC;&#128512;</a>", "a[Grüße €😀]"},
        {"tabs and line ends in an attribute become blanks", "<a v=\"1\t2\n3\"/>", "a v=1 2 3[]"},
        {"prefixed names keep their prefix", "<p:a xmlns:p=\"urn:x\"><p:b/></p:a>", "p:a xmlns:p=urn:x[](p:b[])"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(Outline(ReadXml(c.document)), c.outline);
        } catch (const Error& failure) {
            ADD_FAILURE() << failure.what();
        }
    }
}

TEST(XmlReaderTest, ChildAndAttributeFindByName)
{
    const XmlElement root = ReadXml("<r a=\"1\"><x>1</x><y/><x>2</x></r>");
    EXPECT_EQ(root.Attribute("a"), "1");
    EXPECT_EQ(root.Attribute("b"), std::nullopt);
    ASSERT_NE(root.Child("x"), nullptr);
    EXPECT_EQ(root.Child("x")->text, "1");
    EXPECT_EQ(root.Child("z"), nullptr);
    const std::vector<const XmlElement*> xs = root.Children("x");
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[1]->text, "2");
}

struct RefusedCase {
    const char* name;
    std::string document;
    std::string reason; // a part of the message
};

TEST(XmlReaderTest, ADocumentThatIsNotWellFormedOrDeclaresATypeIsRefused)
{
    const RefusedCase cases[] = {
        {"a document type", "<!DOCTYPE a>\n<a/>", "DOCTYPE"},
        {"an entity declaration", "<!DOCTYPE a [<!ENTITY x \"yyyy\">]><a>&x;</a>", "DOCTYPE"},
        {"a declaration inside an element", "<a><!ENTITY x \"y\"></a>", "Deklarationen"},
        {"an unknown entity", "<a>&nbsp;</a>", "„&nbsp;“ ist unbekannt"},
        {"an entity without its semicolon", "<a>&amp</a>", "nicht abgeschlossen"},
        {"a reference to NUL", "<a>&#0;</a>", "kein erlaubtes Zeichen"},
        {"a reference to a surrogate", "<a>&#xD800;</a>", "kein erlaubtes Zeichen"},
        {"a reference that is no number", "<a>&#x4G;</a>", "kein erlaubtes Zeichen"},
        {"end tags crossed", "<a><b></a></b>", "</a> schließt das Element <b> nicht"},
        {"an element left open", "<a>\n<b>\n", "Zeile 3): das Element <b> ist nicht geschlossen"},
        {"two root elements", "<a/><b/>", "weiterer Inhalt"},
        {"text before the root", "x<a/>", "Wurzelelement fehlt"},
        {"an empty document", "", "Wurzelelement fehlt"},
        {"an attribute twice", "<a k=\"1\" k=\"2\"/>", "zweimal"},
        {"an attribute without quotes", "<a k=1/>", "Anführungszeichen"},
        {"attributes without a blank between", "<a k=\"1\"l=\"2\"/>", "Leerzeichen"},
        {"\"<\" in an attribute", "<a k=\"<\"/>", "enthält „<“"},
        {"\"--\" in a comment", "<a><!-- a -- b --></a>", "„--“"},
        {"a comment left open", "<a><!-- </a>", "nicht abgeschlossen"},
        {"CDATA left open", "<a><![CDATA[x</a>", "nicht abgeschlossen"},
        {"\"]]>\" in text", "<a>]]></a>", "außerhalb"},
        {"a control character", "<a>\x01</a>", "Steuerzeichen"},
        {"bytes that are not UTF-8", "<a>\xE4</a>", "UTF-8"},
        {"another encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "ISO-8859-1"},
        {"the declaration not first", " <?xml version=\"1.0\"?><a/>", "nicht am Anfang"},
        {"a name that begins with a digit", "<1a/>", "Name fehlt"},
        {"nesting beyond the limit", Nested(kMaxXmlDepth + 1), "verschachtelt"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadXml(c.document);
            ADD_FAILURE() << "read without complaint";
        } catch (const Error& failure) {
            const std::string message = failure.what();
            EXPECT_TRUE(message.starts_with("Die XML-Datei ist fehlerhaft (Zeile ")) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(XmlReaderTest, NestingUpToTheLimitIsRead)
{
    const XmlElement root = ReadXml(Nested(kMaxXmlDepth));
    const XmlElement* element = &root;
    int depth = 1;
    while (!element->children.empty()) {
        element = &element->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxXmlDepth);
}

} // namespace
} // namespace sendolin::test
