#include "compose/OptionFile.h"

#include "mail/TextUtil.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace sendolin {

namespace {

// Far beyond any list of recipients; small enough that a wrong file cannot
// take the machine's memory.
constexpr size_t kMaxOptionFileSize = 16 * 1024 * 1024;

} // namespace

std::vector<std::string> ReadOptionLines(const std::string& path)
{
    std::string bytes = platform::ReadFileStart(path, kMaxOptionFileSize + 1);
    if (bytes.size() > kMaxOptionFileSize)
        throw Error("Die Datei „" + path + "“ ist zu groß für eine Liste von Optionen oder Adressen (höchstens 16 MB).",
                    FailureKind::InputFile);
    const std::string text = platform::UserTextToUtf8(std::move(bytes));
    std::vector<std::string> lines;
    ForEachLinePiece(text, [&lines](std::string_view piece) {
        const std::string_view line = Trim(piece);
        if (!line.empty() && line.front() != '#')
            lines.emplace_back(line);
    });
    return lines;
}

} // namespace sendolin
