// The attachment coded while it is sent: the bytes must be exactly those of
// coding the file piece by piece, 57 bytes at a time, whatever the size of
// the file, the blocks it is read in and the size it reports.
#include "mime/AttachmentStream.h"

#include "coders/Coder.h"
#include "coders/CoderRegistry.h"
#include "platform/Files.h"
#include "platform/PlatformErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sendolin {
namespace {

constexpr std::size_t kPiece = AttachmentStream::kPieceSize;
constexpr std::size_t kBlock = AttachmentStream::kPieceSize * AttachmentStream::kPiecesPerBlock;

// Every byte value, in an order without a short period.
std::string Bytes(std::size_t count)
{
    std::string bytes(count, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::unique_ptr<Coder> CoderFor(const std::string& transfer)
{
    std::unique_ptr<Coder> coder = CoderRegistry().FindCoder("", transfer).CreateCoder();
    coder->SetAppendLineEnd(true);
    return coder;
}

// The coded text as a writer that codes one piece at a time makes it.
std::string PieceByPiece(const std::string& content, const std::string& transfer)
{
    const std::unique_ptr<Coder> coder = CoderFor(transfer);
    std::string coded;
    for (std::size_t at = 0; at < content.size(); at += kPiece) {
        coded += coder->FeedInput(std::string_view(content).substr(at, kPiece));
        coded += coder->FinishInput();
    }
    return coded;
}

struct Streamed {
    std::string text;
    std::vector<std::size_t> handOvers; // the size of every piece of text the sink got
};

Streamed Stream(const std::string& path, const std::string& transfer)
{
    AttachmentStream stream(path);
    const std::unique_ptr<Coder> coder = CoderFor(transfer);
    Streamed out;
    stream.WriteCoded(*coder, [&out](std::string_view text) {
        out.text.append(text);
        out.handOvers.push_back(text.size());
    });
    return out;
}

struct SizeCase {
    const char* name;
    std::size_t size;
    const char* transfer;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class AttachmentStreamSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AttachmentStreamSizeTest, CodesExactlyAsPieceByPiece)
{
    const test::TempDir dir;
    const std::string content = Bytes(GetParam().size);
    const std::string path = dir.Write("anhang.bin", content);

    const Streamed streamed = Stream(path, GetParam().transfer);

    EXPECT_EQ(streamed.text, PieceByPiece(content, GetParam().transfer));
    // Memory stays flat: no hand-over holds more than one block coded
    // (quoted-printable may make three bytes of one).
    for (const std::size_t size : streamed.handOvers)
        EXPECT_LE(size, 4 * kBlock) << "a hand-over of " << size << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AttachmentStreamSizeTest,
    ::testing::Values(SizeCase{"Empty", 0, "base64"}, SizeCase{"OneByte", 1, "base64"},
                      SizeCase{"OnePieceLessOne", kPiece - 1, "base64"}, SizeCase{"OnePiece", kPiece, "base64"},
                      SizeCase{"OnePieceAndOne", kPiece + 1, "base64"}, SizeCase{"BlockLessOne", kBlock - 1, "base64"},
                      SizeCase{"Block", kBlock, "base64"}, SizeCase{"BlockAndOne", kBlock + 1, "base64"},
                      SizeCase{"ThreeBlocksLessOne", 3 * kBlock - 1, "base64"},
                      SizeCase{"ThreeBlocksAndOne", 3 * kBlock + 1, "base64"},
                      SizeCase{"UpperCaseBase64", kBlock + 1, "BASE64"},
                      SizeCase{"QuotedPrintableOnePieceAndOne", kPiece + 1, "quoted-printable"},
                      SizeCase{"QuotedPrintableBlockAndOne", kBlock + 1, "quoted-printable"},
                      SizeCase{"PassThroughOnePieceAndOne", kPiece + 1, "7bit"},
                      SizeCase{"PassThroughBlockAndOne", kBlock + 1, "7bit"}),
    [](const auto& info) { return std::string(info.param.name); });

// The RFC's line length, checked against bytes whose code is known: three
// "x" are "eHh4".
TEST(AttachmentStreamTest, Base64LinesHold76CharactersAndTheLastOneTheRest)
{
    const test::TempDir dir;
    const std::string path = dir.Write("x.txt", std::string(kPiece + 1, 'x'));

    std::string line;
    for (int i = 0; i < 19; ++i)
        line += "eHh4";
    EXPECT_EQ(Stream(path, "base64").text, line + "\r\neA==\r\n");
}

// Files of /proc report the size 0 and are read to their end all the same.
TEST(AttachmentStreamTest, AFileThatReportsNoSizeIsCodedToItsEnd)
{
    const std::string path = "/proc/self/environ";
    const std::string content = platform::ReadWholeFile(path);
    ASSERT_GT(content.size(), kPiece);

    EXPECT_EQ(Stream(path, "base64").text, PieceByPiece(content, "base64"));
}

TEST(AttachmentStreamTest, AFileThatCannotBeOpenedIsNamedBeforeAnythingIsCoded)
{
    const test::TempDir dir;
    const std::string missing = dir.File("fehlt.pdf");
    try {
        AttachmentStream stream(missing);
        FAIL() << "opened";
    } catch (const platform::FileOpenError& error) {
        EXPECT_EQ(error.Message(), "Datei " + missing +
                                       " kann nicht ge\xC3\xB6"
                                       "ffnet werden");
    }
}

// /proc/self/mem opens, but its first page cannot be read: the error names
// the file, and the sink has got nothing.
TEST(AttachmentStreamTest, AReadThatFailsNamesTheFile)
{
    AttachmentStream stream("/proc/self/mem");
    const std::unique_ptr<Coder> coder = CoderFor("base64");
    std::string sent;
    try {
        stream.WriteCoded(*coder, [&sent](std::string_view text) { sent.append(text); });
        FAIL() << "read";
    } catch (const platform::FileReadError& error) {
        EXPECT_EQ(error.Message(), "Datei /proc/self/mem kann nicht gelesen werden");
    }
    EXPECT_EQ(sent, "");
}

} // namespace
} // namespace sendolin
