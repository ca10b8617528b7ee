// The module libsendolin-https.so (oauth/HttpsModule.h): HTTP through
// libcurl, the hash and the random bytes through OpenSSL.
#include "oauth/HttpsModule.h"

#include "oauth/OAuthError.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <memory>

namespace sendolin::oauth {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlPointer = std::unique_ptr<CURLU, UrlDeleter>;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

UrlParts ParseUrl(const std::string& url)
{
    UrlParts result;
    UrlPointer parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return result;
    for (auto [part, target] : {std::pair{CURLUPART_SCHEME, &result.scheme}, std::pair{CURLUPART_HOST, &result.host}}) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), part, &text, 0) == CURLUE_OK)
            *target = text;
        curl_free(text);
    }
    return result;
}

// A shorter count than given ends the transfer with CURLE_WRITE_ERROR.
size_t AppendBody(char* data, size_t size, size_t count, void* body)
{
    auto& text = *static_cast<std::string*>(body);
    const size_t bytes = size * count;
    if (bytes > kMaxResponseBytes - text.size())
        return 0;
    text.append(data, bytes);
    return bytes;
}

// libcurl is set up once for the process, before any other thread uses it.
void InitializeCurl()
{
    static const bool initialized = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw OAuthError("Die HTTP-Bibliothek libcurl lässt sich nicht starten.");
        return true;
    }();
    (void)initialized;
}

std::string FailureText(CURLcode code, const std::string& host)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return "Der Name " + host + " lässt sich nicht auflösen.";
    case CURLE_COULDNT_CONNECT: return "Keine Verbindung zu " + host + " möglich.";
    case CURLE_OPERATION_TIMEDOUT: return host + " hat nicht rechtzeitig geantwortet.";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "Das Zertifikat von " + host + " ist nicht vertrauenswürdig oder gilt nicht für diesen Namen.";
    case CURLE_SSL_CACERT_BADFILE: return "Die Datei der vertrauenswürdigen Zertifikate lässt sich nicht lesen.";
    case CURLE_SSL_CONNECT_ERROR: return "Die TLS-Verbindung zu " + host + " ist fehlgeschlagen.";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return "Die Verbindung zu " + host + " ist abgebrochen.";
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED: return "Die Antwort von " + host + " ist größer als 1 MB; sie wird nicht angenommen.";
    default:
        return "Die Anfrage an " + host + " ist fehlgeschlagen (" + curl_easy_strerror(code) + ", curl-Fehler " +
               std::to_string(static_cast<int>(code)) + ").";
    }
}

// The fields of each answer as they come; an interim answer's (100
// Continue) are dropped when the next status line starts.
size_t AppendHeader(char* data, size_t size, size_t count, void* target)
{
    auto& headers = *static_cast<HttpHeaders*>(target);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return bytes;
    std::string name(line.substr(0, colon));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    headers.emplace_back(std::move(name), std::string(value));
    return bytes;
}

HttpResponse Send(const HttpRequest& request, const std::string& host, const HttpOptions& options)
{
    InitializeCurl();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw OAuthError("Die Anfrage an " + host + " lässt sich nicht vorbereiten.");
    // Without "Expect:" a large body waits for a 100 Continue that not every
    // server sends.
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Expect:"));
    // Appending to a list that has a head keeps that head.
    for (const auto& [name, value] : request.headers)
        if (!headers || curl_slist_append(headers.get(), (name + ": " + value).c_str()) == nullptr)
            throw OAuthError("Die Anfrage an " + host + " lässt sich nicht vorbereiten.");
    HttpResponse response;

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Tokens for the computer itself never pass through a proxy.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,::1,localhost");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeLimit.count() * 1000));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (request.method != "POST")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // An answer that announces its size is refused before it comes.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxResponseBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, AppendHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.headers);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK)
        throw OAuthError(FailureText(result, host));
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

Sha256Digest Sha256(std::string_view bytes)
{
    Sha256Digest digest;
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

bool RandomBytes(unsigned char* bytes, std::size_t count)
{
    return RAND_bytes(bytes, static_cast<int>(count)) == 1;
}

std::string Base64(std::string_view bytes)
{
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

const HttpsFunctions kFunctions{InitializeCurl, ParseUrl, Send, Sha256, RandomBytes, Base64};

} // namespace

} // namespace sendolin::oauth

// The module's entry point (oauth/HttpsModule.cpp), by a name that is not mangled.
extern "C" const sendolin::oauth::HttpsFunctions* SendolinHttpsFunctions()
{
    return &sendolin::oauth::kFunctions;
}
