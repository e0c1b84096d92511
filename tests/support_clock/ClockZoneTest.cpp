/*
 * Checks that Support::Clock::fixSystemZone gives TZ a name when it is unset, keeps a value
 * already there, and in neither case shifts local time. Each test sets TZ with setZone, takes the
 * local texts, makes the call and compares them again.
 */
#include "support/Clock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <ctime>

namespace {

// Local texts of instants around the year, summer-time changes of the southern and northern
// zones included, as the board shows them.
QStringList localTexts()
{
    QStringList texts;
    // The zone abbreviation and the UTC offset are part of the text, so a changed zone shows even
    // where the clock digits agree.
    for (const qint64 seconds : {0LL, 1540692000LL, 1550372400LL, 1711846800LL, 1729990800LL, 1734600000LL, 1798761599LL})
        texts << QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"))
                     + QStringLiteral(" %1").arg(QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc());
    return texts;
}

// Null removes TZ, while an empty string sets it to empty; the two are different states.
void setZone(const char *tz)
{
    if (tz)
        qputenv("TZ", tz);
    else
        qunsetenv("TZ");
    // Makes the C library read TZ again.
    tzset();
}

TEST(SystemZone, IsNamedOnceWhenUnsetAndChangesNoLocalTime)
{
    setZone(nullptr);
    const QStringList before = localTexts();
    Support::Clock::fixSystemZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(localTexts(), before);
    // a second call changes nothing
    Support::Clock::fixSystemZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
}

TEST(SystemZone, LeavesAZoneAlreadyChosenAlone)
{
    for (const char *tz : {"America/Sao_Paulo", "Europe/Lisbon", ""}) {
        SCOPED_TRACE(tz);
        setZone(tz);
        const QStringList before = localTexts();
        Support::Clock::fixSystemZone();
        EXPECT_EQ(qgetenv("TZ"), QByteArray(tz));
        EXPECT_EQ(localTexts(), before);
    }
    // TZ belongs to the whole process, so it is cleared for later tests.
    setZone(nullptr);
}

} // namespace
