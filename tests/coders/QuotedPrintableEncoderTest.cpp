#include "coders/QuotedPrintableEncoder.h"

#include "support/Python.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace sendolin;

namespace {

// Feeds the input as one piece and completes it; with a small buffer the
// input fills it many times.
std::string Encode(std::string_view input, std::uint32_t bufferSize)
{
    QuotedPrintableEncoder encoder;
    encoder.ResizeBuffer(bufferSize);
    std::string output = encoder.FeedInput(input);
    return output + encoder.FinishInput();
}

std::string Letters(std::size_t count)
{
    std::string letters;
    for (std::size_t i = 0; i < count; ++i)
        letters.push_back(static_cast<char>('a' + i % 26));
    return letters;
}

} // namespace

TEST(QuotedPrintableEncoderTest, EncodesLinesWhateverTheBufferSize)
{
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {"\r\n", "\r\n"},
        {"Hallo Welt\r\n", "Hallo Welt\r\n"},
        {"a b \r\n", "a b=20\r\n"},
        {" \r\n", "=20\r\n"},
        {"a\tb\t\r\n", "a=09b=09\r\n"},
        {"1+1=2\r\n", "1+1=3D2\r\n"},
        {"!\"#$@[\\]^`{|}~", "=21=22=23=24=40=5B=5C=5D=5E=60=7B=7C=7D=7E"},
        {"%&'()*+,-./:;<>?_", "%&'()*+,-./:;<>?_"},
        {"Gr\xFC\xDF"
         "e \xC4\r\n",
         "Gr=FC=DFe =C4\r\n"},
        {std::string("\0\x1F\x7F\x80\xFF", 5), "=00=1F=7F=80=FF"},
        {"a\nb", "a=0Ab"},
        {"a\rb", "a=0Db"},
        {"a\r\r\nb", "a=0D\r\nb"},
        {"ab\r", "ab=0D"},
        {"\r", "=0D"},
        {"abc", "abc"},
        {"abc ", "abc=20"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {Letters(75) + "\r\n", Letters(75) + "\r\n"},
        {Letters(76) + "\r\n", Letters(75) + "=\r\n" + Letters(76).substr(75) + "\r\n"},
        {Letters(100) + "\r\n", Letters(75) + "=\r\n" + Letters(100).substr(75) + "\r\n"},
        {Letters(160), Letters(75) + "=\r\n" + Letters(150).substr(75) + "=\r\n" + Letters(160).substr(150)},
        // A soft line never splits an escape.
        {Letters(72) + "\xE4"
                       "bcd\r\n",
         Letters(72) + "=\r\n=E4bcd\r\n"},
        {Letters(73) + "\xE4"
                       "bcd\r\n",
         Letters(73) + "=\r\n=E4bcd\r\n"},
        {Letters(74) + "\xE4"
                       "bcd\r\n",
         Letters(74) + "=\r\n=E4bcd\r\n"},
        {Letters(75) + "\xE4", Letters(75) + "=\r\n=E4"},
        {Letters(74) + " \r\n", Letters(74) + "=\r\n=20\r\n"},
        {Letters(74) + "\r", Letters(74) + "=\r\n=0D"},
    };
    for (std::uint32_t bufferSize : {2u, 3u, 4u, 5u, 7u, 9u, 64u, 4096u})
        for (const auto& c : cases)
            EXPECT_EQ(Encode(c.input, bufferSize), c.output) << "buffer of " << bufferSize << " for " << c.input;
}

TEST(QuotedPrintableEncoderTest, GivesEachCompletedLineAsOneText)
{
    QuotedPrintableEncoder encoder;
    EXPECT_EQ(encoder.FeedInput(Letters(80) + "\r\n"), "");
    EXPECT_EQ(encoder.FinishInput(), Letters(75) + "=\r\n" + Letters(80).substr(75) + "\r\n");
    EXPECT_EQ(encoder.FeedInput("\r\n"), "");
    EXPECT_EQ(encoder.FinishInput(), "\r\n");
}

TEST(QuotedPrintableEncoderTest, BufferSizeLeavesRoomBesideAWaitingCR)
{
    QuotedPrintableEncoder encoder;
    encoder.ResizeBuffer(1);
    EXPECT_EQ(encoder.FeedInput("\r\n\r\r"), "\r\n");
    EXPECT_EQ(encoder.FinishInput(), "=0D=0D");
    EXPECT_EQ(encoder.FeedInput("a\r\n"), "a\r\n") << "the buffer works on after a completion";
    EXPECT_EQ(encoder.FinishInput(), "");
}

