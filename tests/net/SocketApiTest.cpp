#include "net/SocketApi.h"

#include "NetFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "net/PosixSocketApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <optional>

namespace sendolin {
namespace {

TEST(SocketApiTest, DottedAddressesAreFourNumbersFrom0To255)
{
    struct Case {
        const char* text;
        bool dotted;
    };
    const Case cases[] = {
        {"10.1.2.3", true},  {"0.0.0.0", true},    {"255.255.255.255", true}, {"001.02.3.4", true},
        {"1.2.3", false},    {"256.1.1.1", false}, {"1.2.3.4.5", false},      {"1..2.3", false},
        {"", false},         {"a.b.c.d", false},   {"1.2.3.-4", false},       {" 1.2.3.4", false},
        {"1.2.3.4 ", false}, {"1.2.3.", false},    {"1.2.3.1000", false},     {"localhost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocketApi::IsDottedAddress(c.text), c.dotted) << c.text;
}

TEST(SocketApiTest, HostToIPAnswersLocalhostAndDottedAddressesItself)
{
    PosixSocketApi stack;
    for (const char* name : {"localhost", "LOCALHOST", "LocalHost"})
        EXPECT_EQ(stack.HostToIP(name), "127.0.0.1") << name;
    EXPECT_EQ(stack.HostToIP("10.1.2.3"), "10.1.2.3");
}

TEST(SocketApiTest, HostToIPsAnswersLocalhostAndAddressLiteralsItself)
{
    struct Case {
        const char* host;
        const char* address;
    };
    const Case cases[] = {
        {"LOCALHOST", "127.0.0.1"}, {"localHost", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},   {"::1", "::1"},
        {"[::1]", "::1"},           {"[2001:DB8::25]", "2001:DB8::25"},
        {"fe80::1:2", "fe80::1:2"}, {"::ffff:10.1.2.3", "::ffff:10.1.2.3"},
    };
    PosixSocketApi stack;
    for (const Case& c : cases)
        EXPECT_EQ(stack.HostToIPs(c.host), std::vector<std::string>{c.address}) << c.host;
}

TEST(SocketApiTest, IPv6LiteralsAreTheRfc4291FormsOnly)
{
    const char* const notLiterals[] = {"",    "[]",      "[::1",    "::1]", "[[::1]]", "1.2.3.4",  "localhost",
                                       ":::", "1::2::3", "12345::", "g::1", "::1 ",    "[::1]:25", "fe80::1%lo"};
    for (const char* text : notLiterals)
        EXPECT_EQ(SocketApi::IPv6Literal(text), "") << text;
    EXPECT_EQ(SocketApi::IPv6Literal(std::string("::1\0", 4)), "");
    EXPECT_EQ(SocketApi::AddressFamily("::1"), kPfInet6);
    EXPECT_EQ(SocketApi::AddressFamily("127.0.0.1"), kPfInet);
}

TEST(SocketApiTest, ResolveAddressesGivesEveryAddressOnce)
{
    PosixSocketApi stack;
    EXPECT_EQ(stack.ResolveAddresses("::1"), std::vector<std::string>{"::1"});
    // Every machine lists localhost with 127.0.0.1; some add ::1.
    const std::vector<std::string> local = stack.ResolveAddresses("localhost");
    EXPECT_EQ(std::count(local.begin(), local.end(), "127.0.0.1"), 1);
    for (const std::string& address : local)
        EXPECT_TRUE(address == "127.0.0.1" || address == "::1") << address;
}

TEST(SocketApiTest, UnresolvableNameRaisesTheResolverNumberWithAnEmptySecondLine)
{
    PosixSocketApi stack;
    try {
        stack.HostToIP(test::kUnresolvableHost);
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_GE(Number(error.Code()), Number(NetError::HostNotFound));
        EXPECT_LE(Number(error.Code()), Number(NetError::NoData));
        EXPECT_EQ(error.Message(), "Socket-Fehler # " + std::to_string(Number(error.Code())) + "\r\n");
    }
}

TEST(SocketApiTest, SocketErrorTextIsTwoLinesWithTheGermanText)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {10061, "Socket-Fehler # 10061\r\nVerbindung abgelehnt."},
        {10035, "Socket-Fehler # 10035\r\nDie Operation würde blockieren. "},
        {10066, "Socket-Fehler # 10066\r\nVerzeichnis ist nicht leer"},
        {10047, "Socket-Fehler # 10047\r\nDie Adreßfamilie wird von der Protokollfamilie nicht unterstützt."},
        {10058, "Socket-Fehler # 10058\r\nNach Schließen des Socket kann weder gesendet noch empfangen werden."},
        {11001, "Socket-Fehler # 11001\r\n"},
        {10000, "Socket-Fehler # 10000\r\n"},
        {-5, "Socket-Fehler # -5\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetErrorText(static_cast<NetError>(c.code)), c.message) << c.code;
}

TEST(SocketApiTest, SystemErrorsMapOntoWindowsSocketsNumbers)
{
    const std::pair<int, int> errnoCases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},  {ENETUNREACH, 10051}, {EHOSTUNREACH, 10065},
        {ECONNRESET, 10054},   {EADDRINUSE, 10048}, {EPIPE, 10058},       {ECONNABORTED, 10053},
        {EWOULDBLOCK, 10035},  {EMFILE, 10024},     {ENOTCONN, 10057},    {EIO, EIO},
    };
    for (const auto& [error, code] : errnoCases)
        EXPECT_EQ(Number(NetErrorFromErrno(error)), code) << error;

    const std::pair<int, int> resolverCases[] = {
        {EAI_NONAME, 11001},
        {EAI_AGAIN, 11002},
        {EAI_FAIL, 11003},
        {EAI_NODATA, 11004},
    };
    for (const auto& [error, code] : resolverCases)
        EXPECT_EQ(Number(NetErrorFromResolver(error, 0)), code) << error;
    EXPECT_EQ(NetErrorFromResolver(EAI_SYSTEM, ETIMEDOUT), NetError::TimedOut);
}

TEST(SocketApiTest, CheckSocketResultIgnoresListedErrorsAndRaisesOthers)
{
    PosixSocketApi stack;
    test::RefusingPort refusing;
    const NativeSocket socket = stack.NewSocket(kSockStream, 0);
    const int result = stack.SockConnect(socket, kPfInet, "127.0.0.1", refusing.Port());
    stack.SockClose(socket);

    ASSERT_EQ(result, kSocketError);
    EXPECT_EQ(stack.LastSocketError(), NetError::ConnectionRefused);
    EXPECT_FALSE(stack.CheckSocketResult(0));
    EXPECT_TRUE(stack.CheckSocketResult(result, {NetError::AddressInUse, NetError::ConnectionRefused}));
    try {
        stack.CheckSocketResult(result, {NetError::AddressInUse});
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::ConnectionRefused);
        EXPECT_EQ(error.Message(), "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
    }
}

TEST(SocketApiTest, ConnectionClosedErrorCarriesItsGermanMessage)
{
    EXPECT_EQ(ConnectionClosedError().Message(), "Die Verbindung wurde erfolgreich geschlossen.");
}

} // namespace
} // namespace sendolin
