// The text of the error box.
#include "compose/UserDialogs.h"

#include <gtest/gtest.h>

namespace sendolin::test {

TEST(UserDialogsTest, AFullStopFollowsAMessageWhoseLastCharacterSortsAfterIt)
{
    const struct {
        const char* name;
        const char* message;
        const char* shown;
    } cases[] = {
        {"letter", "Datei nicht gefunden", "Datei nicht gefunden."},
        {"digit", "550 5.1.1", "550 5.1.1."},
        {"full stop", "Verbindung abgelehnt.", "Verbindung abgelehnt."},
        {"line end", "Socket-Fehler # 1\r\n", "Socket-Fehler # 1\r\n"},
        {"exclamation", "Achtung!", "Achtung!"},
        {"umlaut", "Ungültig: ä", "Ungültig: ä."},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    }
}

} // namespace sendolin::test
