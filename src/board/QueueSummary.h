#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <QSet>

namespace Platform {
class ClientDataSet;
}

namespace Cli_Ovt05200 {

/// The open orders of the board query that the eight slots leave out: how many there are, how
/// long the oldest has waited and whether any of them is late or past 70 % of its store's
/// maximum, by the tests of the assembly's lateness check. It keeps each order's time, so that
/// the wait goes on counting with the clock as the slot clocks do.
class QueueSummary
{
public:
    enum class Level { InProgress, Attention, Late };

    QueueSummary() = default;
    /// The orders of source (rows of the board query) whose NRPEDIDOKIV is on no row of board.
    /// A source that was never loaded has none. Reads both without moving their cursors.
    static QueueSummary ofHidden(const Platform::ClientDataSet &source, const Platform::ClientDataSet &board);
    /// This summary without the orders in shown.
    QueueSummary without(const QSet<QString> &shown) const;
    /// Both summaries' orders.
    QueueSummary &operator+=(const QueueSummary &other);

    int count() const { return int(m_orders.size()); }
    /// "+28 na fila · mais antigo 00h:37min" at now, the wait in the slot clock's form; empty
    /// when no order is left out.
    QString text(const QDateTime &now) const;
    /// Late when any order left out is past its maximum at now, else Attention when any is past
    /// 70 % of it; an order whose maximum is no number counts as neither.
    Level level(const QDateTime &now) const;

private:
    struct Order
    {
        QString number;  ///< NRPEDIDOKIV
        QDateTime time;  ///< DTPEDIDOKIV
        QString maximum; ///< QTMAXPEDKIV as a six-digit time text; empty: no lateness test
    };
    QList<Order> m_orders;
};

} // namespace Cli_Ovt05200
