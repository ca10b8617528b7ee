#include "coders/Coder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace sendolin;

namespace {

// A pass-through coder that can also queue notifications, as a decoder of
// the receiving side would.
class NotifyingCoder : public Coder {
public:
    using Coder::EmitCoded;
    using Coder::EmitNotification;
};

} // namespace

TEST(CoderTest, FinishingAnEmptyBufferQueuesOneEmptyEntry)
{
    Coder coder;
    EXPECT_EQ(coder.FinishInput(), "0;");
    coder.SetAppendLineEnd(true);
    EXPECT_EQ(coder.FinishInput(), "0;\r\n");
    EXPECT_EQ(coder.TakeOutput(), "") << "nothing left behind";
}

TEST(CoderTest, KeepsShortPiecesUntilTheInputIsFinished)
{
    Coder coder;
    EXPECT_EQ(coder.FeedInput("Hallo"), "");
    EXPECT_EQ(coder.FeedInput(""), "");
    EXPECT_EQ(coder.FeedInput(" Welt\r\n"), "");
    EXPECT_EQ(coder.BufferedCount(), 12u);
    EXPECT_EQ(coder.FinishInput(), "0;Hallo Welt\r\n");
    EXPECT_EQ(coder.BufferedCount(), 0u);
    EXPECT_EQ(coder.FeedInput("next"), "") << "ready for new input without Restart";
    EXPECT_EQ(coder.FinishInput(), "0;next");
}

TEST(CoderTest, CodesEveryFullBufferWithinTheFeedingCall)
{
    Coder coder;
    EXPECT_EQ(coder.BufferSize(), 4096u);
    const std::string full(4096, 'x');
    EXPECT_EQ(coder.FeedInput(full), "0;" + full) << "a piece exactly as long as the free space";
    EXPECT_EQ(coder.BufferedCount(), 0u);

    coder.ResizeBuffer(4);
    EXPECT_EQ(coder.FeedInput("ab"), "");
    EXPECT_EQ(coder.FeedInput("cdefghijk"), "0;abcdefgh") << "two buffers filled, joined";
    EXPECT_EQ(coder.FinishInput(), "0;ijk");

    coder.SetAppendLineEnd(true);
    EXPECT_EQ(coder.FeedInput("abcdefghij"), "0;abcd\r\nefgh\r\n");
    EXPECT_EQ(coder.FinishInput(), "0;ij\r\n");
}

TEST(CoderTest, AutoFinishCompletesEveryPiece)
{
    Coder coder;
    coder.SetAutoFinish(true);
    EXPECT_EQ(coder.FeedInput("one"), "0;one");
    EXPECT_EQ(coder.FeedInput("two"), "0;two");
}

TEST(CoderTest, RestartAndResizeBufferDropBufferedInput)
{
    Coder coder;
    coder.FeedInput("stale");
    coder.ResizeBuffer(8);
    EXPECT_EQ(coder.BufferSize(), 8u);
    EXPECT_EQ(coder.FinishInput(), "0;");

    coder.FeedInput("stale");
    coder.ResizeBuffer(100000);
    EXPECT_EQ(coder.FeedInput(std::string(100000, 'y')), "0;" + std::string(100000, 'y')) << "storage grew";

    coder.SetAutoFinish(true);
    coder.FeedInput("queued");
    coder.SetAutoFinish(false);
    coder.FeedInput("buffered");
    coder.Restart();
    EXPECT_EQ(coder.TakeOutput(), "");
    EXPECT_EQ(coder.FinishInput(), "0;");
}

TEST(CoderTest, BufferSizeZeroIsRaisedSoThatFeedingEnds)
{
    Coder coder;
    coder.ResizeBuffer(0);
    EXPECT_EQ(coder.BufferSize(), 1u);
    EXPECT_EQ(coder.FeedInput("abc"), "0;abc");
}

