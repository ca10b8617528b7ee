// A copy of the built program in a folder of its own, with a Mail.ini that
// names a server on this computer, for the tests that run it end to end.
#pragma once

#include "ProgramRun.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin::test {

// A copy of the program in a folder of its own (named folderName inside a
// fresh temporary folder, when given), so that its Mail.ini and Email.log are
// the test's.
class InstalledProgram {
public:
    explicit InstalledProgram(int port, std::string_view folderName = {}, const std::string& moreSettings = "")
        : folder_(folderName.empty() ? root_.Path() : root_.Path() / folderName)
    {
        std::filesystem::create_directories(folder_);
        CopyProgram(folder_.string());
        File("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(port) +
                             "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n" + moreSettings);
    }
    const std::filesystem::path& Folder() const { return folder_; }
    ProgramResult Run(const std::vector<std::string>& arguments, const std::string& standardInput = {}) const
    {
        return RunProgram(program_, arguments, {}, standardInput);
    }
    std::string Log() const { return TempDir::Read((folder_ / "Email.log").string()); }
    std::string File(std::string_view name, std::string_view content) const
    {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }

private:
    TempDir root_;
    std::filesystem::path folder_;
    std::string program_ = (folder_ / "sendolin").string();
};

} // namespace sendolin::test
