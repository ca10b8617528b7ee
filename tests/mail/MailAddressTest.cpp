#include "mail/MailAddress.h"

#include <gtest/gtest.h>

using namespace sendolin;

TEST(MailAddressTest, ReadingTextCombinesNameAndAddress)
{
    const struct {
        const char* name;
        const char* address;
        const char* text;
    } cases[] = {
        {"", "hans@example.com", "hans@example.com"},
        {"HANS@EXAMPLE.COM", "hans@example.com", "hans@example.com"},
        {"hans@example.com", "hans@example.com", "\"hans@example.com\" <hans@example.com>"},
        {"Hans Muster", "hans@example.com", "Hans Muster <hans@example.com>"},
        {"Muster, Hans", "h@x.de", "\"Muster, Hans\" <h@x.de>"},
        {"Doe <Sales>", "j@x.de", "\"Doe <Sales>\" <j@x.de>"},
        {"Q\"uote\\", "q@x.de", "\"Q\\\"uote\\\\\" <q@x.de>"},
        {"Hans", "", "Hans <>"},
    };
    for (const auto& c : cases) {
        MailAddress item;
        item.SetName(c.name);
        item.SetAddress(c.address);
        EXPECT_EQ(item.Text(), c.text) << c.name;
        if (*c.address != '\0') {
            const MailAddress readBack(item.Text());
            EXPECT_EQ(readBack.Address(), c.address) << "read back";
            EXPECT_EQ(readBack.Name(), item.Text() == c.address ? "" : c.name) << "read back";
        }
    }
}

TEST(MailAddressTest, WritingTextReadsOneMailbox)
{
    const struct {
        const char* text;
        const char* address;
        const char* name;
    } cases[] = {
        {"Hans Muster <hans@example.com>", "hans@example.com", "Hans Muster"},
        {"hans@example.com (Hans Muster)", "hans@example.com", "Hans Muster"},
        {"\"Doe <Sales>\" <j@example.org>", "j@example.org", "Doe <Sales>"},
        {"'\"Hans\"' <h@x.de>", "h@x.de", "Hans"},
        {"\"\" <h@x.de>", "h@x.de", ""},
        {"\" <h@x.de>", "h@x.de", "\""},
        {"Hans <h@x.de> ", "h@x.de", "Hans"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        MailAddress item;
        item.SetName("old name");
        item.SetAddress("old@address");
        item.SetText(c.text);
        EXPECT_EQ(item.Address(), c.address) << '"' << c.text << '"';
        EXPECT_EQ(item.Name(), c.name) << '"' << c.text << '"';
    }
}
