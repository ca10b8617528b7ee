// The writers of one Mail.ini in several processes at once (fork: not in the
// Windows build, where FileLockWindowsTest shows the lock itself).
#include "platform/IniFile.h"

#include "support/ParallelProcesses.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace sendolin::platform;
using sendolin::test::TempDir;

// Each write is a read-modify-write of the whole file; without the lock a
// writer renames its copy over keys that another has just added.
TEST(IniFileTest, ParallelWritersInFourProcessesKeepEveryKey)
{
    TempDir dir;
    const std::string path = dir.Write("Mail.ini", "[Smtp]\r\nServerName=mail.test\r\n");
    constexpr int kWriters = 4;
    constexpr int kKeysEach = 40;
    const auto codes = sendolin::test::RunInParallelProcesses(kWriters, [&](int writer) {
        try {
            IniFile ini(path);
            for (int key = 0; key < kKeysEach; ++key) {
                // Half into a shared section, half into the writer's own.
                const std::string section = key % 2 == 0 ? "Smtp" : "Writer" + std::to_string(writer);
                ini.WriteString(section, "Key" + std::to_string(writer) + "_" + std::to_string(key),
                                std::to_string(writer * 1000 + key));
            }
            return 0;
        } catch (...) {
            return 1;
        }
    });
    EXPECT_EQ(codes, std::vector<int>(kWriters, 0));

    const IniContent content = IniContent::Read(path);
    EXPECT_EQ(content.ReadString("Smtp", "ServerName", ""), "mail.test");
    for (int writer = 0; writer < kWriters; ++writer)
        for (int key = 0; key < kKeysEach; ++key) {
            const std::string section = key % 2 == 0 ? "Smtp" : "Writer" + std::to_string(writer);
            EXPECT_EQ(content.ReadString(section, "Key" + std::to_string(writer) + "_" + std::to_string(key), "lost"),
                      std::to_string(writer * 1000 + key))
                << "writer " << writer << ", key " << key;
        }
}
