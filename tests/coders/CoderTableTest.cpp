#include "coders/CoderRegistry.h"
#include "coders/Base64Encoder.h"
#include "coders/CoderTable.h"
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
    EXPECT_EQ(second->FeedInput("a"), "");
    EXPECT_EQ(second->FinishInput(), "YQ==") << "neither the input nor the line end of the first";
}

TEST(CoderRegistryTest, HasNoDecodersButThePassThroughCoder)
{
    const auto coder = CoderRegistry().FindCoder("", "base64", CoderDirection::Decoder).CreateCoder();
    EXPECT_EQ(KindOf(*coder), Made::PassThrough);
}

class CoderTableTest : public ::testing::Test {
protected:
    // The registration found, told apart by what it was registered with.
    std::string Find(const char* contentType, const char* transferEncoding,
                     CoderDirection direction = CoderDirection::Encoder)
    {
        const CoderEntry& item = collection.FindCoder(contentType, transferEncoding, direction);
        return std::string(item.Direction == CoderDirection::Encoder ? "encoder" : "decoder") + " "
               + item.TransferEncoding + " | " + item.ContentType;
    }

    CoderTable collection;
};

constexpr const char* PassThroughEncoder = "encoder  | application/octet-stream";

TEST_F(CoderTableTest, StartsWithThePassThroughCoderInBothDirections)
{
    EXPECT_EQ(Find("", "base64"), PassThroughEncoder);
    EXPECT_EQ(Find("", "base64", CoderDirection::Decoder), "decoder  | application/octet-stream");
}

TEST_F(CoderTableTest, TriesItsFourStepsInOrder)
{
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, "base64", "");
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, "base64", "image/png");
    collection.RegisterCoder(MakeCoder<Coder>, CoderDirection::Encoder, "", "text/html");
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Decoder, "uuencode", "");

    const struct {
        const char* contentType;
        const char* transferEncoding;
        const char* found;
        const char* why;
    } cases[] = {
        {"Image/PNG", "BASE64", "encoder base64 | image/png", "step 1: both fit, ahead of an earlier registration"},
        {"TEXT/html", "", "encoder  | text/html", "step 1: an empty transfer encoding fits an empty one"},
        {"image/gif", "base64", "encoder base64 | ", "step 2: the transfer encoding alone"},
        {"image/png", "", "encoder base64 | image/png", "step 3: the content type alone, for an empty transfer encoding"},
        {"image/png", "7bit", PassThroughEncoder, "step 4: no content-type fallback with a transfer encoding"},
        {"image/gif", "", PassThroughEncoder, "step 4: nothing fits"},
        {"", "uuencode", PassThroughEncoder, "a registration of the other direction does not answer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.contentType, c.transferEncoding), c.found) << c.why;
}

TEST_F(CoderTableTest, KeepsDuplicatesAndFindsTheEarlierOne)
{
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, "base64", "");
    collection.RegisterCoder(MakeCoder<QuotedPrintableEncoder>, CoderDirection::Encoder, "Base64", "");
    EXPECT_EQ(Find("", "BASE64"), "encoder base64 | ");
    EXPECT_EQ(KindOf(*collection.FindCoder("", "BASE64", CoderDirection::Encoder).CreateCoder()), Made::Base64);
}

TEST_F(CoderTableTest, IgnoresTheCaseOfAsciiLettersOnly)
{
    // In code page 1252, 0xE4 is a lower-case and 0xC4 an upper-case a-umlaut.
    collection.RegisterCoder(MakeCoder<Base64Encoder>, CoderDirection::Encoder, "x-\xE4", "");
    EXPECT_EQ(Find("", "X-\xE4"), "encoder x-\xE4 | ");
    EXPECT_EQ(Find("", "x-\xC4"), PassThroughEncoder);
}
