/*
 * Turns date-times into display text and reads text back into date-times. Formatting follows the
 * system locale, whose patterns are cached per thread, with a hand-written path for the common
 * Brazilian form and QLocale for the rest. Parsing ignores the locale: it tries three fixed
 * layouts in turn and yields an invalid QDateTime when none fits or the numbers form no real date
 * or time.
 */
#include "DateTimeText.h"

#include <QLocale>
#include <QRegularExpression>

namespace Platform {

namespace {

// The machine's own locale; one with no language configured (the C locale) gets the suite's
// Brazilian forms, which is what the kitchen expects.
QLocale displayLocale(const QLocale &system)
{
    return system.language() == QLocale::C ? QLocale(QLocale::Portuguese, QLocale::Brazil) : system;
}

// The long time form without its time-zone part: the board shows local wall-clock times.
QString longTimeFormat(const QLocale &locale)
{
    QString f = locale.timeFormat(QLocale::LongFormat);
    // Spaces around the zone letters go too: "HH:mm:ss t" becomes "HH:mm:ss".
    f.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return f.trimmed();
}

// The forms of the system locale, worked out once: a board formats thousands of values a minute.
struct DisplayForms
{
    QLocale system;
    QLocale locale;
    QString date;
    QString time;
    bool brazilian = false; // "dd/MM/yyyy" and "HH:mm:ss" in ASCII digits, written directly
};

const DisplayForms &displayForms()
{
    static thread_local DisplayForms forms;
    static thread_local bool made = false;
    const QLocale system = QLocale::system();
    // The system locale is compared on each call, so a change while running refreshes the forms.
    // The flag forces the first fill even if the default-constructed locale equals the system's.
    if (!made || system != forms.system) {
        forms.system = system;
        forms.locale = displayLocale(system);
        forms.date = forms.locale.dateFormat(QLocale::ShortFormat);
        forms.time = longTimeFormat(forms.locale);
        forms.brazilian = forms.date == QLatin1String("dd/MM/yyyy") && forms.time == QLatin1String("HH:mm:ss")
                          && forms.locale.zeroDigit() == QLatin1String("0");
        made = true;
    }
    return forms;
}

// Fills from the right with leading zeros: 7 in width 2 gives "07". The width must not exceed the
// buffer's 4, and value must not be negative.
void appendDigits(QString &out, int value, int width)
{
    char16_t buffer[4];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        buffer[i] = char16_t(u'0' + value % 10);
    out.append(reinterpret_cast<const QChar *>(buffer), width);
}

} // namespace

QString DateTimeText::format(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const DisplayForms &forms = displayForms();
    const QDate d = value.date();
    const QTime t = value.time();
    // Exact midnight counts as a date without a time, so 5 March 2024 00:00 shows as "05/03/2024".
    // Half a second later is not midnight and shows "00:00:00".
    const bool midnight = t.hour() == 0 && t.minute() == 0 && t.second() == 0 && t.msec() == 0;
    // The year is written in exactly four digits, so years outside 1 to 9999 are left to QLocale.
    if (forms.brazilian && d.year() >= 1 && d.year() <= 9999) {
        QString text;
        text.reserve(19);
        appendDigits(text, d.day(), 2);
        text += QLatin1Char('/');
        appendDigits(text, d.month(), 2);
        text += QLatin1Char('/');
        appendDigits(text, d.year(), 4);
        if (midnight)
            return text;
        text += QLatin1Char(' ');
        appendDigits(text, t.hour(), 2);
        text += QLatin1Char(':');
        appendDigits(text, t.minute(), 2);
        text += QLatin1Char(':');
        appendDigits(text, t.second(), 2);
        return text;
    }
    const QString date = forms.locale.toString(d, forms.date);
    if (midnight)
        return date;
    return date + QLatin1Char(' ') + forms.locale.toString(t, forms.time);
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
    // A group that took no part in the match is captured as an empty string and becomes 0, so a
    // date alone parses as midnight.
    auto num = [](const QRegularExpressionMatch &m, int i) { return m.captured(i).toInt(); };
    if (auto m = local.match(s); m.hasMatch()) {
        d = num(m, 1); mo = num(m, 2); y = num(m, 3);
        h = num(m, 4); mi = num(m, 5); se = num(m, 6);
    } else if (auto m = iso.match(s); m.hasMatch()) {
        y = num(m, 1); mo = num(m, 2); d = num(m, 3);
        h = num(m, 4); mi = num(m, 5); se = num(m, 6);
        const QString frac = m.captured(7);
        // Padding on the right makes the digits a fraction: "5" becomes "500", thus 500 ms, not 5.
        // The pattern drops digits after the third.
        ms = frac.isEmpty() ? 0 : frac.leftJustified(3, QLatin1Char('0')).toInt();
    } else if (auto m = packed.match(s); m.hasMatch()) {
        y = num(m, 1); mo = num(m, 2); d = num(m, 3);
        h = num(m, 4); mi = num(m, 5); se = num(m, 6); ms = num(m, 7);
    } else {
        return QDateTime();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    // The patterns check only digit counts, so 31/02/2024 matches and is turned away here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace Platform
