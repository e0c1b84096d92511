#include "Clock.h"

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

} // namespace Support
