#include "html/MailHtml.h"

#include "html/HtmlDocument.h"
#include "platform/Error.h"
#include "platform/PlatformErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace sendolin::html {
namespace {

// RFC 8089: "file://" and the path from its root, "/C:/x" on Windows.
std::string FileUrl(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return "file://" + std::string(path.starts_with('/') ? "" : "/") + path;
}

class MailHtmlTest : public ::testing::Test {
protected:
    MailHtmlTest()
    {
        std::filesystem::create_directories(dir.Path() / "bilder");
        logo = dir.Write("bilder/logo.png", "PNG");
        photo = dir.Write("foto mit blank.jpg", "JPG");
    }

    MailHtml Prepare(const std::string& html, const std::vector<std::string>& extra = {}, bool converted = false)
    {
        return PrepareMailHtml(HtmlDocument(html), dir.Path().string(), extra, converted);
    }

    test::TempDir dir;
    std::string logo;
    std::string photo;
};

TEST_F(MailHtmlTest, LocalImagesAreEmbeddedOnceAndReferredToByCid)
{
    const std::string html = "<p><img src=\"bilder/logo.png\" alt=Logo> <IMG SRC='./bilder/logo.png'>"
                             "<img src=foto%20mit%20blank.jpg><img src=\"" +
                             logo + "\"><img src=\"" + FileUrl(logo) + "\"></p>";
    const MailHtml mail = Prepare(html);
    ASSERT_EQ(mail.images.size(), 2U);
    EXPECT_EQ(mail.images[0].fileName, (dir.Path() / "bilder/logo.png").string());
    EXPECT_EQ(mail.images[0].contentId, "logo.png");
    EXPECT_EQ(mail.images[1].contentId, "foto_mit_blank.jpg");
    EXPECT_EQ(mail.html,
              "<p><img src=\"cid:logo.png\" alt=Logo> <IMG SRC=\"cid:logo.png\">"
              "<img src=\"cid:foto_mit_blank.jpg\"><img src=\"cid:logo.png\"><img src=\"cid:logo.png\"></p>");
}

TEST_F(MailHtmlTest, ImagesOnTheWebAndOtherSourcesStayAsTheyAre)
{
    const std::string html =
        "<img src=\"https://example.com/a.png\"><img src=\"HTTP://example.com/b.png\">"
        "<img src=\"//example.com/c.png\"><img src=\"cid:x\"><img src=\"data:image/png;base64,AA\">"
        "<a href=\"bilder/logo.png\">kein Bild</a><img>";
    const MailHtml mail = Prepare(html);
    EXPECT_TRUE(mail.images.empty());
    EXPECT_EQ(mail.html, html);
}

// Background images of a style element and of style attributes, as the
// images they are; a value with quotes stays a well-formed attribute.
TEST_F(MailHtmlTest, LocalImagesOfTheCssAreEmbeddedLikeThoseOfImg)
{
    const std::string html = "<html><head><style>body { background: url(\"bilder/logo.png\") }\n"
                             ".r { background: url(https://example.com/r.png) }</style></head>"
                             "<body style='font-family:\"Arial\"; background-image:url(foto%20mit%20blank.jpg)'>"
                             "<img src=\"bilder/logo.png\"><p style=\"color:red\">x</p></body></html>";
    const MailHtml mail = Prepare(html);
    ASSERT_EQ(mail.images.size(), 2U);
    EXPECT_EQ(mail.images[0].contentId, "logo.png");
    EXPECT_EQ(mail.images[1].contentId, "foto_mit_blank.jpg");
    EXPECT_EQ(mail.html, "<html><head><style>body { background: url(cid:logo.png) }\n"
                         ".r { background: url(https://example.com/r.png) }</style></head>"
                         "<body style=\"font-family:&quot;Arial&quot;; background-image:url(cid:foto_mit_blank.jpg)\">"
                         "<img src=\"cid:logo.png\"><p style=\"color:red\">x</p></body></html>");
    EXPECT_THROW(Prepare("<div style=\"background:url(fehlt.png)\"></div>"), platform::FileOpenError);
}

TEST_F(MailHtmlTest, AMissingImageNamesTheFile)
{
    try {
        Prepare("<p>Text</p><img src=\"bilder/fehlt.png\">");
        FAIL() << "no error";
    } catch (const platform::FileOpenError& error) {
        EXPECT_NE(std::string(error.what()).find((dir.Path() / "bilder/fehlt.png").string()), std::string::npos)
            << error.what();
    }
}

TEST_F(MailHtmlTest, ASourceThatIsNoImageIsRefused)
{
    const std::string secret = dir.Write("geheim.txt", "Passwort");
    try {
        Prepare("<img src=\"" + secret + "\">");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Die Datei „" + secret + "“, die die HTML-Datei als Bild zeigt, ist kein Bild.");
    }
}

TEST_F(MailHtmlTest, FurtherFilesComeFirstUnderTheirNamesAndAreEmbeddedOnce)
{
    const std::string other = dir.Write("logo.png", "anderes PNG");
    const MailHtml mail =
        Prepare("<img src=\"cid:logo.png\"><img src=\"bilder/logo.png\"><img src=\"logo.png\">", {other, photo});
    ASSERT_EQ(mail.images.size(), 3U);
    EXPECT_EQ(mail.images[0].fileName, other);
    EXPECT_EQ(mail.images[0].contentId, "logo.png");
    EXPECT_EQ(mail.images[1].contentId, "foto mit blank.jpg");
    // Another file of the same name gets a Content-ID of its own.
    EXPECT_EQ(mail.images[2].contentId, "2.logo.png");
    EXPECT_EQ(mail.html, "<img src=\"cid:logo.png\"><img src=\"cid:2.logo.png\"><img src=\"cid:logo.png\">");
}

TEST_F(MailHtmlTest, AConvertedDocumentDeclaresUtf8)
{
    const std::string head = "<meta charset=windows-1252><meta http-equiv=content-type "
                             "content='text/html; charset=iso-8859-1'><p>ä</p>";
    EXPECT_EQ(Prepare(head, {}, true).html, "<meta charset=\"utf-8\"><meta http-equiv=content-type "
                                            "content=\"text/html; charset=utf-8\"><p>ä</p>");
    EXPECT_EQ(Prepare(head, {}, false).html, head);
}

} // namespace
} // namespace sendolin::html
