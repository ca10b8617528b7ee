#include "oauth/JsonFields.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sendolin::oauth {

std::string StringField(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::chrono::seconds> SecondsField(const nlohmann::json& object, const char* name,
                                                 std::chrono::seconds least, std::chrono::seconds most)
{
    const auto found = object.find(name);
    if (found == object.end())
        return std::nullopt;
    const long long low = least.count();
    const long long high = most.count();
    auto within = [&](long long value) {
        return std::chrono::seconds(value < low ? low : value > high ? high : value);
    };
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(high) ? most : within(static_cast<long long>(value));
    }
    if (found->is_number_integer())
        return within(found->get<std::int64_t>());
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (std::isnan(value))
            return std::nullopt;
        return value <= static_cast<double>(low)    ? least
               : value >= static_cast<double>(high) ? most
                                                    : within(static_cast<long long>(value));
    }
    if (!found->is_string())
        return std::nullopt;
    const std::string& text = found->get_ref<const std::string&>();
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data() || end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? least : most;
    return within(value);
}

} // namespace sendolin::oauth
