// The client's time limits of an SMTP session (RFC 5321, section 4.5.3.2):
// how long each wait of the dialogue may take before the send is given up.
// A limit that is not set means no limit.
#pragma once

#include "net/TimeLimit.h"

#include <cstddef>
#include <cstdint>

namespace sendolin {

struct SmtpTimeouts {
    // Opening the TCP connection, for each address of the server.
    TimeLimit Connect;
    // Each reply to a command and each command line sent: the greeting, EHLO
    // or HELO, STARTTLS and the TLS handshake after it, RSET, every step of
    // AUTH, MAIL, every RCPT and QUIT.
    TimeLimit Command;
    // The reply to DATA ("DATA Initiation").
    TimeLimit DataInitiation;
    // Each send call that hands over a piece of the message data ("Data
    // Block"), the end-of-data line included.
    TimeLimit DataBlock;
    // The reply to the end-of-data line ("DATA Termination").
    TimeLimit DataTermination;

    // No limit anywhere: every wait lasts until the server answers or the
    // connection breaks.
    static SmtpTimeouts None();
    // The RFC's values: 30 s to connect (the RFC leaves this one open),
    // 5 minutes for the greeting and each command, 2 minutes for the reply
    // to DATA, 3 minutes for each block of data, 10 minutes for the reply to
    // the end of the data.
    static SmtpTimeouts Rfc5321();
    // Every limit the given number of seconds; 0 or less: None().
    static SmtpTimeouts Uniform(int seconds);

    // The bounds of a whole session. The limits above bound one wait each,
    // so a server that answers every command just before its limit, or
    // takes the message data a block at a time, could draw a session out
    // for as long as it has waits. The session as a whole gets each limit
    // once per phase instead, plus time for each recipient and for the data
    // at a conservative rate. None when any limit they draw on is none.
    //
    // The opening and the end: connecting, the greeting, EHLO (or HELO),
    // STARTTLS with its handshake and EHLO again, and QUIT.
    TimeLimit OpeningLimit() const;
    // One delivery: the login, RSET, MAIL and the RCPTs (one Command limit
    // more for every kRecipientsPerLimit of them), DATA, message data of at
    // most dataSize bytes (one DataBlock limit more for every
    // kDataPerBlockLimit bytes) and its end.
    TimeLimit DeliveryLimit(int64_t dataSize, size_t recipients) const;

    static constexpr size_t kRecipientsPerLimit = 10;
    // 256 KiB in 3 minutes, RFC 5321's DataBlock limit, is about 1.4 KB/s.
    static constexpr int64_t kDataPerBlockLimit = 256 * 1024;

    bool operator==(const SmtpTimeouts&) const = default;
};

} // namespace sendolin
