#include "coders/CoderRegistry.h"
#include "coders/Base64Encoder.h"
#include "coders/CoderTable.h"
#include "coders/QuotedPrintableEncoder.h"

#include <gtest/gtest.h>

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
        const CoderEntry& item = CoderRegistry().FindCoder(c.contentType, c.transferEncoding, CoderDirection::Encoder);
        const auto coder = item.CreateCoder();
        ASSERT_NE(coder, nullptr);
        EXPECT_EQ(KindOf(*coder), c.made) << c.contentType << " / " << c.transferEncoding;
    }
}

TEST(CoderRegistryTest, MakesAFreshCoderEachTime)
{
    const CoderEntry& item = CoderRegistry().FindCoder("", "base64", CoderDirection::Encoder);
    const auto first = item.CreateCoder();
    first->SetAppendLineEnd(true);
    first->FeedInput("pending");
    const auto second = item.CreateCoder();
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(second->AppendLineEnd());
    EXPECT_EQ(second->FinishInput(), "");
}

TEST(CoderRegistryTest, HasNoDecodersButThePassThroughCoder)
{
    const auto coder = CoderRegistry().FindCoder("", "base64", CoderDirection::Decoder).CreateCoder();
    EXPECT_EQ(KindOf(*coder), Made::PassThrough);
}

class CoderTableTest : public ::testing::Test {
protected:
    const CoderEntry* Find(const char* contentType, const char* transferEncoding,
                             CoderDirection direction = CoderDirection::Encoder)
    {
        return &collection.FindCoder(contentType, transferEncoding, direction);
    }
    const CoderEntry* Registration(std::size_t index) { return &collection.Items(index); }

    CoderTable collection;
};

TEST_F(CoderTableTest, StartsWithThePassThroughCoderInBothDirections)
{
    ASSERT_EQ(collection.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(collection.Items(i).ContentType, "application/octet-stream");
        EXPECT_EQ(collection.Items(i).TransferEncoding, "");
    }
    EXPECT_EQ(Find("", "base64"), Registration(0));
    EXPECT_EQ(Find("", "base64", CoderDirection::Decoder), Registration(1));
}

TEST_F(CoderTableTest, TriesItsFourStepsInOrder)
{
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, 8, "base64", "");           // 2
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, 8, "base64", "image/png");  // 3
    collection.RegisterCoder(MakeCoder<Coder>, CoderDirection::Encoder, 1, "", "text/html");                // 4
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Decoder, 8, "uuencode", "");         // 5

    const struct {
        const char* contentType;
        const char* transferEncoding;
        std::size_t registration;
        const char* why;
    } cases[] = {
        {"Image/PNG", "BASE64", 3, "step 1: both fit, ahead of an earlier registration"},
        {"TEXT/html", "", 4, "step 1: an empty transfer encoding fits an empty one"},
        {"image/gif", "base64", 2, "step 2: the transfer encoding alone"},
        {"image/png", "", 3, "step 3: the content type alone, for an empty transfer encoding"},
        {"image/png", "7bit", 0, "step 4: no content-type fallback with a transfer encoding"},
        {"image/gif", "", 0, "step 4: nothing fits"},
        {"", "uuencode", 0, "a registration of the other direction does not answer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.contentType, c.transferEncoding), Registration(c.registration)) << c.why;
}

TEST_F(CoderTableTest, KeepsDuplicatesAndFindsTheEarlierOne)
{
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, 8, "base64", "");
    collection.RegisterCoder(MakeCoder<QuotedPrintableEncoder>, CoderDirection::Encoder, 9, "Base64", "");
    EXPECT_EQ(collection.Count(), 4u);
    EXPECT_EQ(Find("", "base64"), Registration(2));
}

TEST_F(CoderTableTest, IgnoresTheCaseOfAsciiLettersOnly)
{
    // In code page 1252, 0xE4 is a lower-case and 0xC4 an upper-case a-umlaut.
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, 8, "x-\xE4", "");
    EXPECT_EQ(Find("", "X-\xE4"), Registration(2));
    EXPECT_EQ(Find("", "x-\xC4"), Registration(0));
}
