#include "mail/MailErrors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sendolin;

TEST(IdException, EveryClassCarriesItsGermanMessage)
{
    const struct {
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {[] { throw ConnectionClosedError(); }, "Die Verbindung wurde erfolgreich geschlossen."},
        {[] { throw AlreadyConnectedError(); }, "Verbindung besteht bereits."},
        {[] { throw InvalidServiceNameError("smtpx"); }, "smtpx ist kein g\xFCltiger Service."},
        {[] { throw InvalidSocketError(); }, "Socket kann nicht zugewiesen werden."},
        {[] { throw TimeZoneError(); }, "Einlesen der Zeitzonen-Informationen ist fehlgeschlagen."},
        {[] { throw CoderNotFoundError(); }, "Eintrag in der Codiertabelle nicht gefunden."},
        {[] { throw PartCreationError(); },
         "TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. "},
        {[] { throw TextPartCountError(); }, "Ung\xFCltige Anzahl f\xFCr Text. TIdText mu\xDF gr\xF6\xDF" "er als 1 sein"},
        {[] { throw SocketApiInitError(); }, "Fehler bei der Winsock-Initialisierung."},
        {[] { throw SocketSetSizeError(); }, "Mengengr\xF6\xDF" "e \xFC" "berschritten."},
        {[] { throw SocketLibraryError("wsock32.dll"); }, "wsock32.dll konnte nicht geladen werden."},
        {[] { throw BindError(); },
         "Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."},
        {[] { throw NotEnoughDataError(); }, "Nicht gen\xFCgend Daten im Puffer."},
        {[] { throw NoDataToReadError(); }, "Keine Daten f\xFCr den Lesezugriff."},
        {[] { throw InterceptMissingError(); },
         "InterceptEnabled darf nicht auf true gesetzt sein, wenn Intercept nil ist."},
        {[] { throw ObjectTypeError(); }, "Objekttyp nicht unterst\xFCtzt."},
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

TEST(IdException, TheTreeOfClasses)
{
    EXPECT_THROW(throw ConnectionClosedError(), SilentError);
    EXPECT_THROW(throw TextPartCountError(), MessageError);
    EXPECT_THROW(throw PartCreationError(), MessageError);
    EXPECT_THROW(throw SocketSetSizeError(), SocketApiError);
    EXPECT_THROW(throw BindError(), SocketError);
    EXPECT_THROW(throw NoDataToReadError(), ConnectionError);
    EXPECT_THROW(throw NetworkError(10061, "x"), sendolin::Error);
    EXPECT_THROW(throw SmtpReplyError(550, "x"), std::exception);
}

TEST(IdException, ReplyAndSocketErrorsCarryTheirNumbers)
{
    const SmtpReplyError reply(500, "500 bad command");
    EXPECT_EQ(reply.ReplyCode(), 500);
    EXPECT_STREQ(reply.what(), "500 bad command");
    const NetworkError socket(10061, "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
    EXPECT_EQ(socket.SocketErrorCode(), 10061);
    EXPECT_EQ(socket.Message(), "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
}
