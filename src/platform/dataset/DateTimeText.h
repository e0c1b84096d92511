#pragma once

#include <QDateTime>
#include <QString>

namespace Platform {

/// The system's standard text forms of dates and times (Brazilian: "18/12/2026 10:20:00").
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
