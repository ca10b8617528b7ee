// The Windows halves of platform/ where they differ from Linux: UTF-16 at
// the file system, the path separators, the system's code pages, the
// built-in media types and the Credential Manager.
#include "platform/Charsets.h"
#include "platform/CredentialStore.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "platform/PlatformErrors.h"
#include "platform/Random.h"
#include "platform/Stream.h"
#include "support/TempDir.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

using namespace sendolin;
using namespace sendolin::platform;

namespace {

// Names that a code page would garble, and one that the C runtime's ANSI
// calls could not even spell.
constexpr const char* kNames[] = {"Grüße.txt", "Отчёт €.pdf", "日本語.eml"};

} // namespace

TEST(WindowsPlatformTest, FilesWithNamesOutsideTheCodePageKeepTheirNames)
{
    test::TempDir dir;
    const std::string folder = Utf8Path(dir.Path()) + "\\Prüfberichte €";
    ASSERT_TRUE(std::filesystem::create_directory(SystemPath(folder)));
    std::set<std::string> written;
    for (const char* name : kNames) {
        const std::string path = folder + "\\" + name;
        ASSERT_TRUE(ReplaceFileContent(path, std::string("Inhalt von ") + name, NewFileMode())) << name;
        EXPECT_TRUE(FileExists(path)) << name;
        EXPECT_EQ(ReadWholeFile(path), std::string("Inhalt von ") + name);
        written.insert(name);
    }
    // The system lists them by the same names: nothing was written under a
    // name made of the UTF-8 bytes.
    std::set<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(SystemPath(folder)))
        listed.insert(Utf8Path(entry.path().filename()));
    EXPECT_EQ(listed, written);
}

TEST(WindowsPlatformTest, StreamsAndNewFilesTakeUtf8Paths)
{
    test::TempDir dir;
    const std::string path = Utf8Path(dir.Path()) + "\\Отчёт €.part";
    {
        FileStream stream(path, FileStream::Mode::Create);
        stream.Write("Grüße\r\n");
        EXPECT_EQ(stream.Size(), 9);
        stream.SetPosition(0);
        char buffer[16] = {};
        EXPECT_EQ(stream.Read(buffer, sizeof buffer), 9u);
        EXPECT_EQ(std::string(buffer, 9), "Grüße\r\n");
    }
    EXPECT_THROW(FileStream(path + ".fehlt", FileStream::Mode::OpenRead), Error);

    // "x": a new file only, as the sent copy needs.
    const std::string copy = Utf8Path(dir.Path()) + "\\Grüße.eml";
    std::FILE* first = OpenFile(copy, "wbx");
    ASSERT_NE(first, nullptr);
    std::fclose(first);
    EXPECT_EQ(OpenFile(copy, "wbx"), nullptr);
    EXPECT_EQ(Utf8Path(SystemPath(copy)), copy);
}

// A file is read up to the limit and no further, below, at and above its
// size; a name outside the code page is found.
TEST(WindowsPlatformTest, ReadingTheStartStopsAtTheLimit)
{
    test::TempDir dir;
    const std::string text = std::string(3 * 65536 + 5, 'a') + "Ende";
    const std::string path = Utf8Path(dir.Path()) + "\\Текст.txt";
    {
        FileStream stream(path, FileStream::Mode::Create);
        stream.Write(text);
    }
    for (const size_t limit : {size_t{0}, size_t{1}, size_t{65536}, text.size() - 1, text.size(), text.size() + 1})
        EXPECT_EQ(ReadFileStart(path, limit), text.substr(0, limit)) << limit;
    EXPECT_EQ(ReadWholeFile(path), text);
    EXPECT_THROW(ReadFileStart(path + ".fehlt", 10), FileOpenError);
}

TEST(WindowsPlatformTest, AFileNameIsCutAtEverySeparatorOfWindows)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Users\\Jörg\\Berichte\\Prüfbericht.pdf", "Prüfbericht.pdf"},
        {"D:bericht.pdf", "bericht.pdf"},
        {"\\\\server\\freigabe/unter\\liste.csv", "liste.csv"},
        {"bericht.pdf", "bericht.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
}

