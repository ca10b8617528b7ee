#include "mail/Mailbox.h"

#include "mail/Message.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace sendolin;

namespace {

struct MailboxCase {
    const char* wire;
    bool mailbox;
};

} // namespace

TEST(MailboxTest, TheWireFormIsAMailboxOfRfc5321)
{
    const MailboxCase cases[] = {
        {"max@example.org", true},
        {"max.muster+tag@mail-1.example.org", true},
        {"!#$%&'*+-/=?^_`{|}~@x.de", true},
        {"jörg@example.org", true},
        {"\"john doe\"@example.org", true},
        {"\"a@b\"@example.org", true},
        // Inside quotes "<" and ">" are text; a quoted-pair takes a quote.
        {"\"a> NOTIFY=NEVER\"@example.org", true},
        {"\"a\\\"b\"@example.org", true},
        {"\"\"@example.org", true},
        {"root@[192.0.2.1]", true},
        {"root@[IPv6:2001:db8::1]", true},
        {"root@[ipv6:::1]", true},
        {"root@[IPv6:1:2:3:4:5:6:7:8]", true},
        {"root@[IPv6:::ffff:192.0.2.1]", true},
        {"root@[IPv6:1:2:3:4:5:6:192.0.2.1]", true},
        {"max@xn--bcher-kva.example", true},

        // The two forms that added parameters to MAIL and RCPT.
        {"a@example.com> AUTH=<ceo@example.com", false},
        {"r@example.com> NOTIFY=NEVER", false},
        {"a b@example.org", false},
        {"a<b@example.org", false},
        {"a@example.org>", false},
        {"<a@example.org>", false},
        {"a@exa mple.org", false},
        {"postmaster", false},
        {"@example.org", false},
        {"max@", false},
        {".max@example.org", false},
        {"max.@example.org", false},
        {"max..muster@example.org", false},
        {"max@example..org", false},
        {"max@example.org.", false},
        {"max@-example.org", false},
        {"max@example-.org", false},
        {"max@exa_mple.org", false},
        {"max@bücher.example", false}, // the wire form has A-labels
        {"\"open@example.org", false},
        {"\"a\"b\"@example.org", false},
        {"\"a\\\"@example.org", false},
        {"\"tab\there\"@example.org", false},
        {"a\r\nRCPT TO:<b@example.org>@example.org", false},
        {"j\xF6rg@example.org", false}, // Latin-1, no UTF-8
        {"j\xC3@example.org", false},   // a cut UTF-8 sequence
        {"root@[192.0.2.256]", false},
        {"root@[192.0.2]", false},
        {"root@[IPv6:1:2:3:4:5:6:7]", false},
        {"root@[IPv6:1::2::3]", false},
        {"root@[IPv6:1:2:3:4:5:6:7::8]", false},
        {"root@[IPv6:12345::1]", false},
        {"root@[IPv6:::1.2.3]", false},
        {"root@[x-tag:anything]", false},
        {"root@[192.0.2.1] x", false},
    };
    for (const MailboxCase& c : cases)
        EXPECT_EQ(IsWireMailbox(c.wire), c.mailbox) << c.wire;
}

TEST(MailboxTest, ARefusedAddressIsNamedWithItsInvisibleBytesShown)
{
    const struct {
        std::string address;
        std::string shown;
    } cases[] = {
        {"a@example.com> AUTH=<ceo@example.com", "a@example.com> AUTH=<ceo@example.com"},
        {"r@example.com> NOTIFY=NEVER", "r@example.com> NOTIFY=NEVER"},
        {"a@x.de\r\nDATA", "a@x.de\\x0D\\x0ADATA"},
        {"j\xF6rg@example.org", "j\\xF6rg@example.org"},
        {"jörg\x7F@example.org", "jörg\\x7F@example.org"},
        {"Hans Muster", "Hans Muster"},
        {"", ""},
    };
    for (const auto& c : cases) {
        try {
            CheckedWireMailbox(c.address);
            ADD_FAILURE() << c.address << " passed";
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), "Die Adresse „" + c.shown + "“ ist ungültig.");
        }
    }
}

TEST(MailboxTest, AnInternationalDomainIsCheckedInItsAsciiForm)
{
    EXPECT_EQ(CheckedWireMailbox("max@BÜCHER.example"), "max@xn--bcher-kva.example");
    EXPECT_EQ(CheckedWireMailbox("jörg@example.org"), "jörg@example.org");
    EXPECT_THROW(CheckedWireMailbox("max@bücher.example> NOTIFY=NEVER"), Error);
}

TEST(MailboxTest, EveryAddressOfTheMessageIsCheckedAndUnsetOnesAreLeftOut)
{
    const auto fill = [](Message& message) {
        message.From().SetText("Ich <ich@example.org>");
        message.To().SetAddressesText("a@example.org, \"Muster, Hans\" <hans@example.org>");
    };
    Message valid;
    fill(valid);
    EXPECT_NO_THROW(CheckMessageAddresses(valid));

    const struct {
        const char* where;
        void (*spoil)(Message&);
    } cases[] = {
        {"From", [](Message& m) { m.From().SetText("a@example.com> AUTH=<ceo@example.com"); }},
        {"empty From", [](Message& m) { m.From().SetText(""); }},
        {"To", [](Message& m) { m.To().SetAddressesText("r@example.com> NOTIFY=NEVER"); }},
        {"Cc", [](Message& m) { m.Cc().SetAddressesText("ok@example.org, zwei worte@example.org"); }},
        {"Bcc", [](Message& m) { m.Bcc().SetAddressesText("Name <>"); }},
        {"Reply-To", [](Message& m) { m.ReplyTo().SetAddressesText("antwort"); }},
        {"Sender", [](Message& m) { m.Sender().SetAddress("s@x.de>"); }},
        {"receipt", [](Message& m) { m.ReceiptRecipient().SetAddress("<r@x.de"); }},
    };
    for (const auto& c : cases) {
        Message message;
        fill(message);
        c.spoil(message);
        EXPECT_THROW(CheckMessageAddresses(message), Error) << c.where;
    }
}
