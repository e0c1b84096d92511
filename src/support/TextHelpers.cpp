#include "TextHelpers.h"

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
    // Whole minutes only: a span of 1:59:59 is shown as "1:59", never rounded up. A span past
    // 999:59 comes from a broken date (an order of the year 1): it is held at what every
    // elapsed-time text, its column and the slot's label hold.
    constexpr qint64 longest = 999 * 60 + 59;
    const qint64 seconds = (earlier.isValid() && later.isValid()) ? earlier.secsTo(later) : 0;
    const qint64 minutes = qMin(seconds > 0 ? seconds / 60 : 0, longest);
    return QString::number(minutes / 60) + QLatin1Char(':')
         + QString::number(minutes % 60).rightJustified(2, QLatin1Char('0'));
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
    return text.mid(from - 1, to - from + 1);
}

} // namespace Support
