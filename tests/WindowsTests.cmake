# The library tests built for Windows, run under wine (tests/support/wine-run)
# by CTest, one CTest entry per test program: starting wine costs about a
# second, once per program rather than once per test case. The fake servers,
# the identity provider and the test certificates are Debian's Python beside
# wine on the same loopback (tests/support/PeerProcessWindows.h), so the
# Windows sockets, Schannel and WinHTTP are tested against the same peers as
# on Linux.
#
# What runs under wine and what does not:
#   windows.platform, windows.mail, windows.coders, windows.mime, windows.net, windows.smtp, windows.oauth,
#   windows.compose   run; of them skip under wine, with the reason:
#     CharsetsTest.JapaneseToIso2022JpEndsInAscii,
#     WindowsPlatformTest.Iso2022JpThroughCodePage50220   wine lacks code page 50220
#     WireAddressTest.DomainsFollowIdna2008,
#     SmtpInternationalAddressTest (InternationalSenderDomain, DomainThatIdnaRefuses)
#                                                         wine's IdnToAscii follows IDNA 2003
#     InterruptRequestsWindowsTest                        wine run without a terminal gives no console
#     WinsockSocketApiTest.AResetOnCloseReachesThePeerAsAReset   wine closes in order despite SO_LINGER 0
#     TlsTransportTest.AddressesAreCheckedAsAddressesAndNamesGoOutAsSni (the address cases),
#     SmtpClientSecurityTest.AnIPv6LiteralDeliversInsideTlsFromTheFirstByte
#                                                         wine matches no certificate against IP-address names
#     TlsTransportTest.TheCAFileIsTheOnlyTrustWhenSetAndTheSystemStoreOtherwise (the system store with the
#       test CA)                                          wine's chain engine keeps the root store it read first
#     TlsTransportTest.AServerThatDoesNotSpeakTlsFailsTheHandshakeWithTheLibrarysReason
#                                                         wine's Schannel waits for the rest of the record
#                                                         that a plain reply seems to announce
#     AttachmentNameTest.ALineBreakInTheFileNameStartsNoHeaderLine   Windows file names hold no line break
#   tests/e2e/windows_send.py                         runs: batch file in code page 850, STARTTLS
#                                                     with Schannel, test CA in the prefix's root store
#   tests/e2e/windows_signin.py                       runs: /ANMELDEN with the device flow and client
#                                                     credentials over WinHTTP, Credential Manager, XOAUTH2
#   not built for Windows:
#     platform FilesTest (/proc, FIFOs), IniFileModeTest (umask), IniFileParallelTest (fork; the lock itself
#     by FileLockWindowsTest), InterruptRequestsTest (signals), RegionalFormatsTest and LoadableModuleTest
#     (POSIX locales, shared-object modules), mail MailDateTest (the TZ variable)
#     mail HeaderBlock/HeaderEncoding/MimeParameters/ShiftJisToIso2022Jp, coders Base64/QuotedPrintable,
#       smtp SmtpCaptureTest, e2e ReadersTest: they run Debian's Python from inside the test and read its
#       exit status, which wine does not hand back
#     net SocketTest, SocketApiTest, LineConnectionConnectTest (file limits, errno, fcntl of the POSIX half);
#       smtp SmtpCancelTest, SmtpTimeoutsTest (their session server is POSIX sockets in the test);
#       oauth HttpClientTest, LoopbackListenerTest (POSIX sockets in the test), TokenSourceTest (fork),
#       BrowserSignInTest (the test browser is a command line, ShellExecuteW on Windows);
#       compose FileLocationsTest, LoginSecretsTest, AddressBookTest, DraftStoreTest (file modes, the
#       keyring), ComposerTest (a body file of /proc), AutoConfigFetchTest (its web server is the
#       POSIX helper process, as HttpClientTest's)
#     the e2e program tests (they start the program with posix_spawn and signals) and app (Qt)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/wine-run)
add_compile_options(-O0)

# The fixtures' Windows halves: the fake servers and the test certificates are
# Debian's Python beside wine on the same loopback (support/PeerProcessWindows.h).
add_library(sendolin_test_support STATIC
    support/FakeServer.cpp support/FakeServerWindows.cpp support/HelperProcessWindows.cpp
    support/LoopbackPortsWindows.cpp support/PeerProcessWindows.cpp support/ScopedSystemTrustWindows.cpp support/TestCertificatesWindows.cpp
    support/WindowsPosixShim.cpp support/WineWindows.cpp)
