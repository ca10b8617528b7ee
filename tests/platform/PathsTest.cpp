// File name patterns and folder listings, as attachment options use them.
#include "platform/Paths.h"

#include "platform/Error.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::platform {

TEST(PathsTest, PatternsMatchAnyCharactersAndSingleCharacters)
{
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Rechnung.pdf", "*.pdf", true},
        {"Rechnung.pdf.txt", "*.pdf", false},
        {"b1.pdf", "b?.pdf", true},
        {"b12.pdf", "b?.pdf", false},
        {"Prüfbericht.pdf", "Pr?fbericht*", true}, // "?" is one character, not one byte
        {"a", "*", true},
        {"", "*", true},
        {"abcabd", "*abd", true},
        {"abc", "a*c*", true},
        {"abc", "a*d", false},
        {"RE-4711.pdf", "RE-4711.pdf", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFileNamePattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
    EXPECT_EQ(MatchesFileNamePattern("bericht.pdf", "*.PDF"), kFileNamesIgnoreCase);
}

TEST(PathsTest, AFolderListsItsFilesInNameOrderWithoutSubfolders)
{
    const test::TempDir dir;
    for (const char* name : {"c.txt", "a.txt", "b.txt"})
        dir.Write(name, name);
    std::filesystem::create_directory(dir.Path() / "unter");
    dir.Write("unter/d.txt", "d");
    const std::vector<std::string> files = FilesInFolder(dir.Path().string());
    EXPECT_EQ(files, (std::vector<std::string>{dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt")}));
    EXPECT_THROW(FilesInFolder(dir.File("fehlt")), Error);
}

} // namespace sendolin::platform
