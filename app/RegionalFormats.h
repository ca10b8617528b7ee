// Dates and times in the user's regional formats, as the log line and the
// status texts show them.
#pragma once

#include <QDateTime>
#include <QString>

namespace sendolin {

// The short date with a four-digit year, e.g. 24.12.2012 under German settings.
QString ShortDate(const QDate& date);

// The long time without a time-zone name, e.g. 14:05:09.
QString LongTime(const QTime& time);

// Short date, a blank, long time.
QString ShortDateLongTime(const QDateTime& dateTime);

} // namespace sendolin
