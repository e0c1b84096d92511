/*
 * Measures how far the estimated preparation time of finished orders lies from the time they took,
 * for one branch. It loads the product times, gathers each finished order with its distinct
 * products from the current and the history tables, asks for an estimate for each and summarizes
 * the absolute differences in minutes.
 */
#include "EstimateBench.h"

#include "data_service/PedidosCliente.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "support/Clock.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace EstimateBench {

namespace {

// Interpolates between the two nearest sorted values: for 10, 20, 40, 80 and p 0.9 the position is
// 2.7, giving 40 + 0.7 * 40 = 68. The list is a copy, so sorting leaves the caller's order alone.
double quantile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const double position = (values.size() - 1) * p;
    const qsizetype low = qsizetype(std::floor(position));
    const qsizetype high = std::min(low + 1, values.size() - 1);
    return values[low] + (position - low) * (values[high] - values[low]);
}

// Takes the last four characters as minutes and seconds and all before them as hours: "013045"
// gives 90, its seconds dropped. Returns -1 for text it cannot read.
double minutesOf(const QString &t)
{
    if (t.size() < 6)
        return -1;
    bool okH = false, okM = false;
    const int h = t.left(t.size() - 4).toInt(&okH), m = t.mid(t.size() - 4, 2).toInt(&okM);
    return okH && okM && m < 60 ? h * 60.0 + m : -1;
}

} // namespace

Result run(const QString &filial)
{
    using namespace Srv_Ovt05200;
    TrdmControlePedido &rdm = ensureDataModule();
    rdm.adcControlePedido.open();
    TemposProdutos tempos;
    const ServiceResult r = getTemposProdutos(filial, 28, tempos);
    if (r.isFailure())
        throw Platform::Failure(r.failureText());

    // every finished order with its products, on the boards and in the history
    Platform::Query q(rdm.adcControlePedido);
    // The 'H' keeps a history order apart from a current one with the same number. NULL is tested
    // separately because NULL <> 'C' is not true in SQL.
    q.setSql(QStringLiteral(
        "SELECT P.NRPEDIDOKIV AS NRPEDIDOKIV, P.QTTEMPOPEDKIV AS QTTEMPOPEDKIV, I.CDPRODUTO AS CDPRODUTO "
        "FROM PEDIDOKIV P JOIN ITPEDIDOKIV I ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV "
        "WHERE P.CDFILIAL = :F AND P.IDSTATUSPEDKIV = '4' AND (I.IDSITITPEDKIV IS NULL OR I.IDSITITPEDKIV <> 'C') "
        "UNION ALL "
        "SELECT 'H' || H.NRPEDIDOKIV, H.QTTEMPOPEDKIV, I.CDPRODUTO "
        "FROM PEDIDOKIVHIST H JOIN ITPEDIDOKIVHIST I ON I.CDFILIAL = H.CDFILIAL AND I.NRPEDIDOKIV = H.NRPEDIDOKIV "
        "WHERE H.CDFILIAL = :F AND H.IDSTATUSPEDKIV = '4' AND (I.IDSITITPEDKIV IS NULL OR I.IDSITITPEDKIV <> 'C')"));
    q.setParam(QStringLiteral("F"), filial);
    QHash<QString, std::pair<double, QStringList>> orders;
    for (q.open(); !q.eof(); q.next()) {
        auto &o = orders[q.value(QStringLiteral("NRPEDIDOKIV")).toString()];
        o.first = minutesOf(q.value(QStringLiteral("QTTEMPOPEDKIV")).toString());
        const QString product = q.value(QStringLiteral("CDPRODUTO")).toString();
        if (!o.second.contains(product))
            o.second << product;
    }
    q.close();

    Result result;
    QList<double> errors, actuals;
    for (const auto &[actual, products] : std::as_const(orders)) {
        if (actual < 0)
            continue;
        ++result.orders;
        // An order without an estimate counts in orders but not in estimated, and stays out of the
        // medians.
        const std::optional<double> estimate = tempos.previsto(products);
        if (!estimate)
            continue;
        ++result.estimated;
        // the page shows whole minutes, at least 1
        errors << std::abs(std::max(1.0, std::ceil(*estimate)) - actual);
        actuals << actual;
    }
    result.medianError = quantile(errors, 0.5);
    result.p90Error = quantile(errors, 0.9);
    result.medianActual = quantile(actuals, 0.5);
    return result;
}

} // namespace EstimateBench
