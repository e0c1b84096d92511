#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace Support {

/// How long an order has waited, in whole seconds, and the texts the board stores and shows it
/// in: the elapsed-time text "HHMMSS" of QTTEMPOPEDKIV (hours take a third digit past 99) and
/// the slot clock's label "01h:15min". Never negative.
class Elapsed
{
public:
    /// No time at all.
    constexpr Elapsed() = default;
    /// That many seconds; a negative span is none.
    explicit constexpr Elapsed(std::chrono::seconds duration) : m_seconds(duration.count() > 0 ? duration.count() : 0) {}
    static constexpr Elapsed fromSeconds(qint64 seconds) { return Elapsed(std::chrono::seconds(seconds)); }
    static constexpr Elapsed fromMinutes(qint64 minutes) { return Elapsed(std::chrono::minutes(minutes)); }

    /// The board's wait from earlier to later: whole minutes (1:59:59 is 1:59, never rounded up),
    /// none when later is before earlier or either is invalid, held at 999 h 59 min (what a date
    /// of the year 1 would give).
    static Elapsed between(const QDateTime &earlier, const QDateTime &later);

    /// An elapsed-time text: its last four characters the minutes and seconds, all before them
    /// the hours (at least two), every one a digit, minutes and seconds below 60 ("011500",
    /// "1230500"). Nothing for anything else: empty, blanks, signs, "0115", "006000".
    static std::optional<Elapsed> fromText(const QString &text);
    /// A slot label of the board's own form: two or more hour digits, "h:", two minute digits
    /// below 60, "min" ("01h:15min", "123h:05min"). Nothing for anything else, "00:00:00" too.
    static std::optional<Elapsed> fromLabel(const QString &caption);

    qint64 seconds() const { return m_seconds; }
    /// Whole minutes, the seconds dropped.
    qint64 minutes() const { return m_seconds / 60; }
    qint64 hours() const { return m_seconds / 3600; }

    /// The elapsed-time text: hours in two digits or more, minutes and seconds in two
    /// (5 min is "000500", 100 h 5 min is "1000500").
    QString text() const;
    /// The slot clock's label: hours in two digits or more, "h:", minutes, "min" ("00h:05min");
    /// past 999 h 59 min held there, the longest a label shows.
    QString label() const;

    /// The slot label of a stored elapsed-time text as the slots show it: "00:00:00" for none;
    /// "011500" gives "01h:15min" and "1230500" "123h:05min" (a text of six characters or fewer
    /// by character position, whatever it holds); a longer one, stored by an older board, is
    /// held at "999h:59min".
    static QString labelOfText(const QString &elapsedText);
    /// The elapsed-time text a slot label stands for, as the board stores it: hours, minutes and
    /// "00". A label of the board's own form keeps hours of three digits whole; any other caption
    /// ("00:00:00") is taken by character position: 1 and 2, then 5 and 6.
    static QString textOfLabel(const QString &caption);

    friend constexpr bool operator==(Elapsed a, Elapsed b) { return a.m_seconds == b.m_seconds; }
    friend constexpr bool operator!=(Elapsed a, Elapsed b) { return a.m_seconds != b.m_seconds; }
    friend constexpr bool operator<(Elapsed a, Elapsed b) { return a.m_seconds < b.m_seconds; }

private:
    qint64 m_seconds = 0;
};

} // namespace Support
