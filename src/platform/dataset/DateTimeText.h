#pragma once

#include <QDateTime>
#include <QString>

namespace Platform {

/// The standard text forms of dates and times: the system locale's short date and long time
/// (Brazilian forms, "18/12/2026 10:20:00", where no locale is configured).
class DateTimeText
{
public:
    /// Short date, a blank, long time; the time is left out at exactly midnight.
    /// An invalid value gives "".
    static QString format(const QDateTime &value);

    /// Reads the standard form (with or without the time), the database text form
    /// "YYYY-MM-DD HH:MM:SS" (also with "T", milliseconds or date only) and the table-file form
    /// "YYYYMMDDTHH:MM:SSmmm". Gives an invalid QDateTime when the text is none of them.
    static QDateTime parse(const QString &text);
};

} // namespace Platform
