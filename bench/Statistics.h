#pragma once

#include <QList>
#include <algorithm>
#include <cmath>

namespace Bench {

inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// Nearest rank: the smallest value that at least 95 % of the values do not exceed.
inline double p95(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype rank = qsizetype(std::ceil(0.95 * double(values.size())));
    return values[qBound<qsizetype>(0, rank - 1, values.size() - 1)];
}

} // namespace Bench
