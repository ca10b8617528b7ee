// HTML messages from scripts, end to end: the built program sends an HTML
// file with /H: to a real SMTP server (scripts/smtp-capture), and Python's
// email package (policy=default) reads back the HTML, the text made from
// it, and every image it shows, byte for byte, under the Content-ID its
// cid: URL names.
#include "ProgramRun.h"

#include "smtp/CaptureServer.h"
#include "support/Python.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sendolin {
namespace {

// The structure of the first message, its HTML and text, and each part that
// has a Content-ID with its bytes as hex; the other attachments by name.
constexpr const char* kReadBack = R"PY(
import email, json, os, sys
from email import policy

folder = sys.stdin.read().strip()
raw = open(os.path.join(folder, "1.eml"), "rb").read()
msg = email.message_from_bytes(raw, policy=policy.default)
def shape(part):
    if part.is_multipart():
        return part.get_content_type() + "[" + ",".join(shape(p) for p in part.iter_parts()) + "]"
    return part.get_content_type()
out = {"shape": shape(msg)}
html = msg.get_body(("html",))
out["html"] = html.get_content().replace("\r\n", "\n")
out["html_charset"] = html.get_content_charset()
text = msg.get_body(("plain",))
out["text"] = text.get_content().replace("\r\n", "\n")
out["text_format"] = text.get_param("format") or ""
out["inline"] = {}
for part in msg.walk():
    cid = part["content-id"]
    if cid:
        out["inline"][str(cid).strip("<>")] = {"type": part.get_content_type(),
            "bytes": part.get_payload(decode=True).hex(), "disposition": part.get_content_disposition()}
out["attachments"] = [part.get_filename() for part in msg.iter_attachments() if part["content-id"] is None]
out["defects"] = [type(d).__name__ for part in msg.walk() for d in part.defects]
out["longest_line"] = max(len(line) for line in raw.split(b"\r\n"))
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)PY";

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

class HtmlMailTest : public ::testing::Test {
protected:
    HtmlMailTest()
    {
        program = test::CopyProgram(root.Path().string());
        Write("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(server.Port()) +
                              "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n");
        std::filesystem::create_directories(root.Path() / "bilder");
    }
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = root.File(name);
        std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }
    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(), {"/T:an@example.com", "/s:Bericht", "/sofort"});
        return test::RunProgram(program, arguments);
    }

    test::CaptureServer server;
    test::TempDir root;
    std::string program;
};

TEST_F(HtmlMailTest, PythonReadsBackTheHtmlItsTextAndEveryImage)
{
    std::string logo("\x89PNG\r\n\x1A\n", 8);
    for (int i = 0; i < 300; ++i)
        logo += static_cast<char>(i * 7);
    const std::string chart = "GIF89a" + std::string(100, '\0') + "\xFF;";
    Write("bilder/logo.png", logo);
    const std::string chartFile = Write("diagramm.gif", chart);
    const std::string pdf = Write("Bericht.pdf", "%PDF-1.4\n%%EOF\n");
    const std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Bericht</title>"
        "<style>h1 { color: #036 }</style></head>\n<body>\n"
        "<p><img src=\"bilder/logo.png\" alt=\"Firmenlogo\"></p>\n<h1>Quartalsbericht</h1>\n"
        "<p>Die Umsätze sind gestiegen; Details im <a href=\"https://example.com/bericht\">Bericht</a>.</p>\n"
        "<table><tr><th>Filiale</th><th>Umsatz</th></tr><tr><td>Köln</td><td>1.200&nbsp;€</td></tr></table>\n"
        "<p><img src=\"cid:diagramm.gif\" alt=\"Diagramm\"> <img src=\"./bilder/logo.png\">"
        " <img src=\"https://example.com/fern.png\" alt=\"\"></p>\n"
        "<ul><li>erstens</li><li>zweitens</li></ul>\n</body></html>\n";
    const std::string file = Write("bericht.html", html);

    const test::ProgramResult result = Run({"/H:" + file, "/I:" + chartFile, "/A:" + pdf});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    const nlohmann::json read = nlohmann::json::parse(test::RunPython(kReadBack, server.MailDir()));
    EXPECT_EQ(read["defects"], nlohmann::json::array());
    EXPECT_LE(read["longest_line"].get<int>(), 78);
    EXPECT_EQ(read["shape"], "multipart/mixed[multipart/alternative[text/plain,multipart/related[text/html,"
                             "image/gif,image/png]],application/pdf]");
    std::string sent = html;
    for (const std::string source : {"bilder/logo.png", "./bilder/logo.png"})
        sent.replace(sent.find("\"" + source + "\""), source.size() + 2, "\"cid:logo.png\"");
    EXPECT_EQ(read["html"], sent);
    EXPECT_EQ(read["html_charset"], "utf-8");
    // The logo is shown twice and embedded once; the image on the web stays there.
    ASSERT_EQ(read["inline"].size(), 2U);
    EXPECT_EQ(read["inline"]["logo.png"]["bytes"], Hex(logo));
    EXPECT_EQ(read["inline"]["logo.png"]["type"], "image/png");
    EXPECT_EQ(read["inline"]["logo.png"]["disposition"], "inline");
    EXPECT_EQ(read["inline"]["diagramm.gif"]["bytes"], Hex(chart));
    EXPECT_EQ(read["attachments"], nlohmann::json::array({"Bericht.pdf"}));
    // One paragraph is longer than a line: it is broken after a blank, and
    // the text is flowed.
    EXPECT_EQ(read["text"].get<std::string>(),
              "Firmenlogo\n\nQuartalsbericht\n===============\n\n"
              "Die Umsätze sind gestiegen; Details im Bericht \n<https://example.com/bericht>.\n\n"
              "Filiale\tUmsatz\nKöln\t1.200 €\n\nDiagramm\n\n• erstens\n• zweitens\n");
    EXPECT_EQ(read["text_format"], "flowed");
}

TEST_F(HtmlMailTest, WithABodyFileTheTwoAreTheAlternatives)
{
    const std::string text = Write("text.txt", "Der Text, wie ihn der Absender schrieb.\n");
    const std::string file = Write("kurz.html", "<p>Der <b>Text</b></p>");

    const test::ProgramResult result = Run({"/B:" + text, "/H:" + file});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    const nlohmann::json read = nlohmann::json::parse(test::RunPython(kReadBack, server.MailDir()));
    EXPECT_EQ(read["shape"], "multipart/alternative[text/plain,text/html]");
    EXPECT_EQ(read["text"], "Der Text, wie ihn der Absender schrieb.\n");
    EXPECT_EQ(read["text_format"], "");
    EXPECT_EQ(read["html"], "<p>Der <b>Text</b></p>\n");
}

TEST_F(HtmlMailTest, AMissingImageStopsTheSendAndIsNamed)
{
    const std::string file = Write("bericht.html", "<p>Text</p><img src=\"bilder/fehlt.png\">");

    const test::ProgramResult result = Run({"/H:" + file});

    EXPECT_EQ(result.exitStatus, 66); // an input file is missing
    EXPECT_NE(result.err.find("fehlt.png"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(server.File("1.eml")));
}

} // namespace
} // namespace sendolin
