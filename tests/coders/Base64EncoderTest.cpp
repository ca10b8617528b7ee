#include "coders/Base64Encoder.h"

#include "support/Python.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace sendolin;

namespace {

std::string RandomBytes(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Decodes every text with Python's strict base64 decoder, which accepts only
// the alphabet with "=" fill at the very end: no line ends, no inner "=".
std::vector<std::string> DecodeWithPython(const std::vector<std::string>& encoded)
{
    std::string input;
    for (const std::string& text : encoded)
        input += text + "*";
    const std::string output = test::RunPython("import base64, sys\n"
                                               "for text in sys.stdin.buffer.read().split(b'*')[:-1]:\n"
                                               "    print(base64.b64decode(text, validate=True).hex())\n",
                                               input);
    std::vector<std::string> decoded;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        decoded.push_back(FromHex(line));
    return decoded;
}

// The text one piece gives when fed and completed at once.
std::string EncodePiece(std::string_view piece, bool appendLineEnd = false)
{
    Base64Encoder encoder;
    encoder.SetAppendLineEnd(appendLineEnd);
    std::string output = encoder.FeedInput(piece);
    EXPECT_EQ(output, "");
    return encoder.FinishInput();
}

} // namespace

TEST(Base64EncoderTest, CompletesAPieceWithFillOnlyForAnUnfinishedGroup)
{
    const struct {
        std::string piece;
        std::string output;
    } cases[] = {
        // RFC 4648, section 10.
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xFF\xFF\xFF", "////"},
        {std::string("\xFB\xEF\0", 3), "++8A"},
        {std::string("\0", 1), "AA=="},
        {"\xFF", "/w=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodePiece(c.piece), c.output);
}

TEST(Base64EncoderTest, CodesEachCompletionAsOneTextWithoutBreakingLines)
{
    const std::string encoded57 = EncodePiece(RandomBytes(57, 1), true);
    EXPECT_EQ(encoded57.size(), 76 + 2u);
    EXPECT_EQ(encoded57.substr(76), "\r\n");

    const std::string encoded58 = EncodePiece(RandomBytes(58, 2));
    EXPECT_EQ(encoded58.size(), 80u);
    EXPECT_EQ(encoded58.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(encoded58.substr(78), "==");
}

TEST(Base64EncoderTest, CompletingNothingQueuesNothing)
{
    Base64Encoder encoder;
    encoder.SetAppendLineEnd(true);
    EXPECT_EQ(encoder.FinishInput(), "");
    encoder.FeedInput("a");
    EXPECT_EQ(encoder.FinishInput(), "YQ==\r\n");
    EXPECT_EQ(encoder.FinishInput(), "") << "no lone CR LF after a completion";
}

// The message writer's way: 57-byte pieces with line ends, each completed at
// once, so every line but the last has 76 characters.
TEST(Base64EncoderTest, FilesOfManyLengthsFedInPiecesDecodeToTheirBytes)
{
    std::vector<std::string> files;
    std::vector<std::string> encoded;
    for (std::size_t length : {0, 1, 2, 3, 56, 57, 58, 100, 113, 114, 171, 1000, 4095, 4096, 4097, 10007}) {
        files.push_back(RandomBytes(length, static_cast<unsigned>(length)));
        Base64Encoder encoder;
        encoder.SetAppendLineEnd(true);
        std::string lines;
        for (std::size_t at = 0; at < length; at += 57) {
            lines += encoder.FeedInput(files.back().substr(at, 57));
            lines += encoder.FinishInput();
        }
        std::string joined;
        std::size_t lineCount = 0;
        for (std::size_t at = 0; at < lines.size(); ++lineCount) {
            const std::size_t end = lines.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
            const std::size_t lineLength = end - at;
            if (end + 2 < lines.size()) {
                EXPECT_EQ(lineLength, 76u) << "file of " << length << " bytes";
            }
            EXPECT_LE(lineLength, 76u);
            joined += lines.substr(at, lineLength);
            at = end + 2;
        }
        EXPECT_EQ(lineCount, (length + 56) / 57);
        encoded.push_back(joined);
    }
    EXPECT_EQ(DecodeWithPython(encoded), files);
}

// Between two completions the buffer may fill any number of times, whatever
// its size; the output must still be one base64 text with "=" only at its end.
TEST(Base64EncoderTest, InputThatFillsTheBufferStaysOneBase64Text)
{
    std::vector<std::string> inputs;
    std::vector<std::string> encoded;
    for (std::uint32_t bufferSize : {3u, 4u, 5u, 64u, 4096u}) {
        for (std::size_t length : {4u, 5u, 6u, 100u, 4095u, 4096u, 4097u, 8192u, 12289u}) {
            inputs.push_back(RandomBytes(length, bufferSize * 100000 + static_cast<unsigned>(length)));
            Base64Encoder encoder;
            encoder.ResizeBuffer(bufferSize);
            std::string text;
            // Odd pieces, so that pieces and buffers end at different places.
            for (std::size_t at = 0; at < length; at += 7)
                text += encoder.FeedInput(std::string_view(inputs.back()).substr(at, 7));
            text += encoder.FinishInput();
            encoded.push_back(text);
        }
    }
    EXPECT_EQ(DecodeWithPython(encoded), inputs);
}

TEST(Base64EncoderTest, BufferSizeHoldsAtLeastOneGroup)
{
    Base64Encoder encoder;
    encoder.ResizeBuffer(1);
    EXPECT_EQ(encoder.FeedInput("foob"), "Zm9v");
    EXPECT_EQ(encoder.FinishInput(), "Yg==");
}

TEST(Base64EncoderTest, GivesOneLineForTextsOfAnyLength)
{
    EXPECT_EQ(EncodeTextBase64(""), "");
    EXPECT_EQ(EncodeTextBase64("user@example.org"), "dXNlckBleGFtcGxlLm9yZw==");
    std::vector<std::string> texts;
    std::vector<std::string> encoded;
    for (std::size_t length : {1, 57, 58, 4095, 4096, 4097, 4098, 20000}) {
        texts.push_back(RandomBytes(length, static_cast<unsigned>(length) + 7));
        encoded.push_back(EncodeTextBase64(texts.back()));
        EXPECT_EQ(encoded.back().size(), 4 * ((length + 2) / 3));
    }
    EXPECT_EQ(DecodeWithPython(encoded), texts);
}

namespace {

struct PiecesCase {
    const char* name;
    std::size_t length;
    std::size_t pieceSize;
    std::string bufferedBefore; // fed before the pieces, not yet completed
};

void PrintTo(const PiecesCase& c, std::ostream* out)
{
    *out << c.name;
}

class Base64PiecesTest : public ::testing::TestWithParam<PiecesCase> {};

} // namespace

// Coding a run of pieces at once gives what completing every piece on its
// own gives, also where the quick way of whole groups does not apply.
TEST_P(Base64PiecesTest, CodingPiecesAtOnceEqualsCompletingEachPiece)
{
    const PiecesCase& c = GetParam();
    const std::string input = RandomBytes(c.length, 7);
    Base64Encoder oneByOne;
    Base64Encoder atOnce;
    for (Base64Encoder* coder : {&oneByOne, &atOnce}) {
        coder->SetAppendLineEnd(true);
        ASSERT_EQ(coder->FeedInput(c.bufferedBefore), "");
    }
    std::string expected;
    for (std::size_t at = 0; at < input.size(); at += c.pieceSize) {
        expected += oneByOne.FeedInput(input.substr(at, c.pieceSize));
        expected += oneByOne.FinishInput();
    }

    std::string coded = "davor|";
    atOnce.CodePieces(input, c.pieceSize, coded);

    EXPECT_EQ(coded, "davor|" + expected);
    EXPECT_EQ(atOnce.FinishInput(), "") << "nothing left over";
}

INSTANTIATE_TEST_SUITE_P(Pieces, Base64PiecesTest,
                         ::testing::Values(PiecesCase{"Nothing", 0, 57, ""},
                                           PiecesCase{"LinesWithAShortLastOne", 57 * 9 + 20, 57, ""},
                                           PiecesCase{"LinesWithoutAShortOne", 57 * 9, 57, ""},
                                           PiecesCase{"PiecesThatEndWithinAGroup", 100, 7, ""},
                                           PiecesCase{"PiecesLongerThanTheBuffer", 10000, 4500, ""},
                                           PiecesCase{"AByteBufferedBefore", 57 * 3 + 1, 57, "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Base64EncoderTest, PiecesOfNoBytesAreRefused)
{
    Base64Encoder coder;
    std::string out;
    EXPECT_THROW(coder.CodePieces("abc", 0, out), std::invalid_argument);
}
