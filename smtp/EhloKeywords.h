// What a server's EHLO reply offers (RFC 5321, section 4.1.1.1): each line
// after the salutation names one service extension by its keyword, alone or
// followed by parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// The parameters that follow the keyword (compared without regard to case)
// on its line of the reply, trimmed; none when no line names it. The lines
// are the reply's as read, each with its code and separator ("250-SIZE 10").
std::optional<std::string> EhloParameters(const std::vector<std::string>& replyLines, std::string_view keyword);

// The limit of "SIZE 10485760" (RFC 1870) from its parameters; 0, no limit,
// for "SIZE" alone or a parameter that is no positive number.
int64_t SizeLimit(std::string_view parameters);

// Appends the SASL mechanisms of the AUTH lines ("250-AUTH LOGIN PLAIN", and
// the older "250-AUTH=LOGIN"), in capitals, to offered, each name once.
void AddEhloAuthMechanisms(const std::vector<std::string>& replyLines, std::vector<std::string>& offered);

} // namespace sendolin