TEST(WindowsPlatformTest, CodePagesConvertOnlyWithoutLoss)
{
    const struct {
        const char* name;
        std::string text;
        const char* charset;
        std::optional<std::string> converted;
    } cases[] = {
        {"umlauts in 1252", "Grüße", "WINDOWS-1252",
         "Gr\xFC\xDF"
         "e"},
        {"euro sign in 1252", "100 \u20AC", "WINDOWS-1252", "100 \x80"},
        {"euro sign in Latin-1 (28591)", "100 \u20AC", "ISO-8859-15", "100 \xA4"},
        {"no best fit: a for a-with-breve", "\u0103", "WINDOWS-1252", std::nullopt},
        {"Japanese in 932", "\u65E5\u672C", "CP932", "\x93\xFA\x96\x7B"},
        {"Chinese in GB2312", "\u4E2D\u6587", "GB2312", "\xD6\xD0\xCE\xC4"},
        {"GBK-only character is no GB2312", "\u4E02", "GB2312", std::nullopt},
        {"Korean in EUC-KR", "\uD55C\uAD6D", "EUC-KR", "\xC7\xD1\xB1\xB9"},
        {"unknown charset", "a", "NO-SUCH-CHARSET", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFromUtf8(c.text, c.charset), c.converted) << c.name;
}

TEST(WindowsPlatformTest, Iso2022JpThroughCodePage50220)
{
    if (test::RunsUnderWine())
        GTEST_SKIP() << "wine lacks code page 50220 (ISO-2022-JP)";
    EXPECT_EQ(ConvertFromUtf8("\u65E5\u672C", "ISO-2022-JP"), "\x1B$BF|K\\\x1B(B");
}

TEST(WindowsPlatformTest, CommonAttachmentsHaveTheirTypeWhateverTheRegistrySays)
{
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"C:\\Berichte\\Prüfbericht.pdf", "application/pdf"},
        {"LISTE.CSV", "text/csv"},
        {"Angebot.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"weitergeleitet.eml", "message/rfc822"},
        {"ohne Endung", "application/octet-stream"},
        {"C:\\Ordner.mit.Punkt\\ohne", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaTypes::System().TypeOf(c.name), c.type) << c.name;
}

TEST(WindowsPlatformTest, TheCredentialManagerKeepsASecretUntilItIsRemoved)
{
    CredentialStore store;
    const std::string account = "test-" + RandomToken(12) + "@example.org";
    EXPECT_EQ(store.Load(account, "refresh_token"), std::nullopt);
    store.Save(account, "refresh_token", "geheim-Grüße");
    store.Save(account, "client_secret", "anderes");
    EXPECT_EQ(store.Load(account, "refresh_token"), "geheim-Grüße");
    store.Save(account, "refresh_token", "neu");
    EXPECT_EQ(store.Load(account, "refresh_token"), "neu");
    store.Remove(account, "refresh_token");
    EXPECT_EQ(store.Load(account, "refresh_token"), std::nullopt);
    EXPECT_EQ(store.Load(account, "client_secret"), "anderes");
    store.Remove(account, "client_secret");
}

TEST(WindowsPlatformTest, ASecretFileStaysTheUsersToReadAndRemove)
{
    test::TempDir dir;
    const std::string path = Utf8Path(dir.Path()) + "\\Mail.ini";
    IniFile ini(path);
    ini.WriteSecret("Konto", "Kennwort", "geheim");
    ini.WriteString("Konto", "Name", "Jörg");
    EXPECT_EQ(ini.ReadString("Konto", "Kennwort", ""), "geheim");
    EXPECT_EQ(ini.ReadString("Konto", "Name", ""), "Jörg");
    RemoveFile(path);
    EXPECT_FALSE(FileExists(path));
}
