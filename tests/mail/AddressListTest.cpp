#include "mail/AddressList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace sendolin;

TEST(AddressListTest, AddressesTextSplitsAtCommasOutsideQuotedNames)
{
    using Items = std::vector<std::pair<std::string, std::string>>;  // address, name
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {"", {}},
        {" , ,, ", {}},
        {"a@x.de, b@y.de", {{"a@x.de", ""}, {"b@y.de", ""}}},
        {"a@x.de,,b@y.de,", {{"a@x.de", ""}, {"b@y.de", ""}}},
        {" h@x.de  , Hans <i@y.de>  ", {{"h@x.de", ""}, {"i@y.de", "Hans"}}},
        {"\"Muster, Hans\" <h@x.de>, c@z.de", {{"h@x.de", "Muster, Hans"}, {"c@z.de", ""}}},
        // Three quotes before the comma: it separates.
        {"\"Hans \"x\" Muster, h@x.de", {{"\"Hans \"x\" Muster", ""}, {"h@x.de", ""}}},
        // One quote only: no comma after it separates.
        {"\"Muster, Hans <h@x.de>, c@z.de", {{"\"Muster, Hans <h@x.de>, c@z.de", ""}}},
        {"a@x.de;b@y.de; c@z.de", {{"a@x.de;b@y.de; c@z.de", ""}}},
    };
    for (const auto& c : cases) {
        AddressList list;
        list.Add().SetText("stale@entry");
        list.SetAddressesText(c.text);
        Items items;
        for (const MailAddress& item : list)
            items.emplace_back(item.Address(), item.Name());
        EXPECT_EQ(items, c.items) << '"' << c.text << '"';
    }
}

TEST(AddressListTest, KeepsItemsInTheOrderAdded)
{
    AddressList list;
    MailAddress& first = list.Add();
    first.SetAddress("a@x.de");
    list.Add().SetAddress("b@x.de");
    EXPECT_EQ(&list[0], &first) << "adding keeps earlier items in place";
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1].Address(), "b@x.de");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
