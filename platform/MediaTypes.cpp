#include "platform/MediaTypes.h"

#include "platform/Paths.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace sendolin::platform {

namespace {

constexpr std::string_view kUnknownType = "application/octet-stream";

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

} // namespace

MediaTypes::MediaTypes(const std::string& tablePath)
{
    std::ifstream table(tablePath, std::ios::binary);
    AddTable(std::string(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()));
}

MediaTypes MediaTypes::FromTable(std::string_view table)
{
    MediaTypes types;
    types.AddTable(table);
    return types;
}

void MediaTypes::AddTable(std::string_view table)
{
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        line.erase(std::min(line.find('#'), line.size()));
        std::istringstream words(line);
        std::string type;
        if (!(words >> type))
            continue;
        for (std::string extension; words >> extension;)
            types_.try_emplace(LowerAscii(extension), type);
    }
}

MediaTypes::MediaTypes(std::unordered_map<std::string, std::string> types, Lookup fallback)
    : types_(std::move(types)),
      fallback_(std::move(fallback))
{}

std::string MediaTypes::TypeOf(std::string_view fileName) const
{
    const std::string_view name =
        fileName.substr(std::min(fileName.find_last_of(kPathSeparators) + 1, fileName.size()));
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string(kUnknownType);
    const std::string extension = LowerAscii(name.substr(dot + 1));
    if (const auto found = types_.find(extension); found != types_.end())
        return found->second;
    if (fallback_)
        if (std::optional<std::string> type = fallback_(extension))
            return *type;
    return std::string(kUnknownType);
}

} // namespace sendolin::platform
