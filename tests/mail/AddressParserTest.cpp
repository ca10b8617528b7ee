/*
 * Feeds address texts to the parser and compares the addresses and display names that come out. A
 * table of lists runs through one parameterized test, which turns each result into pairs of
 * address and name. A plain test covers the entry point for a single mailbox, which reads the same
 * forms but keeps a text with several addresses in one piece. For broken input the expected items
 * show how much text is kept as typed and where parsing picks up again.
 */
#include "mail/AddressParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace sendolin;

namespace {

using Items = std::vector<std::pair<std::string, std::string>>; // address, name

// The name becomes the last part of the generated test name, so it must be unique in the table and
// made of letters, digits or underscores.
struct ListCase {
    const char* name;
    std::string text;
    Items items;
};

// GoogleTest finds this by argument-dependent lookup and shows the input text in place of a dump
// of the object's bytes.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.text;
}

class AddressListParsingTest : public testing::TestWithParam<ListCase> {};

} // namespace

TEST_P(AddressListParsingTest, GivesTheAddressesAndNames)
{
    Items items;
    for (const MailAddress& item : ParseAddressList(GetParam().text))
        items.emplace_back(item.Address(), item.Name());
    // Comparing whole vectors also catches missing, surplus and reordered items.
    EXPECT_EQ(items, GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AddressListParsingTest,
    testing::Values(
        ListCase{"BareAddresses", "a@x.de, b@y.de", {{"a@x.de", ""}, {"b@y.de", ""}}},
        ListCase{"BlankEntries", " , ,, ", {}},
        ListCase{"NameAndAngleAddr", " Hans Muster  <  h@x.de > ", {{"h@x.de", "Hans Muster"}}},
        ListCase{"AngleAddrAlone", "<h@x.de>", {{"h@x.de", ""}}},
        ListCase{"AngleBracketsInAQuotedName", "\"Doe <Sales>\" <j@example.org>", {{"j@example.org", "Doe <Sales>"}}},
        ListCase{"CommaInAQuotedName",
                 "\"Muster, Hans\" <h@x.de>, c@z.de",
                 {{"h@x.de", "Muster, Hans"}, {"c@z.de", ""}}},
        ListCase{"QuotedPairsInAQuotedName",
                 R"("Q\"uote\\d, \"AJ\"" <q@x.de>, r@x.de)",
                 {{"q@x.de", R"(Q"uote\d, "AJ")"}, {"r@x.de", ""}}},
        ListCase{"QuotedAndPlainWordsMakeOneName",
                 "Hans \"der Große\" Muster <h@x.de>",
                 {{"h@x.de", "Hans der Große Muster"}}},
        ListCase{"SingleQuotesAroundTheNameGo", "'Hans Muster' <h@x.de>", {{"h@x.de", "Hans Muster"}}},
        ListCase{"CommentNamesABareAddress",
                 "h@x.de (Hans Muster), c@z.de",
                 {{"h@x.de", "Hans Muster"}, {"c@z.de", ""}}},
        ListCase{"NestedCommentWithQuotedPairs",
                 R"(h@x.de (Hans \(Chef\), (Vertrieb)))",
                 {{"h@x.de", "Hans (Chef), (Vertrieb)"}}},
        ListCase{"CommentInsideADisplayNameIsNoPartOfIt",
                 "Hans (Vertrieb) Muster <h@x.de>",
                 {{"h@x.de", "Hans Muster"}}},
        ListCase{"QuotedLocalPart", "\"john doe\"@example.org", {{"\"john doe\"@example.org", ""}}},
        ListCase{"DomainLiteral", "root@[IPv6:::1], <x@[192.0.2.1]>", {{"root@[IPv6:::1]", ""}, {"x@[192.0.2.1]", ""}}},
        ListCase{"GroupMembersCountAsAddresses",
                 "Team: a@x.de, \"B\" <b@y.de>; c@z.de",
                 {{"a@x.de", ""}, {"b@y.de", "B"}, {"c@z.de", ""}}},
        ListCase{"EmptyGroup", "undisclosed-recipients:;", {}},
        ListCase{"SemicolonsSeparate", "a@x.de;b@y.de; c@z.de", {{"a@x.de", ""}, {"b@y.de", ""}, {"c@z.de", ""}}},
        // What is no mailbox is kept as typed: no server takes it for
        // another address, and nothing after it is lost.
        ListCase{"UnclosedQuoteSwallowsNothing",
                 "\"Muster, Hans <h@x.de>, c@z.de",
                 {{"\"Muster", ""}, {"h@x.de", "Hans"}, {"c@z.de", ""}}},
        ListCase{"UnclosedComment", "h@x.de (Hans, c@z.de", {{"h@x.de (Hans", ""}, {"c@z.de", ""}}},
        ListCase{"UnclosedAngleBracket", "Hans <h@x.de, c@z.de", {{"Hans <h@x.de", ""}, {"c@z.de", ""}}},
        ListCase{"TwoAngleAddrs", "Doe <Sales> <j@x.de>, c@z.de", {{"Doe <Sales> <j@x.de>", ""}, {"c@z.de", ""}}},
        ListCase{"AngleBracketInsideAngleAddr", "a <b <c>", {{"a <b <c>", ""}}},
        ListCase{"StrayClosingBracket",
                 "hans@example.com>, hans@example.com)",
                 {{"hans@example.com>", ""}, {"hans@example.com)", ""}}},
        ListCase{"WordsBeforeABareAddress", "Hans h@x.de", {{"Hans h@x.de", ""}}},
        ListCase{"AColonAfterAnAddressStartsNoGroup", "h@x.de: b@y.de", {{"h@x.de: b@y.de", ""}}},
        ListCase{"ControlBytesStayInTheAddress", "a@x.de\x01, b\r\n@y.de", {{"a@x.de\x01", ""}, {"b\r\n@y.de", ""}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// A text that holds exactly one address gives its address and name. With two addresses there is no
// single answer, so the trimmed text becomes the address as a whole and no name is set.
TEST(AddressParserTest, AMailboxIsTheOneAddressOfItsText)
{
    const struct {
        const char* text;
        const char* address;
        const char* name;
    } cases[] = {
        {"\"Muster, Hans\" <h@x.de>", "h@x.de", "Muster, Hans"},
        {"h@x.de (Hans)", "h@x.de", "Hans"},
        {"  ", "", ""},
        {" a@x.de, b@y.de ", "a@x.de, b@y.de", ""},
    };
    for (const auto& c : cases) {
        const MailAddress item = ParseMailbox(c.text);
        EXPECT_EQ(item.Address(), c.address) << c.text;
        EXPECT_EQ(item.Name(), c.name) << c.text;
    }
}
