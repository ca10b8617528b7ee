// The built program ended by a signal in the middle of sending a large
// attachment: whatever ends it, no file of its own stays in its temporary
// folder; a signal it can catch stops the send as a cancel does, which
// removes the unfinished sent copy and exits 1.
#include "ProgramRun.h"

#include "support/FakeServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace sendolin::test;

namespace {

// The bytes that have arrived on the server's side of the loopback
// connection at port and that the server has not read (rx_queue of
// /proc/net/tcp; under wine the server is a Linux process there too).
size_t UnreadBytesAt(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port && state == "01")
            return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return 0;
}

// More than the header block and the body: the attachment's content is
// being streamed.
constexpr size_t kStreaming = 16 * 1024;

struct SignalCase {
    const char* name;
    Ending ending;
};

const SignalCase kSignalCases[] = {
    {"Kill", Ending::Kill},
    {"Terminate", Ending::Terminate},
    {"Interrupt", Ending::Interrupt},
};

void PrintTo(const SignalCase& signalCase, std::ostream* out)
{
    *out << signalCase.name;
}

class InterruptedSendTest : public ::testing::TestWithParam<SignalCase> {};

} // namespace

TEST_P(InterruptedSendTest, LeavesNoFileInTheTemporaryFolder)
{
    // The server takes the message data and then reads no more, so the send
    // stops in the middle of the attachment and stays there.
    FakeServer server({"S: 220 fake.test", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok",
                       "C:", "S: 354 go ahead", "W"});
    TempDir folder;
    TempDir temporary;
    folder.Write("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(server.Port()) +
                                 "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n");
    const std::string program = CopyProgram(folder.Path().string());
    const std::string attachment = folder.File("gross.bin");
    std::ofstream(attachment, std::ios::binary) << std::string(32 * 1024 * 1024, 'x');

    // The temporary folder is TMPDIR's on Linux, TMP's on Windows.
    StartedProgram sendolin(program, {"/T:a@example.com", "/s:gross", "/A:" + attachment, "/sofort"},
                            {"TMPDIR=" + temporary.Path().string(), "TMP=" + temporary.Path().string()});
    while (UnreadBytesAt(server.Port()) < kStreaming)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sendolin.EndWith(GetParam().ending);

    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSendTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

const SignalCase kHandledSignals[] = {
    {"Terminate", Ending::Terminate},
    {"Interrupt", Ending::Interrupt},
    {"HangUp", Ending::HangUp},
};

class HandledSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(HandledSignalTest, StopsTheSendRemovesTheUnfinishedSentCopyAndExitsOne)
{
    FakeServer server({"S: 220 fake.test", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok",
                       "C:", "S: 354 go ahead", "W"});
    TempDir folder;
    folder.Write("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(server.Port()) +
                                 "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n"
                                 "[Optionen]\r\nSentObjects=Gesendet\r\n");
    const std::string program = CopyProgram(folder.Path().string());
    const std::string attachment = folder.File("gross.bin");
    std::ofstream(attachment, std::ios::binary) << std::string(8 * 1024 * 1024, 'x');

    StartedProgram sendolin(program, {"/T:a@example.com", "/s:gross", "/A:" + attachment, "/sofort"}, {});
    while (UnreadBytesAt(server.Port()) < kStreaming)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sendolin.EndWith(GetParam().ending), 1);

    std::vector<std::string> unfinished;
    const std::filesystem::path sent = folder.Path() / "Gesendet";
    if (std::filesystem::exists(sent)) {
        for (const auto& entry : std::filesystem::directory_iterator(sent))
            if (entry.path().string().ends_with(".part"))
                unfinished.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(unfinished, std::vector<std::string>());
    EXPECT_NE(TempDir::Read(folder.File("Email.log")).find("\tgross\tfehlgeschlagen: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, HandledSignalTest, ::testing::ValuesIn(kHandledSignals),
                         [](const auto& info) { return std::string(info.param.name); });
