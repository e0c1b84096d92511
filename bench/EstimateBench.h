#pragma once

#include <QString>

/// How far the pickup screen's wait estimate lands from the time orders really took, on the
/// finished orders of a database (the demo week): the estimate of each staged order at the moment
/// it was placed (its slowest product's median, from the data service, over every finished order
/// of the last 28 days, the order itself included) against its stored preparation time.
/// Staged orders and not customer orders: the history of the bulk finish keeps no keys.
namespace EstimateBench {

struct Result
{
    int orders = 0;          ///< finished orders with a readable time
    int estimated = 0;       ///< of those, with an estimate (every product in 20 orders or more)
    double medianError = 0;  ///< minutes
    double p90Error = 0;
    double medianActual = 0; ///< minutes the estimated orders took, for scale
};

/// Connects through the module's connection string (KIV_CONEXAO), as the pickup server does.
Result run(const QString &filial);

} // namespace EstimateBench
