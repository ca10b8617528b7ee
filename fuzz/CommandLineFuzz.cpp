// Arguments of any bytes (separated by the byte 0, as the system hands them
// over): every "/A:", and every argument after "--", names one attachment,
// in order, and text options come without blanks at their ends.
#include "FuzzCheck.h"
#include "compose/CommandLine.h"
#include "platform/Error.h"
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
        else if (end >= 4 && sendolin::platform::SameText(argument.substr(0, 4), "/A?:"))
            attachments.emplace_back(argument.substr(4));
        else if (!argument.empty() && argument.front() == '@')
            return 0; // an option file: its lines are arguments the input does not show
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    sendolin::CommandLine line;
    try {
        line = sendolin::ParseCommandLine(arguments);
    } catch (const sendolin::Error&) {
        return 0; // a value that cannot be used
    }
    std::vector<std::string> paths;
    for (const sendolin::AttachmentOption& attachment : line.attachments)
        paths.push_back(attachment.path);
    FUZZ_CHECK(paths == attachments);
    for (const auto* text : {&line.email, &line.name, &line.replyTo, &line.subject})
        FUZZ_CHECK(!*text || sendolin::platform::Trim(**text) == **text);
    return 0;
}
