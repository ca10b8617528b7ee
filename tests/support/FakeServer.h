// A scripted TCP server on 127.0.0.1 (or ::1) for protocol tests. It runs in
// a thread of the test process (the client under test blocks), listens on a
// port the system picks, records every line it receives and answers either
// from a script or as a simple SMTP responder. It takes connections one
// after the other, so a client may connect again and again. Given a
// certificate it speaks TLS: from the first byte, or from a script step or
// the responder's STARTTLS on.
//
// Script steps, one string each:
//   "S: text"  send the text and CR LF; a text holding "\r\n" sends several
//              lines in one write, and "S:" alone sends an empty line
//   "R: bytes" send the bytes exactly as they stand (no line end added)
//   "C:"       receive one line and record it
//   "D:"       receive and record lines up to and including the line "."
//   "X"        close the connection (the script ends here)
//   "Z"        reset the connection (RST; the script ends here)
//   "W"        never answer again: hold the connection open, read nothing,
//              until the server is destroyed (the script ends here)
//   "P"        pause: read and send nothing until the test calls Resume(),
//              so that a client's writes pile up in the socket buffers
//   "T"        start TLS: run the server's side of the handshake; every later
//              step goes through TLS. When the handshake fails the script
//              ends. Needs a certificate (FakeServerOptions).
// After the last step of a script that does not end in "X", "Z" or "W", and after
// a failed handshake, the server records lines until the client closes.
//
// A line is what came before CR LF, byte for byte; a lone LF stays inside
// the line. Inside TLS the server records what it decrypted. Lines() and Connections() first wait until every connection made
// so far has ended (the client closed, the script closed, or it waits in
// "W"), so a test closes its client before it looks.
#pragma once

#include <condition_variable>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sendolin::test {

// Answers 220 on connect, 354 to DATA, 250 after the "." that ends the
// message data, 221 to QUIT (and then closes), and 250 to everything else.
// A server with a certificate answers STARTTLS with "220 Ready to start TLS"
// and starts TLS after any reply to it that begins with "220".
struct SmtpResponder {
    std::string greeting = "220 fake.test ESMTP ready";
    // Replies by the first word of the command in upper case ("EHLO",
    // "MAIL", ...), and by "." for the end of the message data. A reply may
    // hold several lines joined by "\r\n"; an empty reply sends nothing.
    std::map<std::string, std::string> replies;
};

// Where the server listens and how it speaks TLS.
struct FakeServerOptions {
    // "127.0.0.1" or "::1".
    std::string address = "127.0.0.1";
    // PEM files of the server's certificate (followed by any intermediate
    // ones) and its key; without them there is no TLS.
    std::string certificateFile;
    std::string keyFile;
    // TLS from the first byte on every connection (RFC 8314).
    bool implicitTls = false;
};

class FakeServer {
public:
    struct Connection {
        std::vector<std::string> lines; // recorded lines, without CR LF
        std::string received;           // every byte received, as it came (inside TLS: decrypted)
        bool tls = false;               // a TLS handshake succeeded
        std::string tlsFailure;         // why the server's handshake failed, when it did
        std::string serverName;         // the name the client asked for in its handshake (SNI)
        bool closeNotify = false;       // the client ended TLS with its goodbye (close_notify)
    };

    // Every connection runs the script from its first step. Raises
    // std::invalid_argument for a step it does not know.
    explicit FakeServer(std::vector<std::string> script);
    explicit FakeServer(std::initializer_list<std::string> script) : FakeServer(std::vector<std::string>(script)) {}
    explicit FakeServer(SmtpResponder responder);
    FakeServer(std::vector<std::string> script, FakeServerOptions options);
    FakeServer(std::initializer_list<std::string> script, FakeServerOptions options)
        : FakeServer(std::vector<std::string>(script), std::move(options))
    {}
    FakeServer(SmtpResponder responder, FakeServerOptions options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // A script for the next connection that has none yet; connections after
    // the last script run the last one again.
    void AddConnectionScript(std::vector<std::string> script);

    // Lets every connection that waits in a "P" step, or will reach one,
    // go on.
    void Resume();

    int Port() const;
    const std::string& Address() const;

    // The lines of every connection, in order.
    std::vector<std::string> Lines();
    std::vector<Connection> Connections();

private:
    // Serves the connections: a thread of the test process, or, in the tests
    // built for Windows, a peer process on the same loopback
    // (FakeServerPosix.cpp, FakeServerWindows.cpp).
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace sendolin::test
