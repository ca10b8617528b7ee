// The copy of a delivered message in the sent-objects folder: its name, and
// what becomes of it when the send fails or the folder cannot be written.
#include "compose/SentCopy.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <latch>
#include <thread>

namespace sendolin::test {

namespace {

const platform::DateTime kChristmas{2024, 12, 24, 14, 5, 9};

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(SentCopyTest, TheNameIsTheTimeAndTheSubjectMadeSafe)
{
    const struct {
        const char* name;
        std::string subject;
        std::string fileName;
    } cases[] = {
        {"plain", "Quartalsbericht", "2024-12-24 14-05-09 Quartalsbericht.eml"},
        {"umlauts",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "2024-12-24 14-05-09 Grüße.eml"},
        {"path and reserved characters", "a/b\\c: *?\"<>| d", "2024-12-24 14-05-09 a_b_c_ ______ d.eml"},
        {"control characters", "eins\tzwei\r\n", "2024-12-24 14-05-09 eins_zwei__.eml"},
        {"dots and blanks at the ends", " ..Re: x.. ", "2024-12-24 14-05-09 Re_ x.eml"},
        {"empty", "  ", "2024-12-24 14-05-09 (kein Betreff).eml"},
        {"long, cut between characters", std::string(119, 'x') + "\xC3\xA4\xC3\xA4",
         "2024-12-24 14-05-09 " + std::string(119, 'x') + ".eml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SentCopyFileName(kChristmas, c.subject), c.fileName) << c.name;
}

TEST(SentCopyTest, ADeliveredCopyHoldsEveryByteAndKeepsAnEarlierCopyOfTheSameName)
{
    TempDir folder;
    const std::string sent = folder.File("Gesendet");
    for (const char* text : {"erste", "zweite"}) {
        SentCopy copy(sent, kChristmas, "Hallo");
        copy.Append("Subject: Hallo\r\n\r\n");
        copy.Append(text);
        EXPECT_EQ(copy.Keep(), std::string());
    }
    EXPECT_EQ(FilesIn(sent),
              (std::vector<std::string>{"2024-12-24 14-05-09 Hallo (2).eml", "2024-12-24 14-05-09 Hallo.eml"}));
    EXPECT_EQ(TempDir::Read(sent + "/2024-12-24 14-05-09 Hallo.eml"), std::string("Subject: Hallo\r\n\r\nerste"));
    EXPECT_EQ(TempDir::Read(sent + "/2024-12-24 14-05-09 Hallo (2).eml"), std::string("Subject: Hallo\r\n\r\nzweite"));
}

// Each send takes a name by an exclusive create: sends that overlap in
// every step, with the same second and subject, keep a copy each.
TEST(SentCopyTest, TenSendsAtOnceKeepTenCopies)
{
    TempDir folder;
    const std::string sent = folder.File("Gesendet");
    constexpr int kSends = 10;
    std::latch written(kSends);
    std::vector<std::string> warnings(kSends);
    std::vector<std::thread> sends;
    for (int i = 0; i < kSends; ++i) {
        sends.emplace_back([&, i] {
            SentCopy copy(sent, kChristmas, "Hallo");
            copy.Append("Nummer " + std::to_string(i));
            written.arrive_and_wait();
            warnings[static_cast<size_t>(i)] = copy.Keep();
        });
    }
    for (std::thread& send : sends)
        send.join();
    EXPECT_EQ(warnings, std::vector<std::string>(kSends));
    std::vector<std::string> contents;
    for (const std::string& name : FilesIn(sent)) {
        EXPECT_TRUE(name.starts_with("2024-12-24 14-05-09 Hallo") && name.ends_with(".eml")) << name.c_str();
        contents.push_back(TempDir::Read(sent + "/" + name));
    }
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kSends; ++i)
        expected.push_back("Nummer " + std::to_string(i));
    EXPECT_EQ(contents, expected);
}

// A killed send leaves its temporary file; the next copy removes those
// older than a day, and leaves a running send's and other files alone.
TEST(SentCopyTest, StaleTemporaryFilesGoBeforeTheNextCopy)
{
    TempDir folder;
    const std::string sent = folder.File("Gesendet");
    std::filesystem::create_directories(sent);
    const auto twoDaysAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    for (const char* name : {".2024-12-22 10-00-00 Alt.eml.part", ".Notiz.part", "Alt.eml.part", "Alt.eml"}) {
        folder.Write("Gesendet/" + std::string(name), "x");
        std::filesystem::last_write_time(sent + "/" + name, twoDaysAgo);
    }
    folder.Write("Gesendet/.2024-12-24 14-05-00 Laufend.eml.part", "x");
    {
        SentCopy copy(sent, kChristmas, "Hallo");
        copy.Append("Subject: Hallo\r\n");
    }
    EXPECT_EQ(FilesIn(sent),
              (std::vector<std::string>{".2024-12-24 14-05-00 Laufend.eml.part", "Alt.eml", "Alt.eml.part"}));
}

TEST(SentCopyTest, ASendThatFailsLeavesNoCopy)
{
    TempDir folder;
    {
        SentCopy copy(folder.Path().string(), kChristmas, "Hallo");
        copy.Append("Subject: Hallo\r\n");
    }
    EXPECT_EQ(FilesIn(folder.Path().string()), std::vector<std::string>{});
}

TEST(SentCopyTest, AFolderThatCannotBeWrittenGivesAWarning)
{
    TempDir folder;
    const std::string blocked = folder.Write("Ablage", "a file, not a folder");
    SentCopy copy(blocked, kChristmas, "Hallo");
    copy.Append("Subject: Hallo\r\n");
    const std::string warning = copy.Keep();
    EXPECT_TRUE(warning.starts_with("Die Nachricht ist versendet, aber ihre Kopie kann nicht im Ordner \"" + blocked))
        << warning;
    EXPECT_EQ(FilesIn(folder.Path().string()), std::vector<std::string>{"Ablage"});
}

} // namespace sendolin::test
