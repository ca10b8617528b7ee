#include "smtp/EhloKeywords.h"

#include "mail/TextUtil.h"

#include <algorithm>
#include <charconv>

namespace sendolin {

std::optional<std::string> EhloParameters(const std::vector<std::string>& replyLines, std::string_view keyword)
{
    for (size_t i = 1; i < replyLines.size(); ++i) {
        const std::string_view extension =
            std::string_view(replyLines[i]).substr(std::min<size_t>(replyLines[i].size(), 4));
        const size_t end = std::min(extension.find_first_of(" ="), extension.size());
        if (SameText(extension.substr(0, end), keyword))
            return std::string(Trim(extension.substr(std::min(end + 1, extension.size()))));
    }
    return std::nullopt;
}

int64_t SizeLimit(std::string_view parameters)
{
    int64_t limit = 0;
    const auto [end, error] = std::from_chars(parameters.data(), parameters.data() + parameters.size(), limit);
    return error == std::errc() && end == parameters.data() + parameters.size() && limit > 0 ? limit : 0;
}

void AddEhloAuthMechanisms(const std::vector<std::string>& replyLines, std::vector<std::string>& offered)
{
    for (size_t i = 1; i < replyLines.size(); ++i) {
        const std::string upper = UpperCase(replyLines[i]);
        // "AUTH" right after the code and its separator, then a blank or "=".
        if (FindSubstring("AUTH", upper) != 5 || upper.size() < 9 || (upper[8] != ' ' && upper[8] != '='))
            continue;
        std::string rest = upper.substr(9);
        std::replace(rest.begin(), rest.end(), '=', ' ');
        while (!rest.empty()) {
            std::string name = CutToken(rest, " ");
            const bool known = std::any_of(offered.begin(), offered.end(),
                                           [&name](const std::string& other) { return SameText(other, name); });
            if (!known)
                offered.push_back(std::move(name));
        }
    }
}

} // namespace sendolin
