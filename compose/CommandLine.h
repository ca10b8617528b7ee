// The options by which another program prefills the message and, with
// "/sofort", has it sent at once.
#pragma once

#include "compose/ConnectionTest.h"
#include "compose/FileLocations.h"
#include "compose/RetryPolicy.h"
#include "smtp/DsnRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace sendolin {

// An attachment as the command line names it: a file, a folder (its files)
// or a pattern with "*" and "?" in the file name. A pattern that is marked
// optional ("/A?:") may match nothing.
struct AttachmentOption {
    std::string path;
    bool optional = false;

    bool operator==(const AttachmentOption&) const = default;
};

// What the arguments ask for. Options may repeat: the last occurrence
// counts, except "/A:" and "/X:", where each adds one more. After "--"
// every argument names one more attachment, so that a desktop can hand over
// files dropped on the program.
struct CommandLine {
    std::optional<std::string> email;           // /E:  sender address
    std::optional<std::string> name;            // /N:  display name
    std::optional<std::string> replyTo;         // /R:
    std::optional<std::string> subject;         // /s:
    std::optional<std::string> to;              // /T:  (/T:@datei: one address a line)
    std::optional<std::string> cc;              // /CC:
    std::optional<std::string> bcc;             // /BCC:
    char subjectStamp = 0;                      // /DA date and time, /DD date, /DT time
    std::vector<AttachmentOption> attachments;  // /A:, /A?: and the arguments after "--", in order
    std::vector<std::string> bodyFiles;         // /B:, in order; the last existing one counts; "-": standard input
    std::optional<std::string> htmlFile;        // /H:  HTML body
    std::vector<std::string> inlineFiles;       // /I:  files the HTML shows as cid:<file name>, in order
    std::vector<std::string> iniFiles;          // /INI:, in order; the last existing one counts
    std::vector<std::string> extraFields;       // /X:  "Name: Wert", each checked
    std::optional<DsnRequest> dsn;              // /DSN:
    std::optional<std::string> messageFile;     // /EML:  write the message there, send nothing
    std::optional<std::string> finishedMessage; // /SENDEML:  send this message file as it is
    std::optional<RetryPolicy> retry;           // /RETRY:
    bool printRecord = false;                   // /JSON
    bool sendImmediately = false;               // /sofort
    bool signIn = false;                        // /ANMELDEN
    std::optional<TestMessage> connectionTest;  // /TEST, /TEST:MAIL with the test message
    bool showHelp = false;                      // /?, -h, --help
};

// The standard input as a body file ("/B:-").
constexpr const char* kStandardInput = "-";

// Examines every argument (the program name excluded) against the options;
// an argument that matches none is ignored. "@datei" stands for the lines
// of that file (UTF-8, a byte-order mark skipped, empty lines and lines
// beginning with "#" left out), each an argument of its own. A text option
// that is not valid UTF-8 is read in the code page of the user's locale
// (AnsiToUtf8). A value that cannot be used raises Error of the kind
// Usage; a file named with "@" that cannot be read, of the kind InputFile.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// One German line per option, the exit statuses, and the files in use, for "/?".
std::string CommandLineHelp(const FileLocations& files);

} // namespace sendolin
