// The options by which another program prefills the message and, with
// "/sofort", has it sent at once.
#pragma once

#include "compose/FileLocations.h"

#include <optional>
#include <string>
#include <vector>

namespace sendolin {

// What the arguments ask for. Options may repeat: the last occurrence
// counts, except "/A:", where each names one more attachment. After "--"
// every argument names one more attachment, so that a desktop can hand over
// files dropped on the program.
struct CommandLine {
    std::optional<std::string> email;     // /E:  sender address
    std::optional<std::string> name;      // /N:  display name
    std::optional<std::string> replyTo;   // /R:
    std::optional<std::string> subject;   // /s:
    std::optional<std::string> to;        // /T:
    std::optional<std::string> cc;        // /CC:
    std::optional<std::string> bcc;       // /BCC:
    char subjectStamp = 0;                // /DA date and time, /DD date, /DT time
    std::vector<std::string> attachments; // /A: and the arguments after "--", in order
    std::vector<std::string> bodyFiles;   // /B:, in order; the last existing one counts
    std::optional<std::string> htmlFile;  // /H:  HTML body
    std::vector<std::string> inlineFiles; // /I:  files the HTML shows as cid:<file name>, in order
    std::vector<std::string> iniFiles;    // /INI:, in order; the last existing one counts
    bool sendImmediately = false;         // /sofort
    bool signIn = false;                  // /ANMELDEN
    bool showHelp = false;                // /?, -h, --help
};

// Examines every argument (the program name excluded) against the options;
// an argument that matches none is ignored. Text options are cut to 100
// characters, file paths are taken whole. A text option that is not valid
// UTF-8 is read in the code page of the user's locale (AnsiToUtf8).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// One German line per option, and the files in use, for "/?".
std::string CommandLineHelp(const FileLocations& files);

} // namespace sendolin
