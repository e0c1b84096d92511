#include "Clock.h"

#include <ctime>
#include <optional>

namespace Support {

namespace {
std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
} // namespace

QDateTime Clock::now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime &fixed)
{
    if (fixed.isValid())
        fixedNow() = fixed;
    else
        fixedNow().reset();
}

void Clock::advance(qint64 seconds)
{
    if (fixedNow())
        fixedNow() = fixedNow()->addSecs(seconds);
}

void Clock::fixSystemZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // the zone glibc reads when TZ is unset, named so that it is read once; Qt knows the name too
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

} // namespace Support
