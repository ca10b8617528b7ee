// The words that mention an attachment, and what does not count.
#include "compose/AttachmentReminder.h"
#include "compose/FoldedText.h"

#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::test {

TEST(AttachmentReminderTest, AWordOfTheOwnTextMentionsAnAttachment)
{
    const struct {
        const char* name;
        const char* body;
        bool mentions;
    } cases[] = {
        {"anbei", "Hallo Max,\r\nanbei die Rechnung.", true},
        {"capitals", "ANBEI DIE RECHNUNG", true},
        {"inflected", "die angehängten Dateien", true},
        {"umlaut capital", "ANHÄNGE folgen", true},
        {"after a bracket", "(Anlage: Vertrag)", true},
        {"inside a word", "unsere Geldanlage wächst", false},
        {"no such word", "Viele Grüße\nErika", false},
        {"quoted", "Gern.\n> anbei die Rechnung\n  >> Anlage", false},
        {"signature", "Bis morgen\n-- \nAnlagenbau GmbH", false},
        {"empty", "", false},
    };
    const AttachmentReminder reminder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reminder.Mentions(c.body), c.mentions);
    }
}

TEST(AttachmentReminderTest, MailIniNamesTheWords)
{
    const TempDir folder;
    const std::string ini = folder.Write("Mail.ini", "[Optionen]\nAttachmentWords= enclosed ,attached\n");
    const AttachmentReminder reminder = AttachmentReminder::Read(platform::IniContent::Read(ini));
    EXPECT_TRUE(reminder.Mentions("Please find the report enclosed."));
    EXPECT_TRUE(reminder.Mentions("Attached: the report"));
    EXPECT_FALSE(reminder.Mentions("anbei die Rechnung"));

    const AttachmentReminder defaults = AttachmentReminder::Read(platform::IniContent::Read(folder.File("none.ini")));
    EXPECT_TRUE(defaults.Mentions("anbei die Rechnung"));
}

TEST(FoldedTextTest, CapitalsOfAsciiAndLatin1BecomeSmall)
{
    EXPECT_EQ(FoldCase("MÜLLER Ärger ÉCOLE ×ÖÞ"), "müller ärger école ×öþ");
    EXPECT_EQ(FoldCase("straße 日本"), "straße 日本");
}

} // namespace sendolin::test
