// The options by which another program prefills the message and, with
// "/sofort", has it sent at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sendolin {

// What the arguments ask for. Options may repeat: the last occurrence
// counts, except "/A:", where each names one more attachment.
struct CommandLine {
    std::optional<std::string> Email;    // /E:  sender address
    std::optional<std::string> Name;     // /N:  display name
    std::optional<std::string> ReplyTo;  // /R:
    std::optional<std::string> Subject;  // /s:
    std::optional<std::string> To;       // /T:
    std::optional<std::string> CC;       // /CC:
    std::optional<std::string> BCC;      // /BCC:
    char SubjectStamp = 0;               // /DA date and time, /DD date, /DT time
    std::vector<std::string> Attachments;  // /A:, in order
    std::vector<std::string> BodyFiles;    // /B:, in order; the last existing one counts
    std::vector<std::string> IniFiles;     // /INI:, in order; the last existing one counts
    bool SendImmediately = false;          // /sofort
    bool ShowHelp = false;                 // /?, -h, --help
};

// Examines every argument (the program name excluded) against the options;
// an argument that matches none is ignored. Text options are cut to 100
// characters, file paths are taken whole.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// One German line per option, for "/?".
std::string CommandLineHelp();

} // namespace sendolin
