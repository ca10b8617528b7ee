// A copy of the built program in a folder of its own, with a Mail.ini that
// names a server on this computer, for the tests that run it end to end.
#pragma once

#include "ProgramRun.h"

#include "platform/Files.h"
#include "support/TempDir.h"

#include <filesystem>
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
        : prefix_(folderName.empty() ? "" : std::string(folderName) + "/"),
          folder_(root_.Path() / std::u8string(prefix_.begin(), prefix_.end()))
    {
        std::filesystem::create_directories(folder_);
        const std::u8string folder = folder_.u8string();
        program_ = CopyProgram(std::string(folder.begin(), folder.end()));
        File("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(port) +
                             "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n" + moreSettings);
    }
    const std::filesystem::path& Folder() const { return folder_; }
    ProgramResult Run(const std::vector<std::string>& arguments, const std::string& standardInput = {}) const
    {
        return RunProgram(program_, arguments, {}, standardInput);
    }
    // The log with each of the system's line ends as "\n".
    std::string Log() const
    {
        std::string log = TempDir::Read(root_.File(prefix_ + "Email.log"));
        for (size_t at = log.find(platform::kLineEnd); at != std::string::npos;
             at = log.find(platform::kLineEnd, at + 1))
            log.replace(at, platform::kLineEnd.size(), "\n");
        return log;
    }
    // Writes the file into the program's folder; returns its path (UTF-8).
    std::string File(std::string_view name, std::string_view content) const
    {
        return root_.Write(prefix_ + std::string(name), content);
    }

private:
    TempDir root_;
    std::string prefix_; // the folder below root_, "" or ending in "/"
    std::filesystem::path folder_;
    std::string program_;
};

} // namespace sendolin::test
