// HTTPS for the sign-in and the web services on Windows
// (oauth/HttpsModule.h): HTTP through WinHTTP, the hash and the random bytes
// through the system's cryptography (CNG). The server's certificate is
// checked by the program before the body (which carries secrets or mail)
// goes out, with the CA file where one is set.
#include "oauth/HttpsModule.h"

#include "oauth/OAuthError.h"
#include "platform/ServerCertificate.h"
#include "platform/WideText.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace sendolin::oauth {

namespace {

struct InternetClose {
    void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetClose>;

void Initialize() {}

UrlParts ParseUrl(const std::string& url)
{
    UrlParts result;
    std::wstring wide = platform::Widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    if (wide.empty() || !::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return result;
    result.scheme = platform::Narrow(std::wstring_view(parts.lpszScheme, parts.dwSchemeLength));
    result.host = platform::Narrow(std::wstring_view(parts.lpszHostName, parts.dwHostNameLength));
    return result;
}

[[noreturn]] void Fail(DWORD error, const std::string& host)
{
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: throw OAuthError("Der Name " + host + " lässt sich nicht auflösen.");
    case ERROR_WINHTTP_CANNOT_CONNECT: throw OAuthError("Keine Verbindung zu " + host + " möglich.");
    case ERROR_WINHTTP_TIMEOUT: throw OAuthError(host + " hat nicht rechtzeitig geantwortet.");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        throw OAuthError("Das Zertifikat von " + host +
                         " ist nicht vertrauenswürdig oder gilt nicht für diesen Namen.");
    case ERROR_WINHTTP_CONNECTION_ERROR: throw OAuthError("Die Verbindung zu " + host + " ist abgebrochen.");
    default:
        throw OAuthError("Die Anfrage an " + host + " ist fehlgeschlagen (" + platform::SystemMessage(error) +
                         ", WinHTTP-Fehler " + std::to_string(error) + ").");
    }
}

// The certificate of the TLS connection the request stands on, checked
// before anything of the form is sent.
void CheckCertificate(void* request, const std::string& host, const HttpOptions& options)
{
    const CERT_CONTEXT* certificate = nullptr;
    DWORD size = sizeof certificate;
    if (!::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
        certificate == nullptr)
        throw OAuthError("Das Zertifikat von " + host +
                         " ist nicht vertrauenswürdig oder gilt nicht für diesen Namen.");
    const platform::CertificateVerdict verdict = platform::CheckServerCertificate(certificate, host, options.caFile);
    ::CertFreeCertificateContext(certificate);
    if (verdict.fault == platform::CertificateFault::CAFile)
        throw OAuthError("Die Datei der vertrauenswürdigen Zertifikate lässt sich nicht lesen.");
    if (verdict.fault != platform::CertificateFault::None)
        throw OAuthError("Das Zertifikat von " + host +
                         " ist nicht vertrauenswürdig oder gilt nicht für diesen Namen.");
}

// The fields of the final answer, names in lower case.
HttpHeaders ReadHeaders(void* request)
{
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                          WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                               WINHTTP_NO_HEADER_INDEX))
        return {};
    raw.resize(size / sizeof(wchar_t));
    const std::string text = platform::Narrow(raw);
    HttpHeaders headers;
    size_t start = text.find("\r\n"); // past the status line
    while (start != std::string::npos && start + 2 < text.size()) {
        const size_t end = text.find("\r\n", start + 2);
        const std::string line = text.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
        start = end;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t value = line.find_first_not_of(" \t", colon + 1);
        headers.emplace_back(std::move(name), value == std::string::npos ? std::string() : line.substr(value));
    }
    return headers;
}

