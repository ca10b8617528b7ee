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
#   windows.web, windows.compose   run; of them skip, with the reason:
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
#     DraftStoreTest.TheDraftIsForItsOwnerOnly, AddressBookTest.TheFileIsForItsOwnerOnly
#                                                         POSIX-only: on Windows the files take the
#                                                         permissions of their folder (no file mode)
#     ComposerTest.ABodyFileThatReportsNoSizeIsReadWithinTheLimit   POSIX-only: a file of /proc
#   windows.e2e.sendolin, windows.e2e.scripting, windows.e2e.readers   run: sendolin.exe started by
#     the test (e2e/ProgramRunWindows.cpp) against the fake servers, aiosmtpd (scripts/smtp-capture)
#     and Python's email package, which report through their control connection; of them skip:
#     SendolinTest.AClientCredentialsSendWithoutTheKeyringModule...   POSIX-only: a keyring module
#                                                         found through the session bus
#     SendolinStartFileTest (UnreadableBody)              POSIX-only: a body file of /proc
#     SendolinTest.WithoutSofortAndWithoutADisplay...     POSIX-only: Windows opens the window on the
#                                                         interactive desktop (windows.win32 tests it),
#                                                         and wine without an X display has no other
#     ReadersTest (Latin1Arguments)                       POSIX-only: arguments that are not UTF-8 (a
#                                                         Windows command line is UTF-16; see
#                                                         windows_send.py for a batch file's code page)
#     InterruptedSendTest (Terminate, Interrupt), HandledSignalTest
#                                                         wine run without a terminal gives no console
#                                                         whose Ctrl+Break could ask the program to stop;
#                                                         the killed program (Kill) runs
#   windows.win32, windows.win32.setup               run: the editor window and the Setup dialog driven
#                                                     through their window messages, on a virtual display
#                                                     (xvfb-run) in wine prefixes of their own
#   tests/e2e/windows_send.py                         runs: batch file in code page 850, STARTTLS
#                                                     with Schannel, test CA in the prefix's root store
#   tests/e2e/windows_signin.py                       runs: /ANMELDEN with the device flow and client
#                                                     credentials over WinHTTP, Credential Manager, XOAUTH2
#   not built for Windows:
#     platform FilesTest (/proc, FIFOs), IniFileModeTest (umask), IniFileParallelTest (fork; the lock itself
#     by FileLockWindowsTest), InterruptRequestsTest (signals), RegionalFormatsTest and LoadableModuleTest
#     (POSIX locales, shared-object modules), mail MailDateTest and HeaderBlockTest (the TZ variable),
#     smtp SmtpCaptureTest (its capture-server fixture is not built for Windows yet)
#     net SocketTest, SocketApiTest, LineConnectionConnectTest (file limits, errno, fcntl of the POSIX half);
#       smtp SmtpCancelTest, SmtpTimeoutsTest (their session server is POSIX sockets in the test);
#       oauth HttpClientTest, LoopbackListenerTest (POSIX sockets in the test), TokenSourceTest (fork),
#       BrowserSignInTest (the test browser is a command line, ShellExecuteW on Windows);
#       compose LoginSecretsTest (the keyring module), AutoConfigFetchTest (its web server is the POSIX
#       helper process, as HttpClientTest's), FileLocationsTest (the Linux layout: XDG folders,
#       the desktop entry, folder modes; the Windows rules by FileLocationsWindowsTest)
#     e2e InstalledProgramTest (the Linux install layout: prefix, XDG folders, desktop entry);
#       SignInTest (the browser sign-in hands the address to ShellExecuteW, not to a BROWSER command, and
#       the test reads the tokens from Mail.ini, where Windows keeps none: windows_signin.py signs in
#       under wine and reads the Credential Manager); app (Qt)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/wine-run)
add_compile_options(-O0)

