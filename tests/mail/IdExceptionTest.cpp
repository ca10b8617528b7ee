#include "mail/IdException.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sendolin;

TEST(IdException, EveryClassCarriesItsGermanMessage)
{
    const struct {
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {[] { throw EIdConnClosedGracefully(); }, "Die Verbindung wurde erfolgreich geschlossen."},
        {[] { throw EIdAlreadyConnected(); }, "Verbindung besteht bereits."},
        {[] { throw EIdInvalidServiceName("smtpx"); }, "smtpx ist kein g\xFCltiger Service."},
        {[] { throw EIdInvalidSocket(); }, "Socket kann nicht zugewiesen werden."},
        {[] { throw EIdFailedToRetreiveTimeZoneInfo(); }, "Einlesen der Zeitzonen-Informationen ist fehlgeschlagen."},
        {[] { throw EIdTableNotFound(); }, "Eintrag in der Codiertabelle nicht gefunden."},
        {[] { throw EIdCanNotCreateMessagePart(); },
         "TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. "},
        {[] { throw EIdTextInvalidCount(); }, "Ung\xFCltige Anzahl f\xFCr Text. TIdText mu\xDF gr\xF6\xDF" "er als 1 sein"},
        {[] { throw EIdStackInitializationFailed(); }, "Fehler bei der Winsock-Initialisierung."},
        {[] { throw EIdStackSetSizeExceeded(); }, "Mengengr\xF6\xDF" "e \xFC" "berschritten."},
        {[] { throw EIdStackCanNotLoadWinsock("wsock32.dll"); }, "wsock32.dll konnte nicht geladen werden."},
        {[] { throw EIdCouldNotBindSocket(); },
         "Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt."},
        {[] { throw EIdNotEnoughDataInBuffer(); }, "Nicht gen\xFCgend Daten im Puffer."},
        {[] { throw EIdNoDataToRead(); }, "Keine Daten f\xFCr den Lesezugriff."},
        {[] { throw EIdInterceptPropIsNil(); },
         "InterceptEnabled darf nicht auf true gesetzt sein, wenn Intercept nil ist."},
        {[] { throw EIdObjectTypeNotSupported(); }, "Objekttyp nicht unterst\xFCtzt."},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised for " << c.message;
        } catch (const EIdException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(IdException, TheTreeOfClasses)
{
    EXPECT_THROW(throw EIdConnClosedGracefully(), EIdSilentException);
    EXPECT_THROW(throw EIdTextInvalidCount(), EIdMessageException);
    EXPECT_THROW(throw EIdCanNotCreateMessagePart(), EIdMessageException);
    EXPECT_THROW(throw EIdStackSetSizeExceeded(), EIdStackError);
    EXPECT_THROW(throw EIdCouldNotBindSocket(), EIdSocketHandleError);
    EXPECT_THROW(throw EIdNoDataToRead(), EIdTCPConnectionError);
    EXPECT_THROW(throw EIdSocketError(10061, "x"), sendolin::platform::Exception);
    EXPECT_THROW(throw EIdProtocolReplyError(550, "x"), std::exception);
}

TEST(IdException, ReplyAndSocketErrorsCarryTheirNumbers)
{
    const EIdProtocolReplyError reply(500, "500 bad command");
    EXPECT_EQ(reply.ReplyCode(), 500);
    EXPECT_STREQ(reply.what(), "500 bad command");
    const EIdSocketError socket(10061, "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
    EXPECT_EQ(socket.SocketErrorCode(), 10061);
    EXPECT_EQ(socket.Message(), "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
}
