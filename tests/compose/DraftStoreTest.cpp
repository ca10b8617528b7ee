// The draft file: what goes in comes back, a damaged one is reported.
#include "compose/DraftStore.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace sendolin::test {

TEST(DraftStoreTest, EveryFieldAndTheAttachmentsComeBack)
{
    const TempDir folder;
    const DraftStore store(folder.File("Entwurf.json"));
    EXPECT_FALSE(store.Load());

    MessageDraft fields;
    fields.displayName = "Erika Mustermann";
    fields.from = "erika@example.com";
    fields.replyTo = "antwort@example.com";
    fields.to = "\"Müller, Max\" <max.mueller@example.com>, du@example.com";
    fields.cc = "chef@example.com";
    fields.bcc = "ablage@example.com";
    fields.subject = "Grüße – \"Angebot\"";
    fields.priority = Priority::Lowest;
    fields.readReceipt = true;
    fields.body = "Zeile 1\r\n\tZeile 2\n\\ende 日本";
    const std::vector<std::string> attachments = {folder.File("a b.pdf"), "/fehlt/Tabelle.csv"};
    store.Save(fields, attachments);

    const std::optional<SavedDraft> saved = store.Load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fields, fields);
    EXPECT_EQ(saved->attachments, attachments);
    EXPECT_TRUE(std::regex_match(saved->savedAt, std::regex(R"(.*\d{4}.* \d\d?:\d\d:\d\d.*)"))) << saved->savedAt;

    store.Delete();
    EXPECT_FALSE(store.Load());
    store.Delete();
}

// An HTML message keeps its HTML and images; a plain one written before
// drafts knew HTML still loads, as plain text.
TEST(DraftStoreTest, TheHtmlAndItsImagesComeBack)
{
    const TempDir folder;
    const DraftStore store(folder.File("Entwurf.json"));
    MessageDraft fields;
    fields.body = "Hallo\n";
    fields.html = "<html><body><p><b>Hallo</b> <img src=\"cid:logo.png\"></p></body></html>\n";
    fields.inlineImages = {{folder.File("logo.png"), "logo.png"}, {"/bilder/a b.gif", "2.a_b.gif"}};
    fields.flowedBody = true;
    store.Save(fields, {});
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.Load()->fields, fields);

    folder.Write("Entwurf.json", R"({"savedAt": "01.02.2026 10:00:00", "displayName": "", "from": "", "replyTo": "",
        "to": "", "cc": "", "bcc": "", "subject": "Alt", "priority": 2, "readReceipt": false, "body": "Text",
        "attachments": []})");
    const std::optional<SavedDraft> old = store.Load();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->fields.body, "Text");
    EXPECT_TRUE(old->fields.html.empty());
    EXPECT_TRUE(old->fields.inlineImages.empty());
}

// POSIX only: on Windows the file takes its folder's permissions.
TEST(DraftStoreTest, TheDraftIsForItsOwnerOnly)
{
    const TempDir folder;
    DraftStore(folder.File("Entwurf.json")).Save({}, {});
    EXPECT_EQ(platform::FileMode(folder.File("Entwurf.json")) & 0777U, 0600U);
}

TEST(DraftStoreTest, ADamagedDraftIsReported)
{
    const TempDir folder;
    for (const char* text : {"{\"savedAt\": \"heute\"", "[]", "{\"savedAt\": 1}", ""}) {
        SCOPED_TRACE(text);
        const std::string file = folder.Write("Entwurf.json", text);
        try {
            DraftStore(file).Load();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), "Der Entwurf in " + file + " kann nicht gelesen werden");
        }
    }
}

TEST(DraftStoreTest, AFolderThatCannotBeWrittenIsReported)
{
    const TempDir folder;
    const std::string file = folder.File("fehlt/Entwurf.json");
    try {
        DraftStore(file).Save({}, {});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "Der Entwurf kann nicht in " + file + " gespeichert werden");
    }
}

} // namespace sendolin::test
