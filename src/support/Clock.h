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
};

} // namespace Support
