#include "coders/Coder.h"

#include <gtest/gtest.h>

#include <string>

using namespace sendolin;

TEST(CoderTest, FinishingAnEmptyBufferGivesALoneLineEnd)
{
    Coder coder;
    EXPECT_EQ(coder.FinishInput(), "");
    coder.SetAppendLineEnd(true);
    EXPECT_EQ(coder.FinishInput(), "\r\n");
    EXPECT_EQ(coder.FinishInput(), "\r\n") << "nothing left behind by the first";
}

TEST(CoderTest, KeepsShortPiecesUntilTheInputIsFinished)
{
    Coder coder;
    EXPECT_EQ(coder.FeedInput("Hallo"), "");
    EXPECT_EQ(coder.FeedInput(""), "");
    EXPECT_EQ(coder.FeedInput(" Welt\r\n"), "");
    EXPECT_EQ(coder.FinishInput(), "Hallo Welt\r\n");
    EXPECT_EQ(coder.FeedInput("next"), "") << "ready for new input";
    EXPECT_EQ(coder.FinishInput(), "next");
}

TEST(CoderTest, CodesEveryFullBufferWithinTheFeedingCall)
{
    Coder coder;
    const std::string full(4096, 'x');
    EXPECT_EQ(coder.FeedInput(full.substr(1)), "") << "the default buffer holds 4096 bytes";
    EXPECT_EQ(coder.FeedInput("x"), full) << "a piece exactly as long as the free space";
    EXPECT_EQ(coder.FinishInput(), "") << "the buffer was emptied";

    coder.ResizeBuffer(4);
    EXPECT_EQ(coder.FeedInput("ab"), "");
    EXPECT_EQ(coder.FeedInput("cdefghijk"), "abcdefgh") << "two buffers filled, joined";
    EXPECT_EQ(coder.FinishInput(), "ijk");

    coder.SetAppendLineEnd(true);
    EXPECT_EQ(coder.FeedInput("abcdefghij"), "abcd\r\nefgh\r\n");
    EXPECT_EQ(coder.FinishInput(), "ij\r\n");
}

TEST(CoderTest, ReusedEntriesHoldOnlyTheirNewText)
{
    // The queue keeps its entries' storage from one output to the next; a
    // shorter text in a longer entry must not keep the old tail.
    Coder coder;
    coder.ResizeBuffer(6);
    EXPECT_EQ(coder.FeedInput("abcdefghijklmnopqr"), "abcdefghijklmnopqr");
    EXPECT_EQ(coder.FeedInput("st"), "");
    EXPECT_EQ(coder.FinishInput(), "st");
    EXPECT_EQ(coder.FinishInput(), "");
    EXPECT_EQ(coder.FeedInput("uvwxyz0123456789ABCDEFGH"), "uvwxyz0123456789ABCDEFGH") << "more entries than before";
}

TEST(CoderTest, ResizeBufferDropsBufferedInputAndGrowsTheStorage)
{
    Coder coder;
    coder.FeedInput("stale");
    coder.ResizeBuffer(8);
    EXPECT_EQ(coder.FinishInput(), "");
    EXPECT_EQ(coder.FeedInput("12345678"), "12345678");

    coder.FeedInput("stale");
    coder.ResizeBuffer(100000);
    const std::string large(100000, 'y');
    EXPECT_EQ(coder.FeedInput(large), large);
}

TEST(CoderTest, BufferSizeZeroIsRaisedSoThatFeedingEnds)
{
    Coder coder;
    coder.ResizeBuffer(0);
    EXPECT_EQ(coder.FeedInput("abc"), "abc") << "every byte fills the buffer";
}
