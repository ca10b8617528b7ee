#include "platform/MediaTypes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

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

const MediaTypes& MediaTypes::System()
{
    static const MediaTypes system("/etc/mime.types");
    return system;
}

std::string MediaTypes::TypeOf(std::string_view fileName) const
{
    const std::string_view name = fileName.substr(std::min(fileName.find_last_of('/') + 1, fileName.size()));
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string(kUnknownType);
    const auto found = types_.find(LowerAscii(name.substr(dot + 1)));
    return found == types_.end() ? std::string(kUnknownType) : found->second;
}

} // namespace sendolin::platform
