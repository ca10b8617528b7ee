// Signatures in Mail.ini and the signature block of a body.
#include "compose/Signatures.h"

#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::test {

TEST(SignaturesTest, EverySenderKeepsItsSignatureInMailIni)
{
    const TempDir folder;
    const std::string file = folder.Write("Mail.ini", "[Email]\nPersonalEmail=ich@example.com\n");
    Signatures signatures = Signatures::Read(platform::IniContent::Read(file));
    EXPECT_EQ(signatures.For("ich@example.com"), "");
    signatures.Set("ich@example.com", "Gruß\n\\\\server\\ablage\n= Ende =");
    signatures.Set("verein@example.org", "Der Vorstand");
    platform::IniFile ini(file);
    signatures.Write(ini);

    Signatures read = Signatures::Read(platform::IniContent::Read(file));
    EXPECT_EQ(read.For("ICH@example.com"), "Gruß\n\\\\server\\ablage\n= Ende =");
    EXPECT_EQ(read.For("verein@example.org"), "Der Vorstand");

    // One removed: its keys are emptied, the other stays.
    read.Set("ich@example.com", "");
    read.Write(ini);
    const Signatures left = Signatures::Read(platform::IniContent::Read(file));
    ASSERT_EQ(left.Entries().size(), 1U);
    EXPECT_EQ(left.For("verein@example.org"), "Der Vorstand");
    EXPECT_EQ(platform::IniContent::Read(file).ReadString("Signaturen", "Absender2", "-"), "");
}

TEST(SignaturesTest, TheBlockGoesBelowTheTextAndFollowsTheSender)
{
    EXPECT_EQ(BodyWithSignature("", "Ich"), "\n\n-- \nIch");
    EXPECT_EQ(BodyWithSignature("Hallo\n\n", "Ich"), "Hallo\n\n-- \nIch");
    EXPECT_EQ(BodyWithSignature("Hallo", ""), "Hallo");

    EXPECT_EQ(TextOfBody("Hallo\n\n-- \nIch"), "Hallo\n\n");
    EXPECT_EQ(TextOfBody("Hallo\n-- \nAlt\n-- \nIch"), "Hallo\n-- \nAlt\n");
    EXPECT_EQ(TextOfBody("Hallo -- Welt\n--  \nkein Block"), "Hallo -- Welt\n--  \nkein Block");

    const struct {
        const char* name;
        const char* body;
        const char* oldSignature;
        const char* newSignature;
        const char* swapped;
    } cases[] = {
        {"swapped", "Hallo\n\n-- \nAlt", "Alt", "Neu", "Hallo\n\n-- \nNeu"},
        {"added", "Hallo", "", "Neu", "Hallo\n\n-- \nNeu"},
        {"removed", "Hallo\n\n-- \nAlt", "Alt", "", "Hallo"},
        {"changed by the user", "Hallo\n\n-- \nAlt, geändert", "Alt", "Neu", "Hallo\n\n-- \nAlt, geändert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SwapSignature(c.body, c.oldSignature, c.newSignature), c.swapped);
    }
}

} // namespace sendolin::test
