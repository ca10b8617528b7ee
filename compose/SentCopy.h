// The copy of a message in the sent-objects folder: the bytes the message
// writer hands to the connection, before the SMTP layer dot-stuffs them,
// gathered in a temporary file beside the copy and given the copy's name
// only once the server has accepted the message. A copy that cannot be
// written never fails the send; it becomes a warning.
#pragma once

#include "platform/Clock.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace sendolin {

// The copy's file name: date and time, then the subject made safe for a
// file system ("2024-12-24 14-05-09 Quartalsbericht.eml").
std::string SentCopyFileName(const platform::DateTime& time, std::string_view subject);

class SentCopy {
public:
    // folder: the sent-objects folder; it is created when missing, and
    // temporary files that killed sends left there more than a day ago are
    // removed. The temporary file is removed again when the copy goes
    // without Keep (a send that failed or was cancelled).
    SentCopy(std::string folder, const platform::DateTime& time, std::string_view subject);
    ~SentCopy();
    SentCopy(const SentCopy&) = delete;
    SentCopy& operator=(const SentCopy&) = delete;

    // Adds the next bytes of the message; a failure is kept for Keep.
    void Append(std::string_view bytes);

    // The message was delivered: the copy takes its name, or, when a copy
    // of the same second and subject has it, the first free one of
    // "... (2).eml", "... (3).eml" ... Returns the
    // German warning when the copy could not be stored, else "".
    std::string Keep();

    // The path of the kept copy; empty until Keep has stored it.
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string name_;
    std::string path_;
    std::string partPath_;
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool failed_ = false;
};

} // namespace sendolin
