// Fields of the JSON answers of a provider, read so that no value it sends
// can overflow what the program computes from it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace sendolin::oauth {

// The field's text; empty when it is missing or no text.
std::string StringField(const nlohmann::json& object, const char* name);

// A number of seconds (as a number, or as a text of digits as some
// providers send it) brought into [least, most]: a larger number is most, a
// smaller one least, whatever its size. Nothing when the field is missing
// or no number.
std::optional<std::chrono::seconds> SecondsField(const nlohmann::json& object, const char* name,
                                                 std::chrono::seconds least, std::chrono::seconds most);

} // namespace sendolin::oauth