target_include_directories(sendolin_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(sendolin_test_support PUBLIC sendolin_platform ws2_32 crypt32 PRIVATE nlohmann_json::nlohmann_json)
target_compile_definitions(sendolin_test_support PUBLIC
    SENDOLIN_PYTHON="${SENDOLIN_PYTHON}" SENDOLIN_TEST_SUPPORT="${PROJECT_SOURCE_DIR}/tests/support")
target_compile_options(sendolin_test_support PUBLIC -include ${PROJECT_SOURCE_DIR}/tests/support/WindowsPosixShim.h)
target_precompile_headers(sendolin_test_support PRIVATE
    <gtest/gtest.h> <algorithm> <filesystem> <functional> <memory> <optional> <stdexcept> <string>
    <string_view> <vector>)
target_link_libraries(sendolin_test_support PRIVATE GTest::gtest)

# A test program of the folder with the sources given, run as one CTest
# entry named windows.<folder>.
function(sendolin_add_windows_tests folder library)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  add_executable(${folder}_tests ${ARGN})
  target_link_libraries(${folder}_tests PRIVATE ${library} sendolin_test_support GTest::gtest_main GTest::gmock)
  target_precompile_headers(${folder}_tests REUSE_FROM sendolin_test_support)
  target_compile_definitions(${folder}_tests PRIVATE SENDOLIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set_target_properties(${folder}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME windows.${folder} COMMAND ${folder}_tests --gtest_brief=1)
  set_tests_properties(windows.${folder} PROPERTIES ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
endfunction()

sendolin_add_windows_tests(platform sendolin_platform
    CharsetsTest.cpp CodePageTest.cpp ConvertTest.cpp FileLockWindowsTest.cpp IniFileTest.cpp
    InterruptRequestsWindowsTest.cpp LocaleTest.cpp MediaTypesTest.cpp PathsTest.cpp RandomTest.cpp ShownTextTest.cpp TextTest.cpp
    WindowsPlatformTest.cpp)
sendolin_add_windows_tests(mail sendolin_mail
    MailAddressTest.cpp AddressListTest.cpp AddressParserTest.cpp WireAddressTest.cpp TextUtilTest.cpp
    HeaderFieldsTest.cpp MailboxTest.cpp MessageTest.cpp MessagePartsTest.cpp TextCharsetTest.cpp)
sendolin_add_windows_tests(coders sendolin_coders CoderTableTest.cpp CoderTest.cpp)
sendolin_add_windows_tests(mime sendolin_mime AttachmentStreamTest.cpp)
sendolin_add_windows_tests(html sendolin_html HtmlCharsetTest.cpp MailHtmlTest.cpp TextAlternativeTest.cpp)

# The helper that trusts the test CA in the wine prefix (scripts/test-windows).
add_executable(trust-certificate support/TrustCertificate.cpp)
target_link_libraries(trust-certificate PRIVATE sendolin_platform crypt32)
set_target_properties(trust-certificate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# A wait that a cancel cannot end would hang these (hence the time limits).
sendolin_add_windows_tests(net sendolin_net
    FakeServerTest.cpp LineConnectionReplyTest.cpp LineConnectionTest.cpp LineConnectionTimeoutTest.cpp
    ReplyLimitsTest.cpp TlsTransportTest.cpp WinsockSocketApiTest.cpp)
set_tests_properties(windows.net PROPERTIES TIMEOUT 300)
sendolin_add_windows_tests(smtp sendolin_smtp
    DataLineFilterTest.cpp SaslOAuthTest.cpp SmtpClientTest.cpp SmtpDataFailureTest.cpp
    SmtpInternationalAddressTest.cpp SmtpLoginTest.cpp SmtpPipeliningTest.cpp SmtpSecurityTest.cpp)
set_tests_properties(windows.smtp PROPERTIES TIMEOUT 300)
sendolin_add_windows_tests(oauth sendolin_oauth DeviceSignInTest.cpp OAuthSettingsTest.cpp PkceTest.cpp)
target_link_libraries(oauth_tests PRIVATE nlohmann_json::nlohmann_json)
set_tests_properties(windows.oauth PROPERTIES TIMEOUT 300)
sendolin_add_windows_tests(compose sendolin_compose
    AttachmentReminderTest.cpp AutoConfigTest.cpp CommandLineTest.cpp ConnectionTestTest.cpp FailureHintTest.cpp
    MailProvidersTest.cpp ReplyExplanationsTest.cpp SendMailTest.cpp SentCopyTest.cpp SignaturesTest.cpp
    UserDialogsTest.cpp XmlReaderTest.cpp)
# The log's date in German regional settings, which wine takes from the locale.
set_tests_properties(windows.compose PROPERTIES TIMEOUT 300
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8")
