// A server's EHLO reply of any bytes, one line per LF: the parameters found
// for a keyword come from a line that names it, SIZE gives no negative limit
// and only a plain number gives one, and the AUTH mechanisms are names in
// capitals without blanks, each once.
#include "FuzzCheck.h"
#include "mail/TextUtil.h"
#include "smtp/EhloKeywords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }

    for (const std::string_view keyword : {"SIZE", "SMTPUTF8", "8BITMIME", "PIPELINING", "STARTTLS", "AUTH"}) {
        const std::optional<std::string> parameters = sendolin::EhloParameters(lines, keyword);
        if (!parameters)
            continue;
        const bool named = std::any_of(lines.begin() + 1, lines.end(), [keyword](const std::string& line) {
            return line.size() >= 4 + keyword.size() &&
                   sendolin::SameText(std::string_view(line).substr(4, keyword.size()), keyword);
        });
        FUZZ_CHECK(named);
        FUZZ_CHECK(parameters->size() + 4 + keyword.size() <= size);
        if (keyword == "SIZE") {
            const int64_t limit = sendolin::SizeLimit(*parameters);
            FUZZ_CHECK(limit >= 0);
            if (limit > 0)
                FUZZ_CHECK(
                    std::all_of(parameters->begin(), parameters->end(), [](char c) { return c >= '0' && c <= '9'; }));
        }
    }

    std::vector<std::string> mechanisms;
    sendolin::AddEhloAuthMechanisms(lines, mechanisms);
    const size_t count = mechanisms.size();
    sendolin::AddEhloAuthMechanisms(lines, mechanisms);
    FUZZ_CHECK(mechanisms.size() == count); // a second reading adds nothing
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = mechanisms[i];
        FUZZ_CHECK(name == sendolin::UpperCase(name));
        FUZZ_CHECK(name.find_first_of(" =") == std::string::npos);
        for (size_t j = 0; j < i; ++j)
            FUZZ_CHECK(!sendolin::SameText(mechanisms[j], name));
    }
    return 0;
}
