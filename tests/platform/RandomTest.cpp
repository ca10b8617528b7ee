#include "platform/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sendolin::platform {
namespace {

TEST(RandomTokenTest, GivesTheLengthAskedForInLowerCaseLettersAndDigits)
{
    for (const size_t length : {size_t{0}, size_t{1}, size_t{16}, size_t{200}}) {
        const std::string token = RandomToken(length);
        EXPECT_EQ(token.size(), length);
        EXPECT_EQ(token.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << token;
    }
}

// Tokens that repeat, or an alphabet that is only partly used, would make
// Message-IDs and boundaries guessable or shared between messages.
TEST(RandomTokenTest, TokensDifferAndUseTheWholeAlphabet)
{
    std::set<std::string> tokens;
    std::set<char> characters;
    for (int i = 0; i < 1000; ++i) {
        const std::string token = RandomToken(16);
        tokens.insert(token);
        characters.insert(token.begin(), token.end());
    }
    EXPECT_EQ(tokens.size(), 1000u);
    EXPECT_EQ(characters.size(), 36u);
}

} // namespace
} // namespace sendolin::platform
