// The record of one send attempt for programs: one JSON object (RFC 8259,
// UTF-8) on one line, appended to the file that [Optionen] JsonLog in
// Mail.ini names (JSON Lines) and, with "/JSON", printed on standard output.
// docs/send-record.schema.json describes it. It never holds a password, a
// token or any other secret.
#pragma once

#include "platform/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sendolin {

struct RecipientRecord {
    std::string address;
    // The server's reply to its RCPT; none when the dialogue did not get there.
    std::optional<int> replyCode;
    std::string replyText;
};

struct SendRecord {
    std::string time;    // UTC, RFC 3339: "2026-12-18T06:55:01Z"
    std::string outcome; // "delivered", "failed" or "written" (/EML:)
    std::string sender;
    std::vector<RecipientRecord> recipients;
    std::string subject;
    std::string messageId;
    int64_t size = 0; // bytes of the message as written, before dot-stuffing
    std::string server;
    int port = 0;
    std::string tlsVersion;     // empty: no TLS
    std::string loginMechanism; // empty: no login
    std::string dsn;            // "requested", "not-offered" or "none"
    FailureKind failureKind = FailureKind::Other;
    int exitCode = 0;
    std::optional<int> replyCode; // the server's last reply that counted
    std::string replyText;
    std::string error; // the German message of a failure
    std::string sentCopy;
    std::string messageFile; // /EML: the file written
    int attempt = 1;
};

// The record as one line of JSON, without a line end.
std::string RecordJson(const SendRecord& record);

// The current time in the record's form.
std::string RecordTime();

} // namespace sendolin
