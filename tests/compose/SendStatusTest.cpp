#include "compose/SendStatus.h"

#include <gtest/gtest.h>

namespace sendolin {

namespace {

TEST(SendStatusTest, SizesAreInBinaryUnitsWithTheGermanDecimalComma)
{
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1,0 KB"},
        {1536, "1,5 KB"},
        {1024 * 1024 - 1, "1.024,0 KB"},
        {1024 * 1024, "1,0 MB"},
        {5LL * 1024 * 1024 * 1024 + 512LL * 1024 * 1024, "5,5 GB"},
        {3000LL * 1024 * 1024 * 1024 * 1024, "3.000,0 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(SendStatusTest, TheSummaryCountsTheAttachmentsAndAddsTheirSizes)
{
    EXPECT_EQ(AttachmentSummary(0, 0), "Kein Anhang");
    EXPECT_EQ(AttachmentSummary(1, 58), "1 Anhang, 58 Bytes");
    EXPECT_EQ(AttachmentSummary(2, 2106), "2 Anhänge, zusammen 2,1 KB");
}

// The line leads with the outcome; the details say when, to whom and why.
TEST(SendStatusTest, AlreadyAttachedFilesAreNamedOnePerLine)
{
    EXPECT_EQ(AlreadyAttachedWarning({}), "");
    EXPECT_EQ(AlreadyAttachedWarning({"/tmp/a.pdf"}), "Die Datei \"/tmp/a.pdf\" ist bereits angehängt.");
    EXPECT_EQ(AlreadyAttachedWarning({"/tmp/a.pdf", "/tmp/b.pdf"}),
              "Diese Dateien sind bereits angehängt:\n/tmp/a.pdf\n/tmp/b.pdf");
}

TEST(SendStatusTest, TheStatusLineLeadsWithTheOutcome)
{
    EndedSend send{SendOutcome::Delivered, "du@example.com", "10:15:00", "", "250 OK: queued", false};
    StatusLine line = SendStatusLine(send);
    EXPECT_EQ(line.text, "Versendet an du@example.com (10:15:00)");
    EXPECT_EQ(line.details, "250 OK: queued");

    send.outcome = SendOutcome::Failed;
    send.error = "  Socket-Fehler # 10061 Verbindung abgelehnt. \nDer Server nimmt keine Verbindung an.";
    line = SendStatusLine(send);
    EXPECT_EQ(line.text, "Fehlgeschlagen: Socket-Fehler # 10061 Verbindung abgelehnt.");
    EXPECT_EQ(line.details, "10:15:00: Senden an du@example.com fehlgeschlagen:\n" + send.error);

    send.outcome = SendOutcome::Cancelled;
    EXPECT_EQ(SendStatusLine(send).text, "Abgebrochen: Die Nachricht wurde nicht versendet");
    EXPECT_NE(SendStatusLine(send).details.find("der Server verwirft die Nachricht"), std::string::npos);
    send.endOfMessageLeft = true;
    EXPECT_EQ(SendStatusLine(send).text, "Abgebrochen: Die Nachricht kann trotzdem schon zugestellt sein");
    EXPECT_NE(SendStatusLine(send).details.find("kann sie bereits zugestellt haben"), std::string::npos);
}

} // namespace

} // namespace sendolin