HttpResponse Send(const HttpRequest& httpRequest, const std::string& host, const HttpOptions& options)
{
    const std::string& url = httpRequest.url;
    const std::string_view body = httpRequest.body;
    std::wstring wideUrl = platform::Widen(url);
    wchar_t hostName[256] = {};
    wchar_t path[4096] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = hostName;
    parts.dwHostNameLength = 255;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4095;
    if (!::WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts))
        throw OAuthError("Die Anfrage an " + host + " lässt sich nicht vorbereiten.");
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    const std::wstring target =
        std::wstring(path) +
        std::wstring(parts.lpszExtraInfo != nullptr ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);

    // Tokens for the computer itself never pass through a proxy; others take
    // the system's proxy settings.
    const bool local = host == "127.0.0.1" || host == "::1" || host == "[::1]" || host == "localhost";
    const Internet session(::WinHttpOpen(L"Sendolin",
                                         local ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                         WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        Fail(::GetLastError(), host);
    const int milliseconds = static_cast<int>(options.timeLimit.count() * 1000);
    ::WinHttpSetTimeouts(session.get(), milliseconds, milliseconds, milliseconds, milliseconds);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        ::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    const Internet connection(::WinHttpConnect(session.get(), hostName, parts.nPort, 0));
    if (!connection)
        Fail(::GetLastError(), host);
    const std::wstring method = platform::Widen(httpRequest.method);
    const Internet request(::WinHttpOpenRequest(connection.get(), method.c_str(), target.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request)
        Fail(::GetLastError(), host);
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    if (secure && !options.caFile.empty()) {
        // The CA file's authorities are unknown to the system; the program
        // checks the chain against them itself below.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    std::wstring headers;
    for (const auto& [name, value] : httpRequest.headers)
        headers += platform::Widen(name + ": " + value + "\r\n");
    // The headers go first, with the length of the body; the body follows
    // once the certificate has passed, in pieces WinHTTP takes at once.
    if (!::WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0,
                              static_cast<DWORD>(body.size()), 0))
        Fail(::GetLastError(), host);
    if (secure)
        CheckCertificate(request.get(), host, options);
    constexpr size_t kPiece = 1024 * 1024;
    for (size_t offset = 0; offset < body.size();) {
        const DWORD piece = static_cast<DWORD>(std::min(kPiece, body.size() - offset));
        DWORD written = 0;
        if (!::WinHttpWriteData(request.get(), body.data() + offset, piece, &written) || written == 0)
            Fail(::GetLastError(), host);
        offset += written;
    }
    if (!::WinHttpReceiveResponse(request.get(), nullptr))
        Fail(::GetLastError(), host);

    HttpResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    ::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    response.status = static_cast<long>(status);
    response.headers = ReadHeaders(request.get());
    for (;;) {
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request.get(), &available))
            Fail(::GetLastError(), host);
        if (available == 0)
            break;
        if (available > kMaxResponseBytes - response.body.size())
            throw OAuthError("Die Antwort von " + host + " ist größer als 1 MB; sie wird nicht angenommen.");
        std::string part(available, '\0');
        DWORD read = 0;
        if (!::WinHttpReadData(request.get(), part.data(), available, &read))
            Fail(::GetLastError(), host);
        response.body.append(part, 0, read);
    }
    return response;
}

Sha256Digest Sha256(std::string_view bytes)
{
    // The provider is opened once and kept for the process.
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            throw OAuthError("Die Prüfsumme SHA-256 steht auf diesem System nicht zur Verfügung.");
        return opened;
    }();
    Sha256Digest digest{};
    ::BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                 static_cast<ULONG>(bytes.size()), digest.data(), static_cast<ULONG>(digest.size()));
    return digest;
}

bool RandomBytes(unsigned char* bytes, std::size_t count)
{
    return BCRYPT_SUCCESS(
        ::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::string Base64(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    DWORD length = 0;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    ::CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &length);
    std::string encoded(length, '\0');
    ::CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, encoded.data(), &length);
    encoded.resize(length);
    return encoded;
}

const HttpsFunctions kFunctions{Initialize, ParseUrl, Send, Sha256, RandomBytes, Base64};

} // namespace

} // namespace sendolin::oauth

// The entry point that oauth/HttpsModule.cpp looks up; the program exports
// it (platform/LoadableModuleWindows.cpp).
extern "C" __declspec(dllexport) const sendolin::oauth::HttpsFunctions* SendolinHttpsFunctions()
{
    return &sendolin::oauth::kFunctions;
}
