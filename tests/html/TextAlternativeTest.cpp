#include "html/TextAlternative.h"

#include "html/HtmlDocument.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sendolin::html {
namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

struct TextCase {
    const char* name;
    std::string html;
    std::string text; // each line ended by "\n"
    bool flowed = false;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextAlternativeTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextAlternativeTest, ReadsAsTheHtmlShowsIt)
{
    const HtmlDocument document(GetParam().html);
    const FlowedText text = TextAlternative(document);
    EXPECT_EQ(Joined(text.lines), GetParam().text);
    EXPECT_EQ(text.flowed, GetParam().flowed);
}

const std::string kLongParagraph =
    "Die Umsätze des dritten Quartals liegen über dem Vorjahr; besonders die Filialen in Köln und Düsseldorf "
    "haben zugelegt, während Essen gleich blieb.";

INSTANTIATE_TEST_SUITE_P(
    Documents, TextAlternativeTest,
    ::testing::Values(
        TextCase{"ParagraphsAndLineBreaks",
                 "<html><body><p>Hallo Max,</p><p>erste Zeile<br>zweite   Zeile\n  gleiche Zeile</p>"
                 "<div>Gruß</div><div>Erika</div></body></html>",
                 "Hallo Max,\n\nerste Zeile\nzweite Zeile gleiche Zeile\n\nGruß\nErika\n"},
        TextCase{"HeadingsAreSetApart", "<h1>Bericht</h1>Einleitung<h2>Zahlen</h2><p>Text</p><h3>Einzelheiten</h3>mehr",
                 "Bericht\n=======\n\nEinleitung\n\nZahlen\n------\n\nText\n\nEinzelheiten\n\nmehr\n"},
        TextCase{"NestedListsWithBulletsAndNumbers",
                 "<p>Punkte:</p><ul><li>Eins<ul><li>Eins a</li><li>Eins b</li></ul></li><li>Zwei</li></ul>"
                 "<ol start=\"3\"><li>Drei</li><li><p>Vier</p></li></ol><p>Ende</p>",
                 "Punkte:\n\n• Eins\n  • Eins a\n  • Eins b\n• Zwei\n\n3. Drei\n4. Vier\n\nEnde\n"},
        TextCase{"LinksShowTheirAddress",
                 "<p>Siehe <a href=\"https://example.com/bericht\">den Bericht</a>, "
                 "<a href=\"https://example.com\">https://example.com</a>.</p>"
                 "<p><a href=\"mailto:erika@example.com\">Erika</a> und <a href=\"#oben\">oben</a>.</p>",
                 "Siehe den Bericht <https://example.com/bericht>, https://example.com.\n\n"
                 "Erika <erika@example.com> und oben.\n"},
        // The URL standard drops tabs and line breaks within a URL.
        TextCase{"ALinkAddressWithLineBreaksStaysOnItsLine",
                 "<a href=\" https://exa\nmple.com/\tbericht \">Bericht</a>",
                 "Bericht <https://example.com/bericht>\n"},
        TextCase{"TablesAreRowsWithTabs",
                 "<p>Umsatz:</p><table><tr><th>Filiale</th><th>Euro</th></tr>"
                 "<tr><td>Köln</td><td><b>1.200</b></td></tr><tr><td><p>Essen</p><p>Nord</p></td><td>900</td></tr>"
                 "</table><p>Danach</p>",
                 "Umsatz:\n\nFiliale\tEuro\nKöln\t1.200\nEssen Nord\t900\n\nDanach\n"},
        TextCase{"ALayoutTableOfOneCellKeepsItsParagraphs",
                 "<table><tr><td><p>Erster Absatz</p><p>Zweiter Absatz</p></td></tr></table>",
                 "Erster Absatz\n\nZweiter Absatz\n"},
        TextCase{"ImagesAreTheirAltText",
                 "<p><img src=\"logo.png\" alt=\"Firmenlogo\"> Willkommen <img src=\"leer.gif\"></p>"
                 "<p><a href=\"https://example.com\"><img src=\"x.png\" alt=\"Startseite\"></a></p>",
                 "Firmenlogo Willkommen\n\nStartseite <https://example.com>\n"},
        TextCase{"EntitiesAreDecoded",
                 "<p>Gr&ouml;&szlig;e &amp; Preis &lt;netto&gt; &euro;&nbsp;5 &#8211; &#x263A; &copy</p>",
                 "Größe & Preis <netto> € 5 – ☺ ©\n"},
        TextCase{"ScriptsStylesAndTheHeadAreDropped",
                 "<html><head><title>Titel</title><style>p { color: red }</style></head><body>"
                 "<script>document.write('x')</script><p>Sichtbar</p><noscript>Skripte aus</noscript>"
                 "<template><p>Vorlage</p></template></body></html>",
                 "Sichtbar\n"},
        TextCase{"ABrokenDocumentIsReadAsABrowserReadsIt",
                 "<p>Offen<p>Zweiter <b>fett <i>kursiv</b> weiter</i><li>lose<table><tr><td>Zelle</table>"
                 "</div></span>Schluss &unbekannt; <",
                 "Offen\n\nZweiter fett kursiv weiter\n\n• lose\n\nZelle\n\nSchluss &unbekannt; <\n"},
        TextCase{"PreformattedTextKeepsItsLines", "<p>Code:</p><pre>  eingerückt\n\tmit Tab\n\nEnde</pre>",
                 "Code:\n\n  eingerückt\n\tmit Tab\n\nEnde\n"},
        TextCase{"QuotesAreMarked", "<p>Sie schrieben:</p><blockquote><p>Frage?</p></blockquote><p>Antwort</p>",
                 "Sie schrieben:\n\n> Frage?\n\nAntwort\n"},
        TextCase{"LongParagraphsAreFlowed", "<p>" + kLongParagraph + "</p><pre> From me</pre>",
                 "Die Umsätze des dritten Quartals liegen über dem Vorjahr; besonders die \n"
                 "Filialen in Köln und Düsseldorf haben zugelegt, während Essen gleich blieb.\n"
                 "\n"
                 "  From me\n",
                 true},
        TextCase{"AWordLongerThanALineStaysWhole", "<p>Adresse: " + std::string(90, 'x') + " Ende</p>",
                 "Adresse: \n" + std::string(90, 'x') + " \nEnde\n", true},
        TextCase{"AnEmptyDocumentHasNoText", "<html><body>  </body></html>", ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// A report of about 5 MB: every row of its table is a line of the text.
TEST(TextAlternativeReportTest, AFiveMegabyteReportBecomesItsRows)
{
    const int rows = 60000;
    std::string html = "<html><body><h1>Monatsbericht</h1><table>";
    for (int i = 0; i < rows; ++i)
        html += "<tr><td>Artikel " + std::to_string(i) + "</td><td>Menge &amp; Preis</td><td>" + std::to_string(i * 3) +
                ",00&nbsp;€</td></tr>\n";
    html += "</table><p>Ende des Berichts</p></body></html>";
    ASSERT_GT(html.size(), 5'000'000U);

    const FlowedText text = TextAlternative(HtmlDocument(html));
    ASSERT_EQ(text.lines.size(), static_cast<size_t>(rows) + 5);
    EXPECT_EQ(text.lines[0], "Monatsbericht");
    EXPECT_EQ(text.lines[3], "Artikel 0\tMenge & Preis\t0,00 €");
    EXPECT_EQ(text.lines[3 + rows - 1], "Artikel 59999\tMenge & Preis\t179997,00 €");
    EXPECT_EQ(text.lines.back(), "Ende des Berichts");
    EXPECT_FALSE(text.flowed);
}

// Nesting deeper than a walk by recursion would take kindly.
TEST(TextAlternativeReportTest, DeepNestingIsWalkedWithoutRecursion)
{
    std::string html;
    for (int i = 0; i < 5000; ++i)
        html += "<span>";
    html += "tief";
    EXPECT_EQ(Joined(TextAlternative(HtmlDocument(html)).lines), "tief\n");
}

} // namespace
} // namespace sendolin::html
