// The url() references of CSS: found where the tokenizer finds them, their
// escapes resolved, and nothing in comments or strings taken for one.
#include "html/CssUrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sendolin::html {
namespace {

struct CssCase {
    const char* name;
    const char* css;
    std::vector<std::string> urls; // as the replacing function sees them
    const char* replaced;
};

void PrintTo(const CssCase& c, std::ostream* out)
{
    *out << c.name;
}

class CssUrlsTest : public ::testing::TestWithParam<CssCase> {};

// Every address but a web one becomes cid:<its number>.
TEST_P(CssUrlsTest, ReplacesTheReferencesItFinds)
{
    std::vector<std::string> seen;
    const std::string replaced = ReplaceCssUrls(GetParam().css, [&seen](const std::string& url) {
        seen.push_back(url);
        return url.starts_with("https:") ? std::string() : "cid:" + std::to_string(seen.size());
    });
    EXPECT_EQ(seen, GetParam().urls);
    EXPECT_EQ(replaced, GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Css, CssUrlsTest,
    ::testing::Values(
        CssCase{"unquoted", "background: url(logo.png) no-repeat", {"logo.png"}, "background: url(cid:1) no-repeat"},
        CssCase{"quoted, blanks and capitals",
                "b: URL( \"a b.png\" ); c: url('x.gif')",
                {"a b.png", "x.gif"},
                "b: url(cid:1); c: url(cid:2)"},
        CssCase{"escapes",
                R"(url(a\20 b.png) url("it\'s.png") url(\e4.png))",
                {"a b.png", "it's.png", "\xC3\xA4.png"},
                "url(cid:1) url(cid:2) url(cid:3)"},
        CssCase{"in a comment", "/* url(alt.png) */ color: red", {}, "/* url(alt.png) */ color: red"},
        CssCase{
            "in a string", "content: \"url(x.png)\"; q: 'url(y.png)'", {}, "content: \"url(x.png)\"; q: 'url(y.png)'"},
        CssCase{"part of another name", "myurl(x.png) --url(y.png)", {}, "myurl(x.png) --url(y.png)"},
        CssCase{"an address kept",
                "url(https://example.com/a.png) url(b.png)",
                {"https://example.com/a.png", "b.png"},
                "url(https://example.com/a.png) url(cid:2)"},
        CssCase{
            "a bad url", "url(a\"b.png) url(c d.png) url(ok.png)", {"ok.png"}, "url(a\"b.png) url(c d.png) url(cid:1)"},
        CssCase{"unclosed", "url(x.png", {}, "url(x.png"}),
    [](const ::testing::TestParamInfo<CssCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
} // namespace sendolin::html
