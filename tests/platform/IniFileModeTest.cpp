// The POSIX permissions of the settings file (umask, owner-only for a
// secret); Windows keeps a folder's permissions instead
// (tests/platform/WindowsPlatformTest.cpp).
#include "platform/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

using namespace sendolin::platform;
using sendolin::test::TempDir;

namespace {

// Sets the process's umask for the test and puts the old one back.
class ScopedUmask {
public:
    // umask() returns the mask it replaces, so this one call both sets the new mask and yields the
    // value the destructor puts back.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also carries the file type; masking with 07777 leaves the permission bits, so a
    // plain file's 0100644 compares as 0644.
    return info.st_mode & 07777;
}

struct UmaskCase {
    const char* name;
    mode_t umask;
    mode_t newFile;
};

// The expected mode is 0666 without the bits of the umask: 0666 & ~022 = 0644, 0666 & ~002 = 0664.
const UmaskCase kUmaskCases[] = {
    {"Usual022", 022, 0644},
    {"Private077", 077, 0600},
    {"Group002", 002, 0664},
    {"None", 0, 0666},
};

void PrintTo(const UmaskCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class IniUmaskTest : public ::testing::TestWithParam<UmaskCase> {};

TEST_P(IniUmaskTest, ANewFileFollowsTheUmask)
{
    // The mask must be in place before WriteString makes the file, because the system applies it
    // only at creation.
    const ScopedUmask mask(GetParam().umask);
    TempDir dir;
    IniFile ini(dir.File("Mail.ini"));
    ini.WriteString("Smtp", "ServerName", "a");
    EXPECT_EQ(ModeOf(ini.FileName()), GetParam().newFile);
}

TEST_P(IniUmaskTest, AFileHoldingASecretIsTheOwnersAlone)
{
    const ScopedUmask mask(GetParam().umask);
    TempDir dir;
    IniFile fresh(dir.File("Mail.ini"));
    fresh.WriteSecret("Smtp", "ServerPassword", "geheim");
    // With the umask 0 a plain new file would get 0666, so the 0600 has to come from WriteSecret
    // itself.
    EXPECT_EQ(ModeOf(fresh.FileName()), 0600);
    EXPECT_EQ(fresh.ReadString("Smtp", "ServerPassword", ""), "geheim");

    // chmod is not subject to the umask, so this existing file starts at 0664 in all four cases
    // and the secret write has to narrow it.
    IniFile shared(dir.Write("Shared.ini", "[Smtp]\nServerName=a\n"));
    ::chmod(shared.FileName().c_str(), 0664);
    shared.WriteSecret("Smtp", "ServerPassword", "geheim");
    EXPECT_EQ(ModeOf(shared.FileName()), 0600);
    shared.WriteString("Smtp", "ServerName", "b");
    EXPECT_EQ(ModeOf(shared.FileName()), 0600) << "a later write keeps the file private";
}

INSTANTIATE_TEST_SUITE_P(Umasks, IniUmaskTest, ::testing::ValuesIn(kUmaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
