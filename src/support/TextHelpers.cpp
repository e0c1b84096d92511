/*
 * Pads, cuts and measures short texts; AjustaZero and SubtDataHoraKiv just pass on to Ajusta and
 * SubtDataHora, so each pair changes together.
 */
#include "TextHelpers.h"

#include "Elapsed.h"

namespace Support {

bool EmptyString(const QString &text)
{
    return text.isEmpty();
}

QString Ajusta(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return text.rightJustified(width, QLatin1Char('0'));
}

QString AjustaZero(const QString &text, int width)
{
    return Ajusta(text, width);
}

QString SubtDataHora(const QDateTime &earlier, const QDateTime &later)
{
    // whole minutes, held at the longest wait a text holds: the board's one elapsed time
    const Elapsed span = Elapsed::between(earlier, later);
    // Only the minutes wrap at 60: a span of 6005 minutes gives "100:05".
    return QString::number(span.hours()) + QLatin1Char(':')
         + QString::number(span.minutes() % 60).rightJustified(2, QLatin1Char('0'));
}

QString SubtDataHoraKiv(const QDateTime &earlier, const QDateTime &later)
{
    return SubtDataHora(earlier, later);
}

QString chars(const QString &text, int from, int to)
{
    if (from < 1)
        from = 1;
    if (to < from || from > text.size())
        return QString();
    // Positions 2 to 4 become mid(1, 3); a to past the end gives what is left.
    return text.mid(from - 1, to - from + 1);
}

} // namespace Support
