// A settings file of any content: read, then written with a value of any
// bytes. A value with a line end is refused and leaves the file as it was;
// any other value in UTF-8, the program's only form of text, is read back
// as written, blanks at its ends trimmed.
#include "FuzzCheck.h"
#include "platform/Charsets.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file in a private folder, made once for the whole run.
const std::string& FilePath()
{
    static const std::string path = [] {
        std::string folder = sendolin::platform::TempFolder() + "/sendolin-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
        return folder + "/Mail.ini";
    }();
    return path;
}

// Section and key names are the program's own, plain ASCII words.
std::string Name(FuzzedDataProvider& input)
{
    static constexpr std::string_view kNames[] = {"Smtp", "smtp", "Email", "ServerName", "Realname", "A", ""};
    return std::string(kNames[input.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using sendolin::platform::IniFile;
    FuzzedDataProvider input(data, size);
    const std::string section = Name(input);
    const std::string key = Name(input);
    const std::string value = input.ConsumeRandomLengthString(200);
    const std::string content = input.ConsumeRemainingBytesAsString();

    sendolin::platform::RemoveFile(FilePath());
    if (!content.empty()) {
        sendolin::platform::CreateEmptyFile(FilePath());
        sendolin::platform::AppendToFile(FilePath(), content);
    }
    IniFile ini(FilePath());
    static_cast<void>(ini.ReadString(section, key, "-"));
    static_cast<void>(ini.ReadInteger(section, key, 0));

    if (value.find_first_of("\r\n") != std::string::npos) {
        try {
            ini.WriteString(section, key, value);
            FUZZ_CHECK(false);
        } catch (const sendolin::Error&) {
        }
        FUZZ_CHECK(content.empty() ? !sendolin::platform::FileExists(FilePath())
                                   : sendolin::platform::ReadWholeFile(FilePath()) == content);
        return 0;
    }
    if (section.empty() || key.empty())
        return 0;
    ini.WriteString(section, key, value);
    if (sendolin::platform::IsValidUtf8(value))
        FUZZ_CHECK(ini.ReadString(section, key, "-") == sendolin::platform::Trim(value));
    return 0;
}
