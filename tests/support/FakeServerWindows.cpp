#include "support/FakeServer.h"

#include "support/PeerProcessWindows.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

namespace sendolin::test {

namespace {

// The bytes of a hex text, as the peer records them (JSON carries text only).
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

} // namespace

// The server: tests/support/fake_server.py as a peer process on this
// machine's loopback, which speaks the same steps with Python's TLS (the
// tests built for Windows have no server side of TLS of their own).
class FakeServer::Engine {
public:
    explicit Engine(FakeServerOptions options) : options_(std::move(options)), peer_("fake server", Arguments(options_))
    {
        const nlohmann::json started = nlohmann::json::parse(peer_.ReadLine());
        if (started.contains("error"))
            throw std::runtime_error(started["error"].get<std::string>());
        port_ = started["port"];
    }

    void AddConnectionScript(const std::vector<std::string>& script)
    {
        for (size_t i = 0; i < script.size(); ++i) {
            const std::string_view step = script[i];
            const bool last = i + 1 == script.size();
            const bool known = step.starts_with("S:") || step.starts_with("R:") || step == "C:" || step == "D:" ||
                               step == "P" || ((step == "X" || step == "Z" || step == "W") && last) ||
                               (step == "T" && !options_.certificateFile.empty());
            if (!known)
                throw std::invalid_argument("fake server: bad script step '" + script[i] + "'");
        }
        Command({{"script", script}});
    }

    void Answer(const SmtpResponder& responder)
    {
        Command({{"responder", {{"greeting", responder.greeting}, {"replies", responder.replies}}}});
    }

    void Resume() { Command({{"resume", true}}); }
    int Port() const { return port_; }
    const std::string& Address() const { return options_.address; }

    std::vector<Connection> Connections()
    {
        std::vector<Connection> connections;
        const nlohmann::json answer = Command({{"record", true}});
        for (const nlohmann::json& record : answer["connections"]) {
            Connection connection;
            for (const nlohmann::json& line : record["lines"])
                connection.lines.push_back(FromHex(line));
            connection.received = FromHex(record["received"]);
            connection.tls = record["tls"];
            connection.tlsFailure = record["tlsFailure"];
            connection.serverName = record["serverName"];
            connection.closeNotify = record["closeNotify"];
            connections.push_back(std::move(connection));
        }
        return connections;
    }

private:
    static std::vector<std::string> Arguments(const FakeServerOptions& options)
    {
        if (options.address != "127.0.0.1" && options.address != "::1")
            throw std::invalid_argument("fake server: listens on 127.0.0.1 or ::1 only, not " + options.address);
        if (options.implicitTls && options.certificateFile.empty())
            throw std::invalid_argument("fake server: TLS needs a certificate");
        std::vector<std::string> arguments = {SENDOLIN_PYTHON, std::string(SENDOLIN_TEST_SUPPORT) + "/fake_server.py",
                                              "--address", options.address};
        if (!options.certificateFile.empty())
            arguments.insert(arguments.end(), {"--cert", options.certificateFile, "--key", options.keyFile});
        if (options.implicitTls)
            arguments.push_back("--implicit-tls");
        return arguments;
    }

    // Sends the command and returns the peer's answer; raises the error the
    // peer reports.
    nlohmann::json Command(const nlohmann::json& command)
    {
        const std::lock_guard lock(mutex_);
        peer_.WriteLine(command.dump());
        nlohmann::json answer = nlohmann::json::parse(peer_.ReadLine());
        if (answer.contains("error"))
            throw std::runtime_error(answer["error"].get<std::string>());
        return answer;
    }

    FakeServerOptions options_;
    PeerProcess peer_;
    int port_ = 0;
    std::mutex mutex_;
};

FakeServer::FakeServer(std::vector<std::string> script) : FakeServer(std::move(script), FakeServerOptions{}) {}

FakeServer::FakeServer(SmtpResponder responder) : FakeServer(std::move(responder), FakeServerOptions{}) {}

FakeServer::FakeServer(std::vector<std::string> script, FakeServerOptions options)
    : engine_(std::make_unique<Engine>(std::move(options)))
{
    engine_->AddConnectionScript(script);
}

FakeServer::FakeServer(SmtpResponder responder, FakeServerOptions options)
    : engine_(std::make_unique<Engine>(std::move(options)))
{
    engine_->Answer(responder);
}

FakeServer::~FakeServer() = default;

void FakeServer::AddConnectionScript(std::vector<std::string> script)
{
    engine_->AddConnectionScript(script);
}

void FakeServer::Resume()
{
    engine_->Resume();
}

int FakeServer::Port() const
{
    return engine_->Port();
}

const std::string& FakeServer::Address() const
{
    return engine_->Address();
}

std::vector<FakeServer::Connection> FakeServer::Connections()
{
    return engine_->Connections();
}

} // namespace sendolin::test
