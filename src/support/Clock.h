#pragma once

#include <QDateTime>

namespace Support {

/// The module's one source of "now". Tests set it; production reads the system clock.
class Clock
{
public:
    static QDateTime now();
    /// Fixes now to a value (or, with an invalid value, back to the system clock).
    static void setNow(const QDateTime &fixed);
    /// Moves a fixed clock forward (no effect on the system clock).
    static void advance(qint64 seconds);
    /// With TZ unset, sets it to the system zone file (":/etc/localtime"): the C library then
    /// reads the zone once instead of checking the file again at every local-time conversion.
    /// Every local time stays what it was; a TZ already set (empty included) is left alone. Call
    /// it at start-up, before other threads read the environment.
    static void fixSystemZone();
};

} // namespace Support
