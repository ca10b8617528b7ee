#include "platform/LoadableModule.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace sendolin::platform {
namespace {

std::string FailureOf(void (*action)())
{
    try {
        action();
    } catch (const Error& error) {
        return error.Message();
    }
    return "no error";
}

TEST(LoadableModuleTest, AModuleThatIsNowhereIsNamedInAGermanError)
{
    const std::string message = FailureOf([] { LoadableModule::Get("libsendolin-fehlt.so"); });
    const std::string start = "Die Programmbibliothek libsendolin-fehlt.so kann nicht geladen werden: ";
    EXPECT_EQ(message.substr(0, start.size()), start) << message;
    EXPECT_NE(message.find("libsendolin-fehlt.so: cannot open shared object file"), std::string::npos)
        << "the loader's reason follows: " << message;
}

// The build's HTTPS module (it needs nothing of the program), found through
// the run path of the test program.
TEST(LoadableModuleTest, AModuleIsLoadedOnceAndItsEntryPointsAreFound)
{
    LoadableModule& module = LoadableModule::Get("libsendolin-https.so");
    EXPECT_EQ(&LoadableModule::Get("libsendolin-https.so"), &module);
    EXPECT_NE(module.Symbol("SendolinHttpsFunctions"), nullptr);
    EXPECT_EQ(FailureOf([] { LoadableModule::Get("libsendolin-https.so").Symbol("Fehlt"); }),
              "Die Programmbibliothek libsendolin-https.so hat keinen Einstiegspunkt Fehlt.");
}

} // namespace
} // namespace sendolin::platform
