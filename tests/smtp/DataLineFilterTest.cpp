#include "smtp/DataLineFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sendolin {
namespace {

struct FilterCase {
    const char* name;
    std::vector<std::string> pieces; // handed to one filter in turn
    std::string data;                // the message data they make
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.name;
}

class DataLineFilterTest : public ::testing::TestWithParam<FilterCase> {};

// RFC 5321, sections 2.3.8 and 4.5.2: only CR LF ends a line, and a line
// that begins with "." gets one more, however the text is cut into pieces.
TEST_P(DataLineFilterTest, MakesMessageDataOfThePieces)
{
    const FilterCase& c = GetParam();
    DataLineFilter filter;
    std::string data;
    for (const std::string& piece : c.pieces)
        filter.Append(piece, data);
    EXPECT_EQ(data, c.data);
}

const FilterCase kFilterCases[] = {
    {"CrLfLinesStayAsTheyAre", {"abc\r\ndef\r\n"}, "abc\r\ndef\r\n"},
    {"BareLineFeedsAndCarriageReturnsBecomeCrLf", {"a\nb\rc\r\r\nd"}, "a\r\nb\r\nc\r\n\r\nd"},
    {"DotsAtLineStartsAreDoubled", {".a\r\n..b\n.\r.\r\nx.y"}, "..a\r\n...b\r\n..\r\n..\r\nx.y"},
    {"TheFirstLineStartsALine", {"."}, ".."},
    {"CrLfSplitBetweenPiecesStaysOneLineEnd", {"a\r", "\nb"}, "a\r\nb"},
    {"ALineStartCarriesOverToTheNextPiece", {"a\r\n", ".b", "\n", "."}, "a\r\n..b\r\n.."},
    {"ADotInsideALineSplitBetweenPiecesStaysSingle", {"a", ".b"}, "a.b"},
    {"EmptyPiecesChangeNothing", {"", "a\r", "", "\n", ""}, "a\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataLineFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sendolin
