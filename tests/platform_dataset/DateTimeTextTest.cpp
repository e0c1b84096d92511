/*
 * Compares DateTimeText::format() with the text QLocale builds from its own patterns, over
 * ordinary values and edge ones such as midnight, a leap day and years that do not have four
 * digits.
 */
#include "platform/dataset/DateTimeText.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// The standard form as the locale itself writes it: short date, long time without its zone.
QString byTheLocale(const QDateTime &value)
{
    const QLocale system = QLocale::system();
    // A system without a real locale reports C, and the expected text then follows Brazilian
    // Portuguese.
    const QLocale locale = system.language() == QLocale::C ? QLocale(QLocale::Portuguese, QLocale::Brazil) : system;
    QString time = locale.timeFormat(QLocale::LongFormat);
    // The long time pattern carries the zone as "t" letters; they go together with the blanks
    // around them.
    time.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    const QString date = locale.toString(value.date(), locale.dateFormat(QLocale::ShortFormat));
    return value.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + locale.toString(value.time(), time.trimmed());
}

} // namespace

TEST(DateTimeText, FormatIsTheLocalesShortDateAndLongTime)
{
    const QList<QDateTime> values = {
        QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)),
        QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)),
        QDateTime(QDate(2026, 12, 18), QTime(0, 0)),          // midnight: the date alone
        QDateTime(QDate(2026, 12, 18), QTime(0, 0, 0, 1)),    // a moment past it: with the time
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
        QDateTime(QDate(999, 7, 4), QTime(12, 0)),
        QDateTime(QDate(1, 1, 1), QTime(1, 2, 3)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(10000, 1, 1), QTime(8, 0)),
        QDateTime(QDate(-44, 3, 15), QTime(9, 30)),
    };
    // Compared as std::string so that a mismatch prints as readable text.
    for (const QDateTime &value : values)
        EXPECT_EQ(DateTimeText::format(value).toStdString(), byTheLocale(value).toStdString())
            << value.toString(Qt::ISODateWithMs).toStdString();
    // An unset date-time gives an empty text.
    EXPECT_EQ(DateTimeText::format(QDateTime()), QString());
}
