#include "mail/MailErrors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sendolin;

TEST(MailErrorsTest, EveryClassCarriesItsGermanMessage)
{
    const struct {
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {[] { throw TimeZoneError(); }, "Einlesen der Zeitzonen-Informationen ist fehlgeschlagen."},
        {[] { throw PartCreationError(); },
         "TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. "},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised for " << c.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
