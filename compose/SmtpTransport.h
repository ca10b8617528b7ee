// The SMTP transport: one session of the SMTP client per attempt.
#pragma once

#include "compose/MessageTransport.h"
#include "smtp/DsnRequest.h"
#include "smtp/SmtpClient.h"

#include <optional>

namespace sendolin {

struct Settings;

// The client set to the server, login and limits of the settings.
void ConfigureSmtpClient(const Settings& settings, const AccessTokenSource& accessToken, SmtpClient& smtp);

class SmtpTransport : public MessageTransport {
public:
    // The client, the settings and the token source must outlive the
    // transport. dsn asks for notifications (its envelope identifier is the
    // message's own).
    SmtpTransport(const Settings& settings, SmtpClient& smtp, const AccessTokenSource& accessToken,
                  std::optional<DsnRequest> dsn);

    // Connects, delivers and closes; the remark is that no notification
    // could be asked for.
    std::string Deliver(const OutgoingMessage& outgoing, SendProgress& progress, SendRecord& record,
                        const MessageTextSink& onText) override;

private:
    const Settings& settings_;
    SmtpClient& smtp_;
    const AccessTokenSource& accessToken_;
    std::optional<DsnRequest> dsn_;
};

} // namespace sendolin
