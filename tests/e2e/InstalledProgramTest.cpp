// The program installed with "cmake --install" into a prefix of the test's,
// run headless with "/sofort" with a home folder and XDG folders of the
// test's: its settings and its log live in the user's folders, unless it runs
// from elsewhere or finds a Mail.ini beside itself.
#include "ProgramRun.h"

#include "support/FakeServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

using namespace sendolin::test;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace fs = std::filesystem;

namespace {

const char* const kLogLine = ".+\tempfaenger@example.com\tInstalliert\tversendet\n";

// A machine of the test's: an installation prefix, a home folder, and XDG
// folders, named by the environment while the object lives.
class Machine {
public:
    explicit Machine(bool xdgVariables)
        : config_(xdgVariables ? root_.File("config") : root_.File("home/.config")),
          state_(xdgVariables ? root_.File("state") : root_.File("home/.local/state")),
          home_("HOME", root_.File("home").c_str()),
          configHome_("XDG_CONFIG_HOME", xdgVariables ? config_.c_str() : nullptr),
          stateHome_("XDG_STATE_HOME", xdgVariables ? state_.c_str() : nullptr)
    {
        const ProgramResult install =
            RunProgram(SENDOLIN_CMAKE, {"--install", SENDOLIN_BUILD_DIR, "--prefix", Prefix().string()});
        if (install.exitStatus != 0)
            throw std::runtime_error("cmake --install failed: " + install.err);
    }

    fs::path Prefix() const { return root_.Path() / "prefix"; }
    fs::path Bin() const { return Prefix() / "bin"; }
    std::string Program() const { return (Bin() / "sendolin").string(); }
    fs::path ConfigFolder() const { return fs::path(config_) / "sendolin"; }
    fs::path StateFolder() const { return fs::path(state_) / "sendolin"; }
    fs::path Path(const char* name) const { return root_.Path() / name; }

private:
    TempDir root_;
    std::string config_;
    std::string state_;
    ScopedVariable home_;
    ScopedVariable configHome_;
    ScopedVariable stateHome_;
};

void WriteMailIni(const fs::path& folder, int port)
{
    fs::create_directories(folder);
    std::ofstream(folder / "Mail.ini") << "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" << port
                                       << "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n";
}

ProgramResult Send(const std::string& program)
{
    return RunProgram(program, {"/T:empfaenger@example.com", "/s:Installiert", "/sofort"});
}

std::string Read(const fs::path& file)
{
    return TempDir::Read(file.string());
}

unsigned Permissions(const fs::path& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Run with the XDG variables set, and without them.
class InstalledProgramUserFoldersTest : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(InstalledProgramUserFoldersTest, HoldItsSettingsAndItsLog)
{
    const Machine machine(GetParam());
    FakeServer server(SmtpResponder{});
    // The settings a user stores with the Setup dialog.
    WriteMailIni(machine.ConfigFolder(), server.Port());

    const ProgramResult result = Send(machine.Program());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(server.Lines(), ::testing::Contains("RCPT to:<empfaenger@example.com>"));
    EXPECT_THAT(Read(machine.StateFolder() / "Email.log"), MatchesRegex(kLogLine));
    EXPECT_EQ(Permissions(machine.StateFolder()), 0700u);
    EXPECT_FALSE(fs::exists(machine.Bin() / "Email.log"));
    EXPECT_FALSE(fs::exists(machine.Bin() / "Mail.ini"));
}

TEST_P(InstalledProgramUserFoldersTest, AreNamedByHelpWhichCreatesNothing)
{
    const Machine machine(GetParam());
    const ProgramResult result = RunProgram(machine.Program(), {"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.out, HasSubstr((machine.ConfigFolder() / "Mail.ini").string()));
    EXPECT_THAT(result.out, HasSubstr((machine.StateFolder() / "Email.log").string()));
    EXPECT_FALSE(fs::exists(machine.ConfigFolder()));
    EXPECT_FALSE(fs::exists(machine.StateFolder()));
}

INSTANTIATE_TEST_SUITE_P(Xdg, InstalledProgramUserFoldersTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "VariablesSet" : "VariablesUnset";
                         });

TEST(InstalledProgramTest, AMailIniBesideTheInstalledProgramKeepsBothFilesThere)
{
    const Machine machine(true);
    FakeServer server(SmtpResponder{});
    WriteMailIni(machine.Bin(), server.Port());

    const ProgramResult result = Send(machine.Program());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(Read(machine.Bin() / "Email.log"), MatchesRegex(kLogLine));
    EXPECT_FALSE(fs::exists(machine.StateFolder()));
}

TEST(InstalledProgramTest, ACopyElsewhereKeepsItsFilesBesideItselfAsBefore)
{
    const Machine machine(true);
    const fs::path copy = machine.Path("kopie");
    fs::create_directories(copy);
    fs::copy_file(machine.Program(), copy / "sendolin");

    const ProgramResult help = RunProgram((copy / "sendolin").string(), {"--help"});
    EXPECT_THAT(help.out, HasSubstr((copy / "Mail.ini").string()));
    EXPECT_THAT(help.out, HasSubstr((copy / "Email.log").string()));

    FakeServer server(SmtpResponder{});
    WriteMailIni(copy, server.Port());
    const ProgramResult result = Send((copy / "sendolin").string());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(Read(copy / "Email.log"), MatchesRegex(kLogLine));
    EXPECT_FALSE(fs::exists(machine.StateFolder()));
}

// The menu entry's command line, with a file dropped on the entry in place
// of %F, and the options of an immediate send in front.
TEST(InstalledProgramTest, TheMenuEntryAttachesTheFilesDroppedOnIt)
{
    const Machine machine(true);
    std::ifstream entry(machine.Prefix() / "share/applications/sendolin.desktop");
    std::vector<std::string> command;
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind("Exec=", 0) != 0)
            continue;
        std::istringstream words(line.substr(5));
        for (std::string word; words >> word;)
            command.push_back(word);
    }
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(Permissions(machine.Bin() / "sendolin-window") & 0111, 0111u) << "the launcher execs it";

    FakeServer server(SmtpResponder{});
    WriteMailIni(machine.ConfigFolder(), server.Port());
    const std::string dropped = (machine.Path("Bericht.txt")).string();
    std::ofstream(dropped) << "Zahlen";
    std::vector<std::string> arguments{"/T:empfaenger@example.com", "/s:Installiert", "/sofort"};
    for (auto word = command.begin() + 1; word != command.end(); ++word)
        arguments.push_back(*word == "%F" ? dropped : *word);

    const ProgramResult result = RunProgram((machine.Bin() / command.front()).string(), arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(server.Lines(), ::testing::Contains("        filename=\"Bericht.txt\""));
}
