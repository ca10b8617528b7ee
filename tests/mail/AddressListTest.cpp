/*
 * Checks how an address list is filled, from one text or item by item, and how it is emptied
 * again.
 */
#include "mail/AddressList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace sendolin;

TEST(AddressListTest, AddressesTextReplacesTheItems)
{
    AddressList list;
    list.Add().SetText("stale@entry");
    list.SetAddressesText("\"Muster, Hans\" <h@x.de>, c@z.de");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].Name(), "Muster, Hans");
    EXPECT_EQ(list[0].Address(), "h@x.de");
    EXPECT_EQ(list[1].Address(), "c@z.de");
    // Blank entries give no item, so this text leaves the list empty.
    list.SetAddressesText(" , ");
    EXPECT_EQ(list.Count(), 0);
}

TEST(AddressListTest, KeepsItemsInTheOrderAdded)
{
    AddressList list;
    // The reference is compared after the next Add, so growth must not move items.
    MailAddress& first = list.Add();
    first.SetAddress("a@x.de");
    list.Add().SetAddress("b@x.de");
    EXPECT_EQ(&list[0], &first) << "adding keeps earlier items in place";
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1].Address(), "b@x.de");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
