/*
 * Posts a finished message to Gmail's upload address in one request, with the size check ahead of
 * any traffic.
 */
#include "web/GmailSend.h"

#include "web/ServiceSize.h"

namespace sendolin::web {

void SendWithGmail(ServiceSession& session, const std::string& serviceUrl, std::string_view message)
{
    // The limit itself still passes: 36,700,160 bytes are sent, one byte more is refused and shown
    // as "35,1 MB".
    if (message.size() > kGmailMessageLimit)
        throw Error("Die Nachricht ist " + MegabytesText(message.size()) +
                        " groß; die Gmail-API nimmt Nachrichten bis 35 MB an. Sie wurde nicht gesendet.",
                    FailureKind::MessageRefused);
    oauth::HttpRequest request;
    request.method = "POST";
    request.url = serviceUrl + "/upload/gmail/v1/users/me/messages/send?uploadType=media";
    request.headers = {{"Content-Type", "message/rfc822"}, {"Accept", "application/json"}};
    request.body = message;
    session.Send(request);
}

} // namespace sendolin::web
