#include "coders/CoderTable.h"
#include "coders/Base64Encoder.h"
#include "coders/CoderRegistry.h"
#include "coders/QuotedPrintableEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace sendolin;

namespace {

enum class Made { PassThrough, Base64, QuotedPrintable };

Made KindOf(const Coder& coder)
{
    if (typeid(coder) == typeid(Base64Encoder))
        return Made::Base64;
    if (typeid(coder) == typeid(QuotedPrintableEncoder))
        return Made::QuotedPrintable;
    EXPECT_EQ(typeid(coder), typeid(Coder));
    return Made::PassThrough;
}

} // namespace

TEST(CoderRegistryTest, MakesTheEncoderRegisteredForATransferEncoding)
{
    const struct {
        const char* contentType;
        const char* transferEncoding;
        Made made;
    } cases[] = {
        {"", "base64", Made::Base64},
        {"", "BASE64", Made::Base64},
        {"application/pdf", "Base64", Made::Base64},
        {"text/plain", "quoted-printable", Made::QuotedPrintable},
        {"", "Quoted-Printable", Made::QuotedPrintable},
        {"text/plain", "7bit", Made::PassThrough},
        {"text/plain", "8bit", Made::PassThrough},
        {"", "binary", Made::PassThrough},
        {"", "x-uu", Made::PassThrough},
        {"", "x-xx", Made::PassThrough},
        {"text/plain", "", Made::PassThrough},
        {"application/octet-stream", "", Made::PassThrough},
        {"", "", Made::PassThrough},
    };
    for (const auto& c : cases) {
        const CoderEntry& item = CoderRegistry().FindCoder(c.contentType, c.transferEncoding);
        const auto coder = item.CreateCoder();
        ASSERT_NE(coder, nullptr);
        EXPECT_EQ(KindOf(*coder), c.made) << c.contentType << " / " << c.transferEncoding;
    }
}

TEST(CoderRegistryTest, MakesAFreshCoderEachTime)
{
    const CoderEntry& item = CoderRegistry().FindCoder("", "base64");
    const auto first = item.CreateCoder();
    first->SetAppendLineEnd(true);
    first->FeedInput("pending");
    const auto second = item.CreateCoder();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->FeedInput("a"), "");
    EXPECT_EQ(second->FinishInput(), "YQ==") << "neither the input nor the line end of the first";
}

class CoderTableTest : public ::testing::Test {
protected:
    // The registration found, told apart by what it was registered with.
    static std::string Find(const CoderTable& collection, const char* contentType, const char* transferEncoding)
    {
        const CoderEntry& item = collection.FindCoder(contentType, transferEncoding);
        return "encoder " + item.TransferEncoding + " | " + item.ContentType;
    }
};

constexpr const char* PassThroughEncoder = "encoder  | application/octet-stream";

TEST_F(CoderTableTest, StartsWithThePassThroughCoder)
{
    const CoderTable collection;
    EXPECT_EQ(Find(collection, "", "base64"), PassThroughEncoder);
}

TEST_F(CoderTableTest, TriesItsFourStepsInOrder)
{
    const CoderTable collection({
        {MakeCoder<Base64Encoder>, "", "base64"},
        {MakeCoder<Base64Encoder>, "image/png", "base64"},
        {MakeCoder<Coder>, "text/html", ""},
    });

    const struct {
        const char* contentType;
        const char* transferEncoding;
        const char* found;
        const char* why;
    } cases[] = {
        {"Image/PNG", "BASE64", "encoder base64 | image/png", "step 1: both fit, ahead of an earlier registration"},
        {"TEXT/html", "", "encoder  | text/html", "step 1: an empty transfer encoding fits an empty one"},
        {"image/gif", "base64", "encoder base64 | ", "step 2: the transfer encoding alone"},
        {"image/png", "", "encoder base64 | image/png",
         "step 3: the content type alone, for an empty transfer encoding"},
        {"image/png", "7bit", PassThroughEncoder, "step 4: no content-type fallback with a transfer encoding"},
        {"image/gif", "", PassThroughEncoder, "step 4: nothing fits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(collection, c.contentType, c.transferEncoding), c.found) << c.why;
}

TEST_F(CoderTableTest, KeepsDuplicatesAndFindsTheEarlierOne)
{
    const CoderTable collection({
        {MakeCoder<Base64Encoder>, "", "base64"},
        {MakeCoder<QuotedPrintableEncoder>, "", "Base64"},
    });
    EXPECT_EQ(Find(collection, "", "BASE64"), "encoder base64 | ");
    EXPECT_EQ(KindOf(*collection.FindCoder("", "BASE64").CreateCoder()), Made::Base64);
}

TEST_F(CoderTableTest, IgnoresTheCaseOfAsciiLettersOnly)
{
    // In code page 1252, 0xE4 is a lower-case and 0xC4 an upper-case a-umlaut.
    const CoderTable collection({{MakeCoder<Base64Encoder>, "", "x-\xE4"}});
    EXPECT_EQ(Find(collection, "", "X-\xE4"), "encoder x-\xE4 | ");
    EXPECT_EQ(Find(collection, "", "x-\xC4"), PassThroughEncoder);
}
