/*
 * Checks a secret store that keeps its secrets as lines in one section of an INI file, under a key
 * built as kind:account. Save passes the secret through an optional encoding on its way to the
 * file and Load reverses it, so the tests look both at what Load returns and at the raw text. The
 * fixture gives each test a fresh folder and a path in it; the file exists only once a test or a
 * store writes it. The last tests concern the file's permissions.
 */
#include "platform/IniSecretStore.h"
#include "platform/PlatformErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sendolin::platform {
namespace {

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class IniSecretStoreTest : public testing::Test {
protected:
    test::TempDir dir_;
    // Initialized from dir_, so it must stay declared after it: members are initialized in the
    // order of declaration.
    std::string file_ = dir_.File("Mail.ini");
};

TEST_F(IniSecretStoreTest, KeepsSecretsApartByAccountAndKindBesideTheOtherSettings)
{
    dir_.Write("Mail.ini", "[Smtp]\nServerName=smtp.office365.com\n");
    IniSecretStore store(file_, "OAuth2");
    store.Save("erika@example.com", "RefreshToken", "r-erika");
    store.Save("max@example.com", "RefreshToken", "r-max");
    store.Save("erika@example.com", "AccessToken", "1700000000 a-erika");

    EXPECT_EQ(store.Load("erika@example.com", "RefreshToken"), "r-erika");
    EXPECT_EQ(store.Load("max@example.com", "RefreshToken"), "r-max");
    EXPECT_EQ(store.Load("erika@example.com", "AccessToken"), "1700000000 a-erika");
    // Load returns an empty result for a secret that was never stored, which converts to false
    // here.
    EXPECT_FALSE(store.Load("max@example.com", "AccessToken"));

    store.Remove("erika@example.com", "RefreshToken");
    store.Remove("erika@example.com", "Password"); // never stored: no error
    EXPECT_FALSE(store.Load("erika@example.com", "RefreshToken"));
    EXPECT_EQ(store.Load("max@example.com", "RefreshToken"), "r-max");
    // Remove empties the value but leaves the key's line, and Load treats the empty value as
    // absent. Removing the Password that was never stored adds no line.
    EXPECT_EQ(test::TempDir::Read(file_), "[Smtp]\nServerName=smtp.office365.com\n[OAuth2]\n"
                                          "RefreshToken:erika@example.com=\nRefreshToken:max@example.com=r-max\n"
                                          "AccessToken:erika@example.com=1700000000 a-erika\n");
}

TEST_F(IniSecretStoreTest, TheFileHoldsWhatTheEncodingMakesOfTheSecret)
{
    // Reversing twice gives the text back, so the same function serves as encoding and decoding:
    // abc123 is stored as 321cba.
    auto reverse = [](std::string_view text) { return std::string(text.rbegin(), text.rend()); };
    IniSecretStore store(file_, "OAuth2", reverse, reverse);
    store.Save("erika@example.com", "RefreshToken", "abc123");
    EXPECT_EQ(test::TempDir::Read(file_), "[OAuth2]\r\nRefreshToken:erika@example.com=321cba\r\n");
    EXPECT_EQ(store.Load("erika@example.com", "RefreshToken"), "abc123");
}

// The comparison is with the secret, not with what the encoding made of it.
TEST_F(IniSecretStoreTest, RemovesASecretOnlyWhileItIsStillTheExpectedOne)
{
    auto reverse = [](std::string_view text) { return std::string(text.rbegin(), text.rend()); };
    IniSecretStore store(file_, "OAuth2", reverse, reverse);
    store.Save("erika@example.com", "RefreshToken", "r-2");

    EXPECT_FALSE(store.RemoveIfStill("erika@example.com", "RefreshToken", "r-1"));
    // 2-r is what the file holds for the secret r-2; a match here would mean that the encoded text
    // was compared.
    EXPECT_FALSE(store.RemoveIfStill("erika@example.com", "RefreshToken", "2-r"));
    EXPECT_FALSE(store.RemoveIfStill("max@example.com", "RefreshToken", "r-2"));
    EXPECT_EQ(store.Load("erika@example.com", "RefreshToken"), "r-2");

    EXPECT_TRUE(store.RemoveIfStill("erika@example.com", "RefreshToken", "r-2"));
    EXPECT_FALSE(store.Load("erika@example.com", "RefreshToken"));
    // The secret is already gone, so a repeated removal reports false although the expected value
    // was once right.
    EXPECT_FALSE(store.RemoveIfStill("erika@example.com", "RefreshToken", "r-2"));
}

TEST_F(IniSecretStoreTest, OnlyTheOwnerMayReadAFileWithASecret)
{
    IniSecretStore store(file_, "OAuth2");
    store.Save("erika@example.com", "RefreshToken", "r-1");
    EXPECT_EQ(ModeOf(file_), 0600u);

    // A settings file that others could read loses their permissions first.
    const std::string shared = dir_.Write("Shared.ini", "[Smtp]\nServerName=x\n");
    ::chmod(shared.c_str(), 0664);
    IniSecretStore(shared, "OAuth2").Save("erika@example.com", "RefreshToken", "r-2");
    EXPECT_EQ(ModeOf(shared), 0600u);
}

TEST_F(IniSecretStoreTest, AReadOnlyFileStaysWithoutTheSecret)
{
    dir_.Write("Mail.ini", "[Smtp]\nServerName=x\n");
    ::chmod(file_.c_str(), 0444);
    EXPECT_THROW(IniSecretStore(file_, "OAuth2").Save("erika@example.com", "RefreshToken", "r-1"), IniFileError);
    EXPECT_EQ(test::TempDir::Read(file_), "[Smtp]\nServerName=x\n");
    // The save fails, yet the other users' permissions are gone: 0444 without the bits of group
    // and others is 0400. The owner's missing write permission is not added.
    EXPECT_EQ(ModeOf(file_), 0400u);
}

} // namespace
} // namespace sendolin::platform
