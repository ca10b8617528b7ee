// Arguments of any bytes (separated by the byte 0, as the system hands them
// over): every "/A:", and every argument after "--", names one attachment,
// in order, and text options come without blanks at their ends.
#include "FuzzCheck.h"
#include "compose/CommandLine.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    std::vector<std::string> attachments;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    bool filesOnly = false;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view argument = rest.substr(0, end);
        arguments.emplace_back(argument);
        if (filesOnly)
            attachments.emplace_back(argument);
        else if (argument == "--")
            filesOnly = true;
        else if (end >= 3 && sendolin::platform::SameText(argument.substr(0, 3), "/A:"))
            attachments.emplace_back(argument.substr(3));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const sendolin::CommandLine line = sendolin::ParseCommandLine(arguments);
    FUZZ_CHECK(line.attachments == attachments);
    for (const auto* text : {&line.email, &line.name, &line.replyTo, &line.subject})
        FUZZ_CHECK(!*text || sendolin::platform::Trim(**text) == **text);
    return 0;
}
