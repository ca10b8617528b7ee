#include "platform/RegionalFormats.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace sendolin::platform;

namespace {

// Makes the named locale the program's LC_TIME for the test; skips the test
// when the machine does not have it.
class ScopedTimeLocale {
public:
    explicit ScopedTimeLocale(const char* name) : old_(std::setlocale(LC_TIME, nullptr))
    {
        active_ = std::setlocale(LC_TIME, name) != nullptr;
    }
    ~ScopedTimeLocale() { std::setlocale(LC_TIME, old_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string old_;
    bool active_ = false;
};

} // namespace

TEST(RegionalFormatsTest, TheCLocaleWritesTheYearWithFourDigits)
{
    ScopedTimeLocale c("C");
    const DateTime christmas{2012, 12, 24, 14, 5, 9};
    EXPECT_EQ(ShortDate(christmas), "12/24/2012");
    EXPECT_EQ(LongTime(christmas), "14:05:09");
    EXPECT_EQ(ShortDateLongTime(christmas), "12/24/2012 14:05:09");
}

TEST(RegionalFormatsTest, GermanSettingsGiveTheGermanForm)
{
    ScopedTimeLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(ShortDateLongTime({2012, 12, 24, 14, 5, 9}), "24.12.2012 14:05:09");
}
