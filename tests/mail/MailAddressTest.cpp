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
        {"hans@example.com", "hans@example.com", "hans@example.com <hans@example.com>"},
        {"Hans@example.com", "hans@example.com", "Hans@example.com <hans@example.com>"},
        {"Hans Muster", "hans@example.com", "Hans Muster <hans@example.com>"},
        {"Hans", "", "Hans <>"},
    };
    for (const auto& c : cases) {
        MailAddress item;
        item.SetName(c.name);
        item.SetAddress(c.address);
        EXPECT_EQ(item.Text(), c.text) << c.name;
    }
}

TEST(MailAddressTest, WritingTextParsesLeniently)
{
    const struct {
        const char* text;
        const char* address;
        const char* name;
    } cases[] = {
        {"Hans Muster <hans@example.com>", "hans@example.com", "Hans Muster"},
        {"  Hans   <  hans@example.com  >", "hans@example.com", "Hans"},
        {"<hans@example.com>", "hans@example.com", ""},
        {"hans@example.com", "hans@example.com", ""},
        {"hans@example.com (Hans Muster)", "hans@example.com", "Hans Muster"},
        {"\"Muster, Hans\" <hans@example.com>", "hans@example.com", "Muster, Hans"},
        {"'\"Hans\"' <h@x.de>", "h@x.de", "Hans"},
        {"\"\" <h@x.de>", "h@x.de", ""},
        {"\" <h@x.de>", "h@x.de", "\""},
        {"\"Hans' <h@x.de>", "h@x.de", "\"Hans'"},
        {"hans@example.com>", "", ""},
        {"hans@example.com)", "", ""},
        {"a <b <c>", "b <c", "a"},
        {"Hans <h@x.de> ", "Hans <h@x.de> ", ""},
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
