#include "compose/SendRecord.h"

#include "compose/ExitCode.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace sendolin {

namespace {

nlohmann::ordered_json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

template <class Number>
nlohmann::ordered_json NumberOrNull(const std::optional<Number>& number)
{
    return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json(nullptr);
}

} // namespace

std::string RecordJson(const SendRecord& record)
{
    nlohmann::ordered_json recipients = nlohmann::ordered_json::array();
    for (const RecipientRecord& recipient : record.recipients)
        recipients.push_back({{"address", recipient.address},
                              {"replyCode", NumberOrNull(recipient.replyCode)},
                              {"replyText", TextOrNull(recipient.replyText)}});
    const bool failed = record.outcome == "failed";
    const nlohmann::ordered_json object = {
        {"time", record.time},
        {"attempt", record.attempt},
        {"outcome", record.outcome},
        {"exitCode", record.exitCode},
        {"exitClass", failed ? nlohmann::ordered_json(std::string(FailureKindName(record.failureKind))) : nullptr},
        {"error", TextOrNull(record.error)},
        {"sender", record.sender},
        {"recipients", recipients},
        {"subject", record.subject},
        {"messageId", TextOrNull(record.messageId)},
        {"size", record.size},
        {"server", TextOrNull(record.server)},
        {"port", record.port == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(record.port)},
        {"tlsVersion", TextOrNull(record.tlsVersion)},
        {"loginMechanism", TextOrNull(record.loginMechanism)},
        {"dsn", record.dsn.empty() ? std::string("none") : record.dsn},
        {"replyCode", NumberOrNull(record.replyCode)},
        {"replyText", TextOrNull(record.replyText)},
        {"sentCopy", TextOrNull(record.sentCopy)},
        {"messageFile", TextOrNull(record.messageFile)},
    };
    // Texts that are not valid UTF-8 (a server's reply line) go out with
    // U+FFFD in place of the bytes, so that the line stays valid JSON.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string RecordTime()
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace sendolin
