/*
 * Tests WireAddress, which brings a mail address into the form used for sending. A domain outside
 * ASCII is rewritten as A-labels; a domain that cannot be written that way, or a result that is
 * too long, raises an Error whose message quotes the address. Local parts outside ASCII pass
 * unchanged, and HasNonAsciiLocalPart tells the caller about them.
 */
#include "mail/WireAddress.h"

#include "platform/Error.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

using namespace sendolin;

TEST(WireAddressTest, DomainsOutsideAsciiGoOutAsALabels)
{
    // The domain starts after the last "@", so the one inside the quoted local part does not
    // count. Converting a domain also puts it in lower case. Address literals and texts without
    // "@" stay as they are.
    const struct {
        const char* address;
        const char* wire;
    } cases[] = {
        {"max@example.org", "max@example.org"},
        {"max@bücher.example", "max@xn--bcher-kva.example"},
        {"max@BÜCHER.Example", "max@xn--bcher-kva.example"},
        {"info@россия.рф", "info@xn--h1alffa9f.xn--p1ai"},
        {"\"a@b\"@bücher.example", "\"a@b\"@xn--bcher-kva.example"},
        {"jörg@example.org", "jörg@example.org"},
        {"root@[192.0.2.1]", "root@[192.0.2.1]"},
        {"postmaster", "postmaster"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WireAddress(c.address), c.wire) << c.address;
}

// The rules that IDNA 2008 (RFC 5891, RFC 5892) changed from IDNA 2003.
TEST(WireAddressTest, DomainsFollowIdna2008)
{
    if (test::RunsUnderWine())
        GTEST_SKIP() << "wine's IdnToAscii follows IDNA 2003 (ß becomes ss; a leading hyphen and a leading "
                        "combining mark pass)";
    // "ß" is a letter of its own, not "ss".
    EXPECT_EQ(WireAddress("max@straße.example"), "max@xn--strae-oqa.example");
    // CC 81 is a combining acute accent, here at the start of a label. The literal is split
    // because "b" would be read as part of the hex escape.
    for (const std::string address : {"max@-bücher.example", "max@\xCC\x81"
                                                             "bücher.example"}) {
        try {
            WireAddress(address);
            ADD_FAILURE() << "no error for " << address;
        } catch (const Error& error) {
            EXPECT_EQ(error.Message(), "Die Adresse „" + address +
                                           "“ enthält einen Domainnamen, der sich nicht als internationaler "
                                           "Domainname (IDNA) schreiben lässt.");
        }
    }
}

TEST(WireAddressTest, ARefusedDomainOrAnOverlongAddressIsAnErrorThatNamesIt)
{
    // The label has 40 + 1 + 40 = 81 characters, more than the 63 octets DNS allows for one.
    const std::string longLabel = "max@" + std::string(40, 'a') + "ü" + std::string(40, 'a') + ".example";
    // 243 + 12 = 255 characters, one over the limit; the last check of this test shows that 242 +
    // 12 = 254 still passes.
    const std::string longAddress = std::string(243, 'a') + "@example.org";
    const struct {
        std::string address;
        std::string message;
    } cases[] = {
        {longLabel, "Die Adresse „" + longLabel +
                        "“ enthält einen Domainnamen, der sich nicht als internationaler Domainname (IDNA) "
                        "schreiben lässt."},
        {"max@b\xC3\xBC\xFF.example",
         "Die Adresse „max@b\xC3\xBC\xFF.example“ enthält einen Domainnamen, der sich nicht als "
         "internationaler Domainname (IDNA) schreiben lässt."},
        {longAddress, "Die Adresse „" + longAddress + "“ ist länger als 254 Zeichen."},
    };
    for (const auto& c : cases) {
        try {
            WireAddress(c.address);
            // Reached only if nothing was thrown; unlike FAIL, it lets the remaining cases run.
            ADD_FAILURE() << "no error for " << c.address;
        } catch (const Error& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
    EXPECT_EQ(WireAddress(std::string(242, 'a') + "@example.org").size(), 254u);
}

TEST(WireAddressTest, ALocalPartOutsideAsciiIsTold)
{
    EXPECT_TRUE(HasNonAsciiLocalPart("jörg@example.org"));
    // Without an "@" the whole text counts as the local part.
    EXPECT_TRUE(HasNonAsciiLocalPart("jörg"));
    EXPECT_TRUE(HasNonAsciiLocalPart("\"ü@x\"@example.org"));
    EXPECT_FALSE(HasNonAsciiLocalPart("max@bücher.example"));
    EXPECT_FALSE(HasNonAsciiLocalPart("max"));
}
