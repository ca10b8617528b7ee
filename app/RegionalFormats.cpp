#include "app/RegionalFormats.h"

#include <QLocale>
#include <QRegularExpression>

namespace sendolin {

QString ShortDate(const QDate& date)
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return QLocale::system().toString(date, format);
}

QString LongTime(const QTime& time)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    static const QRegularExpression zoneName(QStringLiteral("\\s*t+\\s*"));
    format.replace(zoneName, QString());
    return QLocale::system().toString(time, format.trimmed());
}

QString ShortDateLongTime(const QDateTime& dateTime)
{
    return ShortDate(dateTime.date()) + QLatin1Char(' ') + LongTime(dateTime.time());
}

} // namespace sendolin
