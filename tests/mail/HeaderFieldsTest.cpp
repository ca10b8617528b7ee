#include "mail/HeaderFields.h"

#include <gtest/gtest.h>

using namespace sendolin;
using Lines = std::vector<std::string>;

namespace {

HeaderFields ListOf(const Lines& lines)
{
    HeaderFields list;
    for (const std::string& line : lines)
        list.Add(line);
    return list;
}

Lines Written(std::string_view name, std::string_view value)
{
    HeaderFields list;
    list.WriteValue(name, value);
    return list.Lines();
}

std::string Repeat(char c, size_t count)
{
    return std::string(count, c);
}

// Words of nine equal letters, "aaaaaaaaa bbbbbbbbb ...", first to last - 1.
std::string Words(int first, int last)
{
    std::string text;
    for (int k = first; k < last; ++k) {
        if (!text.empty())
            text += ' ';
        text += Repeat(static_cast<char>('a' + k), 9);
    }
    return text;
}

} // namespace

TEST(HeaderFieldsTest, FoldTextBreaksBeforeTheLastBlankThatKeepsTheWidth)
{
    // Every expectation was worked out by hand; width 10 keeps the texts short.
    const struct {
        const char* name;
        std::string line;
        std::string folded;
    } cases[] = {
        {"before the last blank within the width", "aaa bbb ccc ddd", "aaa bbb\r\n ccc ddd"},
        {"a TAB begins the next line", "aaaa\tbbbbbbb", "aaaa\r\n\tbbbbbbb"},
        {"exactly the width", "aaaaa bbbb", "aaaaa bbbb"},
        {"one past the width", "aaaaa bbbbb", "aaaaa\r\n bbbbb"},
        {"the width counts octets", "日 aaaaaa bbbbbb", "日 aaaaaa\r\n bbbbbb"},
        {"no blank: the line stays whole", "aaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaa"},
        {"a long word gets a line of its own", "aa bbbbbbbbbbbbbbb cc", "aa\r\n bbbbbbbbbbbbbbb\r\n cc"},
        {"a run of blanks moves whole", "aaaaaa   bbbbbb", "aaaaaa\r\n   bbbbbb"},
        {"a quoted string stays whole where the line allows", "a \"b c d e\" f g", "a\r\n \"b c d e\"\r\n f g"},
        {"a quoted string longer than the line folds inside", "\"aaa bbb ccc ddd\"", "\"aaa bbb\r\n ccc ddd\""},
        {"an escaped quote does not end the quoted string", "\"Q\\\"x\" aaa bbb ccc", "\"Q\\\"x\" aaa\r\n bbb ccc"},
        {"a quote without a partner is an ordinary character", "a \"bcdefgh ijk lmnop", "a \"bcdefgh\r\n ijk lmnop"},
        {"an existing fold is kept", "ab\r\n cd", "ab\r\n cd"},
        {"CR LF TAB is kept", "ab\r\n\tcd", "ab\r\n\tcd"},
        {"the line after an existing fold counts from it", "aaaaaaaa\r\n bbbbb ccccc", "aaaaaaaa\r\n bbbbb\r\n ccccc"},
        {"a CR LF before a non-blank becomes blanks", "Hallo\r\nBcc: x", "Hallo\r\n  Bcc: x"},
        {"a lone LF or CR becomes a blank", "ab\ncd\ref", "ab cd ef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderFields::FoldText(c.line, 10), c.folded) << c.name;
}

TEST(HeaderFieldsTest, WriteValueFoldsTheFieldLineAtColumn78)
{
    const std::string a59 = Repeat('a', 59);
    const std::string a69 = Repeat('a', 69);
    const std::string w30a = Repeat('A', 30), w30b = Repeat('B', 30), w30c = Repeat('C', 30);
    const std::string w75a = Repeat('A', 75), w75b = Repeat('B', 75);
    const struct {
        const char* name;
        std::string value;
        Lines lines;
    } cases[] = {
        // "Subject: " is 9 characters, so a value of n characters gives a line of n + 9.
        {"78 characters", Words(0, 6) + ' ' + Repeat('x', 9), {"Subject: " + Words(0, 6) + ' ' + Repeat('x', 9)}},
        {"79 characters", Words(0, 6) + ' ' + Repeat('x', 10), {"Subject: " + Words(0, 6), ' ' + Repeat('x', 10)}},
        {"80 characters, the 79th a blank", a69 + " b", {"Subject: " + a69, " b"}},
        {"80 characters, the 79th not a blank",
         a59 + ' ' + Repeat('b', 11),
         {"Subject: " + a59, ' ' + Repeat('b', 11)}},
        {"long value with blanks", Words(0, 20), {"Subject: " + Words(0, 7), ' ' + Words(7, 14), ' ' + Words(14, 20)}},
        {"long value without blanks", Repeat('x', 100), {"Subject:", ' ' + Repeat('x', 100)}},
        {"existing CR LF space", "short\r\n next", {"Subject: short", " next"}},
        {"CR LF TAB before the limit",
         w30a + "\r\n\t" + w30b + "\r\n\t" + w30c,
         {"Subject: " + w30a, '\t' + w30b, '\t' + w30c}},
        {"CR LF TAB past the limit",
         w75a + "\r\n\t" + w75b + "\r\n\t" + w30c,
         {"Subject:", ' ' + w75a, '\t' + w75b, '\t' + w30c}},
        {"trailing blanks dropped", "abc   ", {"Subject: abc"}},
        // A line break that is no fold would start a field of its own.
        {"CR LF before a field name",
         "Hallo\r\nBcc: evil@attacker.example",
         {"Subject: Hallo  Bcc: evil@attacker.example"}},
        {"LF before a field name", "Hallo\nBcc: evil@attacker.example", {"Subject: Hallo Bcc: evil@attacker.example"}},
        {"CR before a field name", "Hallo\rBcc: evil@attacker.example", {"Subject: Hallo Bcc: evil@attacker.example"}},
        {"an empty line", "Hallo\r\n\r\nText", {"Subject: Hallo    Text"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written("Subject", c.value), c.lines) << c.name;
}

TEST(HeaderFieldsTest, WriteValueDoesNotSplitAQuotedDisplayNameThatStraddlesTheLimit)
{
    const std::string value = Repeat('a', 50) + " \"" + Repeat('b', 20) + ' ' + Repeat('c', 10) + "\" <x@y.z>";
    EXPECT_EQ(Written("To", value),
              (Lines{"To: " + Repeat('a', 50), " \"" + Repeat('b', 20) + ' ' + Repeat('c', 10) + "\" <x@y.z>"}));
}

TEST(HeaderFieldsTest, ReadValueGivesTheWrittenValueBack)
{
    const std::string words = Words(0, 20);
    const std::string encoded = Repeat('A', 75) + "\r\n\t" + Repeat('B', 75) + "\r\n\t" + Repeat('C', 30);
    for (const std::string& value : {std::string("plain"), words, Repeat('x', 100), encoded}) {
        HeaderFields list;
        list.WriteValue("Subject", value);
        std::string expected = value;
        for (size_t at; (at = expected.find("\r\n\t")) != std::string::npos;)
            expected.replace(at, 3, " ");
        EXPECT_EQ(list.ReadValue("Subject"), expected);
        for (const std::string& line : list.Lines())
            EXPECT_FALSE(line.empty());
    }
}

TEST(HeaderFieldsTest, WriteValueReplacesAFieldInPlaceAndAppendsANewOne)
{
    HeaderFields list = ListOf({"From: a", "subject: old", " continued", "\tand more", "To: b"});
    list.WriteValue("Subject", Words(0, 8));
    EXPECT_EQ(list.Lines(), (Lines{"From: a", "Subject: " + Words(0, 7), ' ' + Words(7, 8), "To: b"}));
    list.WriteValue("Subject", "new");
    EXPECT_EQ(list.Lines(), (Lines{"From: a", "Subject: new", "To: b"}));
    list.WriteValue("Cc", "c");
    EXPECT_EQ(list.Lines(), (Lines{"From: a", "Subject: new", "To: b", "Cc: c"}));
}

TEST(HeaderFieldsTest, AnEmptyValueRemovesTheFieldAndItsContinuationLines)
{
    HeaderFields list = ListOf({"From: a", "X-Test: 1", " 2", "\t3", "", " 4", "To: b"});
    list.WriteValue("x-test", "");
    EXPECT_EQ(list.Lines(), (Lines{"From: a", "", " 4", "To: b"})) << "an empty line ends the continuation";
    list.WriteValue("Missing", "");
    EXPECT_EQ(list.Count(), 4);
}

TEST(HeaderFieldsTest, ReadValueJoinsContinuationLines)
{
    const struct {
        const char* name;
        Lines lines;
        const char* field;
        const char* value;
    } cases[] = {
        {"any case of the name", {"SUBJECT: x"}, "subject", "x"},
        {"the first of two fields", {"To: a", "Subject: one", "Subject: two"}, "Subject", "one"},
        {"a continuation line is no field", {"From: a", " cont: x"}, "cont", ""},
        {"the start of a name is no match", {"Content-ID: <1>"}, "Content", ""},
        {"missing field", {"To: a"}, "Subject", ""},
        {"a line without colon has no name", {"Subject"}, "Subject", ""},
        {"single blanks between lines", {"Subject: a", "  b", "\tc"}, "Subject", "a b c"},
        {"no extra blank after a blank", {"Subject: a ", " b"}, "Subject", "a b"},
        {"value only on continuation lines", {"Subject:", "   value"}, "Subject", "value"},
        {"an empty line ends the field", {"Subject: a", "", " b"}, "Subject", "a"},
        {"the next field ends it", {"Subject: a", "To: b"}, "Subject", "a"},
        {"only the first colon separates", {"X-Time: 12:30"}, "X-Time", "12:30"},
        {"leading control characters go", {"Subject:\t\x01 x "}, "Subject", "x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListOf(c.lines).ReadValue(c.field), c.value) << c.name;
}
