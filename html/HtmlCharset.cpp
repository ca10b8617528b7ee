#include "html/HtmlCharset.h"

#include "html/HtmlDocument.h"
#include "html/HtmlTree.h"
#include "platform/Charsets.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace sendolin::html {

namespace {

// The HTML standard looks for the declaration in the first 1024 bytes.
constexpr size_t kPrescanBytes = 1024;

bool StartsWithByteOrderMark(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// The labels that the Encoding standard (WHATWG) maps to windows-1252.
bool IsWindows1252Label(std::string_view label)
{
    static constexpr std::array<std::string_view, 17> kLabels = {"windows-1252",   "cp1252",          "x-cp1252",
                                                                 "iso-8859-1",     "iso8859-1",       "iso_8859-1",
                                                                 "iso88591",       "iso_8859-1:1987", "l1",
                                                                 "latin1",         "us-ascii",        "ascii",
                                                                 "ansi_x3.4-1968", "cp819",           "ibm819",
                                                                 "iso-ir-100",     "csisolatin1"};
    return std::any_of(kLabels.begin(), kLabels.end(),
                       [label](std::string_view known) { return platform::SameText(label, known); });
}

} // namespace

bool IsUtf8Label(std::string_view label)
{
    return platform::SameText(label, "utf-8") || platform::SameText(label, "utf8") ||
           platform::SameText(label, "unicode-1-1-utf-8");
}

DecodedHtml DecodeHtml(std::string bytes, std::string_view fileName)
{
    if (StartsWithByteOrderMark(bytes))
        return {platform::UserTextToUtf8(std::move(bytes)), false};
    // The declaration is ASCII in every charset it may name, so the start of
    // the bytes is read as it is to find it.
    const std::string label = DeclaredCharset(HtmlDocument(bytes.substr(0, kPrescanBytes)));
    if (label.empty() || IsUtf8Label(label))
        return {platform::UserTextToUtf8(std::move(bytes)), false};
    if (IsWindows1252Label(label))
        return {platform::Cp1252ToUtf8(bytes), true};
    throw Error("Die HTML-Datei „" + std::string(fileName) + "“ ist im Zeichensatz „" + label +
                    "“ geschrieben, den Sendolin nicht lesen kann. Bitte speichern Sie sie als UTF-8.",
                FailureKind::InputData);
}

} // namespace sendolin::html
