#include "platform/Files.h"

#include "platform/PlatformErrors.h"
#include "platform/Stream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace sendolin::platform;
using sendolin::test::TempDir;

TEST(FilesTest, ReadingAMissingFileRaisesTheOpenError)
{
    TempDir dir;
    const std::string path = dir.File("fehlt.txt");
    EXPECT_FALSE(FileExists(path));
    try {
        ReadWholeFile(path);
        FAIL() << "no error raised";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.Message(), "Datei " + path + " kann nicht geöffnet werden");
    }
}

// /proc/self/mem opens, but its first page cannot be read.
TEST(FilesTest, AFileThatOpensButCannotBeReadIsNamedInTheError)
{
    try {
        ReadWholeFile("/proc/self/mem");
        FAIL() << "no error raised";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.Message(), "Datei /proc/self/mem kann nicht gelesen werden");
    }
}

// The text is read into storage sized by the file: the sizes around the
// first read's block and around the size itself must come back whole, and a
// file that reports no size (those of /proc) must still be read to its end.
TEST(FilesTest, ReadingGivesEveryByteWhateverTheSize)
{
    TempDir dir;
    for (const size_t size :
         {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3 * 65536 + 7}}) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 7 + i / 251);
        const std::string path = dir.File("size-" + std::to_string(size) + ".bin");
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(ReadWholeFile(path), content) << size << " bytes";
    }
    // A pipe reports no size either; what it carries outgrows the first
    // block many times.
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string piped = std::string(5 * 65536 + 3, 'x') + "Ende";
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << piped; });
    EXPECT_EQ(ReadWholeFile(pipe), piped);
    writer.join();

    std::ifstream status("/proc/self/status");
    const std::string expected((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    const std::string read = ReadWholeFile("/proc/self/status");
    // The process's own figures may change between the two readings; its
    // first line, the name, does not.
    EXPECT_GT(read.size(), 100u);
    EXPECT_EQ(read.substr(0, read.find('\n')), expected.substr(0, expected.find('\n')));
}

TEST(FilesTest, AppendingNeedsAnExistingFile)
{
    TempDir dir;
    const std::string path = dir.File("Email.log");
    try {
        AppendToFile(path, "x");
        FAIL() << "no error raised";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.Message(), "Datei nicht gefunden");
    }
    CreateEmptyFile(path);
    AppendToFile(path, "eins\r\n");
    AppendToFile(path, "zwei\r\n");
    EXPECT_EQ(ReadWholeFile(path), "eins\r\nzwei\r\n");
}

TEST(FilesTest, UniqueFilesAreNewEmptyAndCarryThePrefix)
{
    TempDir dir;
    const std::string first = CreateUniqueFile(dir.Path().string(), "Sendolin");
    const std::string second = CreateUniqueFile(dir.Path().string(), "Sendolin");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(dir.File("Sendolin"), 0), 0u) << first;
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(ReadWholeFile(first), "");
    EXPECT_THROW(CreateUniqueFile(dir.File("no-such-folder"), "Sendolin"), FileCreateError);
}

TEST(FilesTest, FileStreamGathersWritesAndReadsThemBack)
{
    TempDir dir;
    const std::string path = dir.File("stream.bin");
    std::string expected;
    {
        FileStream out(path, FileStream::Mode::Create);
        for (int i = 0; i < 20000; ++i) {
            const std::string line = "line " + std::to_string(i) + "\r\n";
            out.Write(line);
            expected += line;
        }
        EXPECT_EQ(out.Size(), static_cast<int64_t>(expected.size()));
        out.SetPosition(0);
        std::string back(expected.size(), '\0');
        EXPECT_EQ(out.Read(back.data(), back.size()), expected.size());
        EXPECT_EQ(back, expected);
    }
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_THROW(FileStream(dir.File("missing"), FileStream::Mode::OpenRead), FileOpenError);
}

// Files of /proc report the size 0 and yet have content; they are read until
// the system says there is no more.
class FilesThatLieAboutTheirSizeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FilesThatLieAboutTheirSizeTest, AreReadToTheirEnd)
{
    const std::string path = GetParam();
    const std::string whole = ReadWholeFile(path);
    EXPECT_FALSE(whole.empty());

    FileStream stream(path, FileStream::Mode::OpenRead);
    EXPECT_EQ(stream.Size(), 0) << "the file still reports no size";
    std::string streamed;
    char buffer[100];
    while (const size_t count = stream.Read(buffer, sizeof buffer))
        streamed.append(buffer, count);
    // The two reads are of the same file at different moments; for these
    // files the content does not change between them.
    EXPECT_EQ(streamed, whole);
}

INSTANTIATE_TEST_SUITE_P(Proc, FilesThatLieAboutTheirSizeTest,
                         ::testing::Values("/proc/self/cmdline", "/proc/version", "/proc/self/environ"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name.substr(1);
                         });

// A file is read up to the limit and no further, whether it reports its size
// (a plain file) or reports none and has no end (/dev/zero, the page map).
TEST(FilesTest, ReadingTheStartStopsAtTheLimit)
{
    TempDir dir;
    const std::string text = std::string(3 * 65536 + 5, 'a') + "Ende";
    const std::string path = dir.Write("text.txt", text);
    for (const size_t limit : {size_t{0}, size_t{1}, size_t{65536}, text.size() - 1, text.size(), text.size() + 1})
        EXPECT_EQ(ReadFileStart(path, limit), text.substr(0, limit)) << limit;

    EXPECT_EQ(ReadFileStart("/dev/zero", 5 * 65536 + 3), std::string(5 * 65536 + 3, '\0'));
    // It refuses reads that are no multiple of eight bytes.
    EXPECT_EQ(ReadFileStart("/proc/self/pagemap", 100003).size(), 100003u);
}
