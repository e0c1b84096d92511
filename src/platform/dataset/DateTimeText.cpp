#include "DateTimeText.h"

#include <QLocale>
#include <QRegularExpression>

namespace Platform {

namespace {

// The machine's own locale; one with no language configured (the C locale) gets the suite's
// Brazilian forms, which is what the kitchen expects.
QLocale displayLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::Portuguese, QLocale::Brazil) : system;
}

// The long time form without its time-zone part: the board shows local wall-clock times.
QString longTimeFormat(const QLocale &locale)
{
    QString f = locale.timeFormat(QLocale::LongFormat);
    f.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return f.trimmed();
}

} // namespace

QString DateTimeText::format(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QLocale locale = displayLocale();
    const QString date = locale.toString(value.date(), locale.dateFormat(QLocale::ShortFormat));
    const QTime t = value.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0 && t.msec() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(t, longTimeFormat(locale));
}

QDateTime DateTimeText::parse(const QString &text)
{
    static const QRegularExpression local(QStringLiteral(
        R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3})\d*)?)?)?$)"));
    static const QRegularExpression packed(QStringLiteral(
        R"(^(\d{4})(\d{2})(\d{2})(?:T(\d{2}):(\d{2}):(\d{2})(\d{3})?)?$)"));

    const QString s = text.trimmed();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    auto num = [](const QRegularExpressionMatch &m, int i) { return m.captured(i).toInt(); };
    if (auto m = local.match(s); m.hasMatch()) {
        d = num(m, 1); mo = num(m, 2); y = num(m, 3);
        h = num(m, 4); mi = num(m, 5); se = num(m, 6);
    } else if (auto m = iso.match(s); m.hasMatch()) {
        y = num(m, 1); mo = num(m, 2); d = num(m, 3);
        h = num(m, 4); mi = num(m, 5); se = num(m, 6);
        const QString frac = m.captured(7);
        ms = frac.isEmpty() ? 0 : frac.leftJustified(3, QLatin1Char('0')).toInt();
    } else if (auto m = packed.match(s); m.hasMatch()) {
        y = num(m, 1); mo = num(m, 2); d = num(m, 3);
        h = num(m, 4); mi = num(m, 5); se = num(m, 6); ms = num(m, 7);
    } else {
        return QDateTime();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace Platform