// The message writer's way: every line with CR LF fed and completed at once.
// Python's quopri must give the input back, and no line may exceed 76
// characters (RFC 2045, section 6.7, rule 5).
TEST(QuotedPrintableEncoderTest, RandomTextDecodesToItselfWithShortLines)
{
    std::mt19937 random(2045);
    std::string alphabet = "abcXYZ019 \t=.!~\xE4\xFC\x80\xFF\r\n";
    alphabet.push_back('\0');
    std::string input;
    std::string encoded;
    QuotedPrintableEncoder encoder;
    for (int lineNumber = 0; lineNumber < 300; ++lineNumber) {
        std::string line;
        const std::size_t length = random() % 250;
        for (std::size_t i = 0; i < length; ++i)
            line.push_back(alphabet[random() % alphabet.size()]);
        if (lineNumber != 299)
            line += "\r\n";
        input += line;
        encoded += encoder.FeedInput(line);
        encoded += encoder.FinishInput();
    }
    for (std::size_t at = 0, end; at < encoded.size(); at = end + 2) {
        end = encoded.find("\r\n", at);
        if (end == std::string::npos)
            end = encoded.size();
        EXPECT_LE(end - at, 76u) << encoded.substr(at, end - at);
        if (end != at) {
            EXPECT_NE(encoded[end - 1], ' ') << "a blank never ends a line";
        }
    }
    const std::string decoded =
        test::RunPython("import quopri, sys\n"
                        "sys.stdout.buffer.write(quopri.decodestring(sys.stdin.buffer.read()))\n",
                        encoded);
    EXPECT_EQ(decoded, input);
}

// CodeLine codes a line straight into the text it is given; what it gives
// must be what the general way gives for the line and CR LF: at the soft
// line breaks of each escape position, with an escape or a blank last, with
// line breaks inside the line (which take the general way), for every byte
// value, one after the other on one coder.
TEST(QuotedPrintableEncoderTest, CodedLineIsTheLineFedAndCompleted)
{
    std::vector<std::string> lines = {"",
                                      " ",
                                      "\t",
                                      "=",
                                      "a b ",
                                      "a\tb\t",
                                      Letters(75),
                                      Letters(76),
                                      Letters(151),
                                      Letters(150) + " ",
                                      "a\r\nb",
                                      "a\nb",
                                      "a\rb",
                                      "\r",
                                      "ab\r",
                                      std::string("\0\x80\xFF", 3),
                                      Letters(40) + "\r\n" + Letters(40),
                                      Letters(47) + "\r\n" + Letters(40)};
    for (std::size_t at = 70; at <= 78; ++at) {
        lines.push_back(Letters(at) + "\xE4" + Letters(80));
        lines.push_back(Letters(at) + "=" + Letters(at));
        lines.push_back(Letters(at) + "\xE4\xFC");
        lines.push_back(Letters(at) + "\xE4");
        lines.push_back(Letters(at) + " ");
        lines.push_back(Letters(at) + "\t");
    }
    // Escapes only: every soft line is cut before the escape at 72.
    for (const std::size_t count : {24u, 25u, 26u, 200u}) {
        lines.push_back(std::string(count, '\xE4'));
        lines.push_back(std::string(count, '=') + " ");
    }
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n')
            everyByte.push_back(static_cast<char>(c));
    lines.push_back(everyByte);
    lines.push_back(everyByte.substr(100) + everyByte.substr(0, 100));
    std::mt19937 random(2045);
    const std::string alphabet = "abc 9=.\t\xE4\xFC";
    for (const std::size_t length : {1u, 2u, 997u, 998u, 999u, 2000u}) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i)
            line.push_back(alphabet[random() % alphabet.size()]);
        lines.push_back(line);
    }

    QuotedPrintableEncoder general;
    QuotedPrintableEncoder direct;
    std::string expected;
    std::string coded;
    for (const std::string& line : lines) {
        expected = general.FeedInput(line);
        expected += general.FeedInput("\r\n");
        expected += general.FinishInput();
        coded = "before ";
        direct.CodeLine(line, coded);
        EXPECT_EQ(coded, "before " + expected) << line;
    }
}

// Input fed before a line and not yet completed is coded with it, whether
// it still waits in the buffer or is coded already and waits for its line
// end (a buffer of 16 bytes that 80 fill exactly).
TEST(QuotedPrintableEncoderTest, CodedLineFollowsWhatWasFedBefore)
{
    const struct {
        const char* name;
        std::uint32_t bufferSize;
        std::string fed;
        std::string firstOutput;
        std::string lineOutput;
    } cases[] = {
        {"buffered", 4096, Letters(70) + " ", "",
         Letters(70) + " " + Letters(4) + "=\r\n" + Letters(10).substr(4) + "=20\r\n"},
        {"coded", 16, Letters(79) + " ", Letters(75) + "=\r\n", Letters(79).substr(75) + " " + Letters(10) + "=20\r\n"},
    };
    for (const auto& c : cases) {
        QuotedPrintableEncoder encoder;
        encoder.ResizeBuffer(c.bufferSize);
        EXPECT_EQ(encoder.FeedInput(c.fed), c.firstOutput) << c.name;
        std::string coded;
        encoder.CodeLine(Letters(10) + " ", coded);
        EXPECT_EQ(coded, c.lineOutput) << c.name;
        coded.clear();
        encoder.CodeLine("x", coded);
        EXPECT_EQ(coded, "x\r\n") << c.name;
    }
}