TEST(CoderTest, StoresTheKey)
{
    Coder coder;
    coder.AssignKey("secret");
    EXPECT_EQ(coder.Key(), "secret");
}

TEST(CoderTest, TakeOutputJoinsCodedDataUpToTheFirstNotification)
{
    NotifyingCoder coder;
    coder.EmitCoded("ab");
    coder.EmitCoded("cd");
    coder.EmitNotification(3, "name.txt");
    coder.EmitCoded("ef");
    EXPECT_EQ(coder.TakeOutput(), "0;abcd");
    EXPECT_EQ(coder.TakeOutput(), "3;name.txt");
    EXPECT_EQ(coder.TakeOutput(), "0;ef");
    EXPECT_EQ(coder.TakeOutput(), "");
}

TEST(CoderTest, TakeCodedDataGivesOneEntryAndSkipsNotificationsOnlyWhenDropped)
{
    NotifyingCoder coder;
    coder.EmitCoded("ab");
    coder.EmitNotification(1, "x");
    coder.EmitNotification(2, "y");
    coder.EmitCoded("cd");
    EXPECT_EQ(coder.TakeCodedData(), "ab");
    EXPECT_EQ(coder.TakeCodedData(), "") << "a notification blocks the head";
    EXPECT_EQ(coder.TakeOutput(), "1;x") << "and stays queued";

    coder.SetDropNotifications(true);
    EXPECT_EQ(coder.TakeCodedData(), "cd");
    EXPECT_EQ(coder.TakeCodedData(), "");
}

TEST(CoderTest, BothDropFlagsDiscardEverything)
{
    NotifyingCoder coder;
    coder.EmitCoded("ab");
    coder.EmitNotification(1, "x");
    coder.SetDropNotifications(true);
    coder.SetDropCodedData(true);
    EXPECT_EQ(coder.TakeOutput(), "");
    coder.SetDropCodedData(false);
    EXPECT_EQ(coder.TakeOutput(), "") << "the queue was emptied";

    coder.EmitCoded("cd");
    coder.SetDropCodedData(true);
    EXPECT_EQ(coder.TakeCodedData(), "");
    coder.SetDropCodedData(false);
    EXPECT_EQ(coder.TakeCodedData(), "");
}

TEST(CoderTest, KeepsItsOrderWhileEntriesComeAndGo)
{
    // Taking one entry at a time while new ones arrive makes the queue move
    // its waiting entries to the front of its storage now and then.
    NotifyingCoder coder;
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 3; ++i)
            coder.EmitCoded(std::to_string(next++));
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(coder.TakeCodedData(), std::to_string(expected++));
    }
    while (expected < next)
        ASSERT_EQ(coder.TakeCodedData(), std::to_string(expected++));
    EXPECT_EQ(coder.TakeCodedData(), "");
}

TEST(CoderTest, ReceiveTheOutputInsteadOfTheQueue)
{
    NotifyingCoder coder;
    std::vector<std::string> coded;
    std::vector<std::pair<int, std::string>> notifications;
    coder.OnCodedData = [&](std::string_view text) { coded.emplace_back(text); };
    coder.OnNotification = [&](int number, std::string_view text) { notifications.emplace_back(number, text); };
    coder.SetUseCallbacks(true);
    coder.SetAppendLineEnd(true);

    EXPECT_EQ(coder.FeedInput("abc"), "");
    EXPECT_EQ(coder.FinishInput(), "");
    coder.EmitNotification(7, "name.txt");
    EXPECT_EQ(coded, std::vector<std::string>{"abc\r\n"}) << "line end appended";
    EXPECT_EQ(notifications, (std::vector<std::pair<int, std::string>>{{7, "name.txt"}}));

    coder.OnCodedData = nullptr;
    coder.FeedInput("dropped");
    EXPECT_EQ(coder.FinishInput(), "") << "without a callback the output is dropped";
    coder.SetUseCallbacks(false);
    EXPECT_EQ(coder.TakeOutput(), "");
}
