// The client's time limits of an SMTP session (RFC 5321, section 4.5.3.2):
// how long each wait of the dialogue may take before the send is given up.
// A limit that is not set means no limit.
#pragma once

#include "net/TimeLimit.h"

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

    bool operator==(const SmtpTimeouts&) const = default;
};

} // namespace sendolin
