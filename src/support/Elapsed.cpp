#include "Elapsed.h"

#include "TextHelpers.h"

#include <QRegularExpression>
#include <algorithm>

namespace Support {

namespace {

/// The longest wait the board's texts and labels hold: 999 h 59 min.
constexpr qint64 kLongestMinutes = 999 * 60 + 59;

QString twoOrMore(qint64 n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

} // namespace

Elapsed Elapsed::between(const QDateTime &earlier, const QDateTime &later)
{
    const qint64 seconds = earlier.isValid() && later.isValid() ? earlier.secsTo(later) : 0;
    return fromMinutes(std::min(seconds > 0 ? seconds / 60 : 0, kLongestMinutes));
}

std::optional<Elapsed> Elapsed::fromText(const QString &text)
{
    // more hour digits than a span holds is no time a board could have stored
    if (text.size() < 6 || text.size() > 15 || !allDigits(text))
        return std::nullopt;
    const qint64 hours = text.left(text.size() - 4).toLongLong();
    const int minutes = text.mid(text.size() - 4, 2).toInt();
    const int seconds = text.right(2).toInt();
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    return fromSeconds(hours * 3600 + minutes * 60 + seconds);
}

std::optional<Elapsed> Elapsed::fromLabel(const QString &caption)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{2,11})h:([0-5]\\d)min$"));
    const QRegularExpressionMatch match = form.match(caption);
    if (!match.hasMatch())
        return std::nullopt;
    return fromMinutes(match.captured(1).toLongLong() * 60 + match.captured(2).toInt());
}

QString Elapsed::text() const
{
    return twoOrMore(hours()) + twoOrMore(minutes() % 60) + twoOrMore(m_seconds % 60);
}

QString Elapsed::label() const
{
    const qint64 shown = std::min(minutes(), kLongestMinutes);
    return twoOrMore(shown / 60) + QStringLiteral("h:") + twoOrMore(shown % 60) + QStringLiteral("min");
}

QString Elapsed::labelOfText(const QString &elapsedText)
{
    if (EmptyString(elapsedText))
        return QStringLiteral("00:00:00");
    if (elapsedText.size() <= 6)
        return chars(elapsedText, 1, 2) + QStringLiteral("h:") + chars(elapsedText, 3, 4) + QStringLiteral("min");
    // past 99 hours the hours take more than two characters; minutes and seconds stay last
    if (elapsedText.size() > 7)
        return QStringLiteral("999h:59min");
    return elapsedText.left(3) + QStringLiteral("h:") + elapsedText.mid(3, 2) + QStringLiteral("min");
}

QString Elapsed::textOfLabel(const QString &caption)
{
    // the label's digits as they stand, as the board has always stored them
    static const QRegularExpression form(QStringLiteral("^(\\d{2,})h:(\\d{2})min$"));
    const QRegularExpressionMatch match = form.match(caption);
    if (match.hasMatch())
        return match.captured(1) + match.captured(2) + QStringLiteral("00");
    return chars(caption, 1, 2) + chars(caption, 5, 6) + QStringLiteral("00");
}

} // namespace Support
