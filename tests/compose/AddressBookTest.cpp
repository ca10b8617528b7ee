// The remembered addresses: newest first, each once, within the limit, found
// by name or address, and kept in their file.
#include "compose/AddressBook.h"

#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::test {

namespace {

std::vector<std::string> Texts(const std::vector<KnownAddress>& entries)
{
    std::vector<std::string> texts;
    for (const KnownAddress& entry : entries)
        texts.push_back(entry.Text());
    return texts;
}

} // namespace

TEST(AddressBookTest, TheNewestComeFirstEachOnceWithinTheLimit)
{
    const TempDir folder;
    AddressBook book(folder.File("Adressen.txt"), 3);
    book.Remember({"Max Müller <max.mueller@example.com>, eva@example.com", ""});
    book.Remember({"chef@example.com", "\"Schmidt, Eva\" <EVA@example.com>", "kein Empfänger"});
    EXPECT_EQ(Texts(book.Entries()), (std::vector<std::string>{"chef@example.com", "\"Schmidt, Eva\" <EVA@example.com>",
                                                               "Max Müller <max.mueller@example.com>"}));
    // A known address moves up and keeps its name; the oldest goes.
    book.Remember({"max.mueller@example.com", "neu@example.com"});
    EXPECT_EQ(Texts(book.Entries()), (std::vector<std::string>{"Max Müller <max.mueller@example.com>",
                                                               "neu@example.com", "chef@example.com"}));

    AddressBook again(folder.File("Adressen.txt"), 3);
    again.Load();
    EXPECT_EQ(Texts(again.Entries()), Texts(book.Entries()));

    again.Remove("CHEF@example.com");
    AddressBook afterRemoval(folder.File("Adressen.txt"));
    afterRemoval.Load();
    EXPECT_EQ(Texts(afterRemoval.Entries()),
              (std::vector<std::string>{"Max Müller <max.mueller@example.com>", "neu@example.com"}));
}

// POSIX only: on Windows the file takes its folder's permissions.
TEST(AddressBookTest, TheFileIsForItsOwnerOnly)
{
    const TempDir folder;
    AddressBook book(folder.File("Adressen.txt"));
    book.Remember({"max.mueller@example.com"});
    EXPECT_EQ(platform::FileMode(folder.File("Adressen.txt")) & 0777U, 0600U);
}

TEST(AddressBookTest, NameOrAddressMatchInAnyLetterCase)
{
    const TempDir folder;
    AddressBook book(folder.File("Adressen.txt"));
    book.Load(); // no file yet: an empty book
    EXPECT_TRUE(book.Entries().empty());
    book.Remember({"Max Müller <max.mueller@example.com>, Maria Schulz <ms@example.org>, info@müller.de"});
    const struct {
        const char* typed;
        std::vector<std::string> offered;
    } cases[] = {
        {"mül", {"Max Müller <max.mueller@example.com>", "info@müller.de"}},
        {"MÜL", {"Max Müller <max.mueller@example.com>", "info@müller.de"}},
        {"mueller", {"Max Müller <max.mueller@example.com>"}},
        {"example.org", {"Maria Schulz <ms@example.org>"}},
        {"ma", {"Max Müller <max.mueller@example.com>", "Maria Schulz <ms@example.org>"}},
        {"  ", {}},
        {"otto", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Texts(book.Matches(c.typed)), c.offered);
    }
}

TEST(AddressBookTest, TheEntryTypedAtTheEndIsSplitOff)
{
    const struct {
        const char* field;
        const char* before;
        const char* entry;
    } cases[] = {
        {"mül", "", "mül"},
        {"  mül", "", "mül"},
        {"a@example.com, mül", "a@example.com, ", "mül"},
        {"a@example.com,mül", "a@example.com, ", "mül"},
        {"a@example.com, ", "a@example.com, ", ""},
        {"\"Müller, Max\" <m@example.com>, Schm", "\"Müller, Max\" <m@example.com>, ", "Schm"},
        {"\"Müller, Ma", "", "\"Müller, Ma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const TypedEntry split = LastEntry(c.field);
        EXPECT_EQ(split.before, c.before);
        EXPECT_EQ(split.entry, c.entry);
    }
}

} // namespace sendolin::test