# The fixtures' Windows halves: the fake servers and the test certificates are
# Debian's Python beside wine on the same loopback (support/PeerProcessWindows.h).
add_library(sendolin_test_support STATIC
    support/FakeServer.cpp support/FakeServerWindows.cpp support/HelperProcessWindows.cpp
    support/LoopbackPortsWindows.cpp support/PeerProcessWindows.cpp support/PythonWindows.cpp support/ScopedSystemTrustWindows.cpp support/TestCertificatesWindows.cpp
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
# entry named windows.<folder>; the cases named after POSIX_ONLY (GoogleTest
# patterns) are left out.
function(sendolin_add_windows_tests folder library)
  cmake_parse_arguments(PARSE_ARGV 2 windows "" "" "POSIX_ONLY")
  set(sources ${windows_UNPARSED_ARGUMENTS})
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  set(filter "")
  if(windows_POSIX_ONLY)
    list(JOIN windows_POSIX_ONLY ":" filter)
    set(filter "--gtest_filter=-${filter}")
  endif()
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE ${library} sendolin_test_support GTest::gtest_main GTest::gmock)
  target_precompile_headers(${folder}_tests REUSE_FROM sendolin_test_support)
  target_compile_definitions(${folder}_tests PRIVATE SENDOLIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set_target_properties(${folder}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME windows.${folder} COMMAND ${folder}_tests --gtest_brief=1 ${filter})
  set_tests_properties(windows.${folder} PROPERTIES ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
endfunction()

sendolin_add_windows_tests(platform sendolin_platform
    CharsetsTest.cpp CodePageTest.cpp ConvertTest.cpp FileLockWindowsTest.cpp IniFileTest.cpp
    InterruptRequestsWindowsTest.cpp LocaleTest.cpp MediaTypesTest.cpp PathsTest.cpp RandomTest.cpp ShownTextTest.cpp TextTest.cpp
    WindowsPlatformTest.cpp)
sendolin_add_windows_tests(mail sendolin_mail
    MailAddressTest.cpp AddressListTest.cpp AddressParserTest.cpp WireAddressTest.cpp TextUtilTest.cpp
    HeaderEncodingTest.cpp HeaderFieldsTest.cpp MailboxTest.cpp MessageTest.cpp
    MessagePartsTest.cpp MimeParametersTest.cpp ShiftJisToIso2022JpTest.cpp TextCharsetTest.cpp)
sendolin_add_windows_tests(coders sendolin_coders
    Base64EncoderTest.cpp CoderTableTest.cpp CoderTest.cpp QuotedPrintableEncoderTest.cpp)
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
# The WinHTTP request with method, fields and body against the fake mail
# services, a Python peer on loopback HTTPS with the test CA.
sendolin_add_windows_tests(web sendolin_web ServiceSessionTest.cpp)
target_link_libraries(web_tests PRIVATE nlohmann_json::nlohmann_json)
set_tests_properties(windows.web PROPERTIES TIMEOUT 300)
sendolin_add_windows_tests(compose sendolin_compose
    AddressBookTest.cpp AttachmentReminderTest.cpp AutoConfigTest.cpp CommandLineTest.cpp ComposerTest.cpp
    ConnectionTestTest.cpp DraftStoreTest.cpp FailureHintTest.cpp FileLocationsWindowsTest.cpp MailProvidersTest.cpp ReplyExplanationsTest.cpp
    SendMailTest.cpp SendStatusTest.cpp SentCopyTest.cpp SetupChoicesTest.cpp SignaturesTest.cpp TransportSettingsTest.cpp UserDialogsTest.cpp XmlReaderTest.cpp
    POSIX_ONLY AddressBookTest.TheFileIsForItsOwnerOnly DraftStoreTest.TheDraftIsForItsOwnerOnly
    ComposerTest.ABodyFileThatReportsNoSizeIsReadWithinTheLimit)
# The log's date in German regional settings, which wine takes from the locale.
set_tests_properties(windows.compose PROPERTIES TIMEOUT 300
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8")

# The program end to end: sendolin.exe started by the test
# (e2e/ProgramRunWindows.cpp) against the peers on the loopback, in three
# CTest entries that run side by side. POSIX-only rows are filtered out:
# the keyring module found through the session bus (Windows keeps secrets
# in the Credential Manager), a body file of /proc, arguments that are not
# UTF-8 (a Windows command line is UTF-16; windows_send.py checks a batch
# file's code page instead), and a start without a display (Windows opens
# the window on its desktop).
add_executable(e2e_tests
    e2e/HtmlMailTest.cpp e2e/InterruptedSendTest.cpp e2e/ProgramRunWindows.cpp e2e/ReadersTest.cpp
    e2e/ScriptingTest.cpp e2e/SendolinTest.cpp e2e/ServerTestTest.cpp)
target_link_libraries(e2e_tests PRIVATE sendolin_compose nlohmann_json::nlohmann_json sendolin_test_support
                                        GTest::gtest_main GTest::gmock)
target_precompile_headers(e2e_tests REUSE_FROM sendolin_test_support)
target_compile_definitions(e2e_tests PRIVATE
    SENDOLIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data" SENDOLIN_PROGRAM="$<TARGET_FILE:sendolin>"
    SENDOLIN_SMTP_CAPTURE="${PROJECT_SOURCE_DIR}/scripts/smtp-capture")
set_target_properties(e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(e2e_tests sendolin)
set(e2e_posix_only
    SendolinTest.AClientCredentialsSendWithoutTheKeyringModuleExitsOneWithTheGermanMessage
    SendolinTest.WithoutSofortAndWithoutADisplayItExplainsAndExitsTwo
    */SendolinStartFileTest.*/UnreadableBody
    */ReadersTest.*/Latin1Arguments)
# The program asked to stop rather than killed: through a console's control
# event (Ctrl+Break), and wine run without a terminal gives no process a
# console.
set(e2e_not_under_wine */HandledSignalTest.* */InterruptedSendTest.*/Terminate */InterruptedSendTest.*/Interrupt)
list(JOIN e2e_posix_only ":" e2e_posix_only)
list(JOIN e2e_not_under_wine ":" e2e_not_under_wine)
foreach(part IN ITEMS "sendolin;SendolinTest.*:*/SendolinStartFileTest.*:*/InterruptedSendTest.*"
                      "scripting;*ExitClassTest.*:ScriptingTest.*:*ServerTestTest.*"
                      "readers;*ReadersTest.*:HtmlMailTest.*")
  list(GET part 0 name)
  list(GET part 1 filter)
  add_test(NAME windows.e2e.${name} COMMAND e2e_tests --gtest_brief=1 --gtest_filter=${filter}-${e2e_posix_only}:${e2e_not_under_wine})
  set_tests_properties(windows.e2e.${name} PROPERTIES TIMEOUT 300
      ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8")
endforeach()

# The Windows editor window (win32/), driven through its window messages
# against the fake server. A window needs a display: the tests run on a
# virtual one, in a wine prefix of their own (win32/run-on-display).
add_executable(win32_tests win32/EditorWindowTest.cpp)
target_link_libraries(win32_tests PRIVATE sendolin_win32 sendolin_win32_resources sendolin_test_support
                                          GTest::gtest_main GTest::gmock)
target_precompile_headers(win32_tests REUSE_FROM sendolin_test_support)
set_target_properties(win32_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME windows.win32 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/run-on-display
                                    ${CMAKE_BINARY_DIR}/wineprefix-window $<TARGET_FILE:win32_tests> --gtest_brief=1)
# Alone: a second wine prefix booting and stopping beside the shared one
# upset the tests running in it.
set_tests_properties(windows.win32 PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# The Setup dialog of the Windows window, driven through its window messages
# on a virtual display in a wine prefix of its own (win32/run-on-display);
# setup-dialog-host opens the dialog for the screenshots
# (tests/win32/setup/screenshot).
add_library(win32_setup_test_manifest OBJECT win32/setup/TestProgram.rc)
add_executable(win32_setup_tests win32/setup/SetupDialogTest.cpp win32/setup/SetupDriver.cpp
    $<TARGET_OBJECTS:win32_setup_test_manifest>)
target_link_libraries(win32_setup_tests PRIVATE sendolin_win32_setup sendolin_test_support GTest::gtest_main)
add_executable(setup-dialog-host win32/setup/SetupDialogHost.cpp $<TARGET_OBJECTS:win32_setup_test_manifest>)
target_link_libraries(setup-dialog-host PRIVATE sendolin_win32_setup)
set_target_properties(win32_setup_tests setup-dialog-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME windows.win32.setup COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/run-on-display
                                           ${CMAKE_BINARY_DIR}/wineprefix-setup $<TARGET_FILE:win32_setup_tests> --gtest_brief=1)
set_tests_properties(windows.win32.setup PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
