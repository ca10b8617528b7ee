#include "platform/MediaTypes.h"

#include "platform/WideText.h"

#include <windows.h>

namespace sendolin::platform {

namespace {

// The registry's "Content Type" of an extension (HKEY_CLASSES_ROOT\.ext).
std::optional<std::string> RegistryType(const std::string& extension)
{
    wchar_t type[256] = {};
    DWORD size = sizeof type - sizeof(wchar_t);
    const std::wstring key = L"." + Widen(extension);
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Content Type", RRF_RT_REG_SZ, nullptr, type, &size) !=
            ERROR_SUCCESS ||
        type[0] == L'\0')
        return std::nullopt;
    return Narrow(type);
}

} // namespace

const MediaTypes& MediaTypes::System()
{
    // The types of the files people attach, first: a Windows registry knows
    // only what the programs installed there have announced, and may
    // announce a type of its own for an extension (text/plain for .csv, or
    // nothing for .pdf without a reader).
    static const MediaTypes system(
        {
            {"pdf", "application/pdf"},
            {"txt", "text/plain"},
            {"csv", "text/csv"},
            {"htm", "text/html"},
            {"html", "text/html"},
            {"xml", "application/xml"},
            {"json", "application/json"},
            {"eml", "message/rfc822"},
            {"ics", "text/calendar"},
            {"vcf", "text/vcard"},
            {"rtf", "application/rtf"},
            {"doc", "application/msword"},
            {"dot", "application/msword"},
            {"xls", "application/vnd.ms-excel"},
            {"ppt", "application/vnd.ms-powerpoint"},
            {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
            {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
            {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
            {"odt", "application/vnd.oasis.opendocument.text"},
            {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
            {"odp", "application/vnd.oasis.opendocument.presentation"},
            {"zip", "application/zip"},
            {"gz", "application/gzip"},
            {"7z", "application/x-7z-compressed"},
            {"png", "image/png"},
            {"jpg", "image/jpeg"},
            {"jpeg", "image/jpeg"},
            {"gif", "image/gif"},
            {"bmp", "image/bmp"},
            {"tif", "image/tiff"},
            {"tiff", "image/tiff"},
            {"svg", "image/svg+xml"},
            {"webp", "image/webp"},
            {"mp3", "audio/mpeg"},
            {"wav", "audio/wav"},
            {"mp4", "video/mp4"},
        },
        RegistryType);
    return system;
}

} // namespace sendolin::platform
