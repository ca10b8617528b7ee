// The built program, run headless with "/sofort" beside a Mail.ini of its
// own, against the fake SMTP server.
#include "ProgramRun.h"

#include "support/FakeServer.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace sendolin::test;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// A copy of the program in a folder of its own, so that its Mail.ini and
// Email.log are the test's.
class InstalledProgram {
public:
    explicit InstalledProgram(int port)
    {
        std::filesystem::copy_file(SENDOLIN_PROGRAM, program_);
        folder_.Write("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(port) +
                                      "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n");
    }
    ProgramResult Run(const std::vector<std::string>& arguments) const { return RunProgram(program_, arguments); }
    std::string Log() const { return TempDir::Read(folder_.File("Email.log")); }
    std::string File(const char* name, const char* content) const { return folder_.Write(name, content); }

private:
    TempDir folder_;
    std::string program_ = folder_.File("sendolin");
};

} // namespace

TEST(SendolinTest, DeliversAMessageGivenOnTheCommandLineAndExitsZero)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const std::string attachment = sendolin.File("Bericht.txt", "Zahlen");
    const ProgramResult result = sendolin.Run({"/T:empfaenger@example.com", "/E:ich@example.com", "/N:Ich Selbst",
                                               "/s:Gr\xC3\xBC\xC3\x9F" "e", "/A:" + attachment, "/sofort"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr(": Mail wird an empfaenger@example.com versendet\n"));
    EXPECT_THAT(result.out, HasSubstr(": Mail ist an empfaenger@example.com versendet worden.\n"));

    const std::vector<std::string> lines = server.Lines();
    EXPECT_THAT(lines, Contains("Mail from:<ich@example.com>"));
    EXPECT_THAT(lines, Contains("RCPT to:<empfaenger@example.com>"));
    EXPECT_THAT(lines, Contains("From: \"Ich Selbst\" <ich@example.com>"));
    EXPECT_THAT(lines, Contains("Subject: =?ISO-8859-1?Q?Gr=FC=DFe?="));
    EXPECT_THAT(lines, Contains("        filename=\"Bericht.txt\""));
    EXPECT_THAT(sendolin.Log(), ::testing::MatchesRegex(".+\tempfaenger@example.com\tGrüße\r\n"));
}

TEST(SendolinTest, ARefusedConnectionExitsOneWithTheSocketError)
{
    int port = 0;
    {
        FakeServer closed(SmtpResponder{});
        port = closed.Port();
    }
    InstalledProgram sendolin(port);
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/sofort"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("Socket-Fehler # 10061"));
    EXPECT_THAT(result.err, HasSubstr("Verbindung abgelehnt."));
    EXPECT_THAT(sendolin.Log(), HasSubstr("\ta@example.com\tx\r\n")) << "the attempt is logged";
}

TEST(SendolinTest, AnEmptyToExitsTwoAndLogsNothing)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const ProgramResult result = sendolin.Run({"/T:   ", "/s:x", "/sofort"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err, "");
    EXPECT_EQ(sendolin.Log(), "");
    EXPECT_TRUE(server.Lines().empty());
}

TEST(SendolinTest, AMissingAttachmentStopsTheImmediateSendBeforeAnythingIsSent)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/A:/nonexistent/Bericht.pdf", "/sofort"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("Datei /nonexistent/Bericht.pdf kann nicht ge"));
    EXPECT_EQ(sendolin.Log(), "");
    EXPECT_TRUE(server.Lines().empty());
}

TEST(SendolinTest, WithoutSofortAndWithoutADisplayItExplainsAndExitsTwo)
{
    InstalledProgram sendolin(25);
    const ProgramResult result = sendolin.Run({"/T:a@example.com"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("/sofort"));
}

TEST(SendolinTest, HelpListsTheOptions)
{
    InstalledProgram sendolin(25);
    for (const char* help : {"/?", "-h", "--help"}) {
        const ProgramResult result = sendolin.Run({help});
        EXPECT_EQ(result.exitStatus, 0) << help;
        EXPECT_THAT(result.out, HasSubstr("/sofort")) << help;
        EXPECT_THAT(result.out, HasSubstr("/BCC:")) << help;
    }
}
