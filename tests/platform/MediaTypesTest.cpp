#include "platform/MediaTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace sendolin::platform {
namespace {

const std::string kSampleTable = std::string(SENDOLIN_TEST_DATA) + "/media-types-sample";

struct TypeCase {
    const char* name;
    const char* fileName;
    const char* type;
};

void PrintTo(const TypeCase& c, std::ostream* out)
{
    *out << c.name;
}

class MediaTypesTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MediaTypesTest, TypeFollowsTheExtension)
{
    const MediaTypes table(kSampleTable);
    EXPECT_EQ(table.TypeOf(GetParam().fileName), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    SampleTable, MediaTypesTest,
    ::testing::Values(TypeCase{"Pdf", "Bericht.pdf", "application/pdf"},
                      TypeCase{"UpperCaseExtension", "BERICHT.PDF", "application/pdf"},
                      TypeCase{"MixedCaseExtension", "Liste.CsV", "text/csv"},
                      TypeCase{"SecondExtensionOfALine", "notiz.text", "text/plain"},
                      TypeCase{"LastExtensionCounts", "bericht.pdf.txt", "text/plain"},
                      TypeCase{"FolderPathIsIgnored", "/home/a.pdf/notiz.txt", "text/plain"},
                      TypeCase{"DotInTheFolderOnly", "/home/a.pdf/README", "application/octet-stream"},
                      TypeCase{"NoExtension", "README", "application/octet-stream"},
                      TypeCase{"HiddenFileWithoutExtension", ".pdf", "application/octet-stream"},
                      TypeCase{"EmptyExtension", "bericht.", "application/octet-stream"},
                      TypeCase{"UnknownExtension", "daten.unbekannt", "application/octet-stream"},
                      TypeCase{"CommentedOutLine", "x.hid", "application/octet-stream"},
                      TypeCase{"WordInAComment", "x.csvx", "application/octet-stream"},
                      TypeCase{"FirstLineWins", "x.dup", "application/x-first"},
                      TypeCase{"TypeNameIsNoExtension", "x.x-no-extensions", "application/octet-stream"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaTypesTableTest, AMissingTableKnowsNoType)
{
    const MediaTypes table(std::string(SENDOLIN_TEST_DATA) + "/no-such-table");
    EXPECT_EQ(table.TypeOf("Bericht.pdf"), "application/octet-stream");
}

// The system's table (Debian's media-types) knows the common types.
TEST(MediaTypesTableTest, TheSystemTableKnowsPdfTextAndCsv)
{
    EXPECT_EQ(MediaTypes::System().TypeOf("Bericht.pdf"), "application/pdf");
    EXPECT_EQ(MediaTypes::System().TypeOf("Notiz.TXT"), "text/plain");
    EXPECT_EQ(MediaTypes::System().TypeOf("Umsatz.csv"), "text/csv");
}

} // namespace
} // namespace sendolin::platform
