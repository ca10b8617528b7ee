# The library tests built for Windows, run under wine (tests/support/wine-run)
# by CTest, one CTest entry per test program: starting wine costs about a
# second, once per program rather than once per test case. Tests that need
# POSIX-only fixtures (the in-process fake servers with OpenSSL, the
# keyring, fork) or compare with Debian's Python started from inside the
# test (which wine's command processor cannot start) are not built here; scripts/test-windows runs the program
# end to end against the same fake servers instead.
#
# What runs under wine and what does not:
#   windows.platform, windows.mail, windows.coders, windows.mime (the attachment stream), windows.net (the
#   Winsock half: native numbers, a cancel that ends a wait)   run; of them skip under wine, with the reason:
#     CharsetsTest.JapaneseToIso2022JpEndsInAscii,
#     WindowsPlatformTest.Iso2022JpThroughCodePage50220   wine lacks code page 50220
#     WireAddressTest.DomainsFollowIdna2008               wine's IdnToAscii follows IDNA 2003
#     InterruptRequestsWindowsTest                        wine run without a terminal gives no console
#     WinsockSocketApiTest.AResetOnCloseReachesThePeerAsAReset   wine closes in order despite SO_LINGER 0
#   tests/e2e/windows_send.py                         runs: batch file in code page 850, STARTTLS
#                                                     with Schannel, test CA in the prefix's root store
#   tests/e2e/windows_signin.py                       runs: /ANMELDEN with the device flow and client
#                                                     credentials over WinHTTP, Credential Manager, XOAUTH2
#   not built for Windows:
#     platform FilesTest (/proc, FIFOs), IniFileModeTest (umask), IniFileParallelTest (fork; the lock itself
#     by FileLockWindowsTest), InterruptRequestsTest (signals), RegionalFormatsTest and LoadableModuleTest
#     (POSIX locales, shared-object modules), mail MailDateTest (the TZ variable)
#     mail HeaderBlock/HeaderEncoding/MimeParameters/ShiftJisToIso2022Jp and coders Base64/
#       QuotedPrintable tests: they compare with Debian's Python started from inside the test
#     mime MessageIdTest and MessageWriterTest, the other net tests, smtp, oauth, app and e2e tests: their fake
#       servers run in the test process on POSIX sockets with OpenSSL (the Windows build's sockets, TLS and
#       HTTPS are exercised end to end by windows_send.py instead); app also needs Qt
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/wine-run)
add_compile_options(-O0)

add_library(sendolin_test_support STATIC support/WindowsPosixShim.cpp support/WineWindows.cpp)
target_include_directories(sendolin_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(sendolin_test_support PUBLIC sendolin_platform)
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

# The socket layer's Windows half: its own test program, which a wait that a
# cancel cannot end would hang (hence the time limit).
sendolin_add_windows_tests(net sendolin_net WinsockSocketApiTest.cpp)
set_tests_properties(windows.net PROPERTIES TIMEOUT 60)
