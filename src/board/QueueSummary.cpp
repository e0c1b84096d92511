/*
 * Collects the orders that the board query returned but the board does not show, and turns them
 * into a text and a warning level. ofHidden() takes number, time and maximum out of the datasets
 * once; text() and level() then work from these copies with the time they are given, so they can
 * be asked again without a new read. without() and operator+= derive other summaries from the same
 * list.
 */
#include "board/QueueSummary.h"

#include "board/TimeTexts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DateTimeText.h"
#include "support/Elapsed.h"
#include "support/TextHelpers.h"

#include <QSet>

namespace Cli_Ovt05200 {

namespace {

/// The maximum as the lateness check compares it, or empty where the check does not apply: an
/// empty maximum, one not greater than "0", one that is no number.
QString maximumTime(const QString &stQtMaxPedKiv)
{
    // This is a text comparison: "0" and "-5" are both rejected, the latter because the minus sign
    // sorts before the digit.
    if (Support::EmptyString(stQtMaxPedKiv) || QString::compare(stQtMaxPedKiv, QLatin1String("0")) <= 0)
        return {};
    return tempoMaximo(stQtMaxPedKiv);
}

} // namespace

QueueSummary QueueSummary::ofHidden(const Platform::ClientDataSet &source, const Platform::ClientDataSet &board)
{
    QueueSummary summary;
    const int numero = source.findField(QStringLiteral("NRPEDIDOKIV"));
    const int data = source.findField(QStringLiteral("DTPEDIDOKIV"));
    const int maximo = source.findField(QStringLiteral("QTMAXPEDKIV"));
    // A missing column yields an empty summary, the same as no waiting orders.
    if (!source.active() || numero < 0 || data < 0 || maximo < 0)
        return summary;

    // Serves two purposes: it starts with the orders on the board and then takes in each order
    // counted, so an order of several lines is added once.
    QSet<QString> seen;
    const int noQuadro = board.findField(QStringLiteral("NRPEDIDOKIV"));
    for (int row = 0; noQuadro >= 0 && row < board.recordCount(); ++row)
        seen.insert(board.textAt(row, noQuadro));

    // The lines of one order share its time and maximum: its first line stands for it.
    for (int row = 0; row < source.recordCount(); ++row) {
        const QString nr = source.textAt(row, numero);
        if (seen.contains(nr))
            continue;
        seen.insert(nr);
        summary.m_orders.append(
            {nr, Platform::DateTimeText::parse(source.textAt(row, data)), maximumTime(source.textAt(row, maximo))});
    }
    return summary;
}

QueueSummary QueueSummary::without(const QSet<QString> &shown) const
{
    QueueSummary summary = *this;
    if (!shown.isEmpty())
        summary.m_orders.removeIf([&](const Order &order) { return shown.contains(order.number); });
    return summary;
}

// Joins the lists without looking for duplicates; an order held by both sides would count twice.
QueueSummary &QueueSummary::operator+=(const QueueSummary &other)
{
    m_orders += other.m_orders;
    return *this;
}

QString QueueSummary::text(const QDateTime &now) const
{
    if (m_orders.isEmpty())
        return {};
    QDateTime oldest;
    // Orders without a valid time still count in the number but cannot be the oldest. If none has
    // one, the wait is measured from now to now.
    for (const Order &order : m_orders)
        if (order.time.isValid() && (!oldest.isValid() || order.time < oldest))
            oldest = order.time;
    return QStringLiteral("+%1 na fila · mais antigo %2")
        .arg(m_orders.size())
        .arg(Support::Elapsed::between(oldest.isValid() ? oldest : now, now).label());
}

QueueSummary::Level QueueSummary::level(const QDateTime &now) const
{
    Level level = Level::InProgress;
    for (const Order &order : m_orders) {
        if (order.maximum.isEmpty() || !order.time.isValid())
            continue;
        const QString elapsed = Support::Elapsed::between(order.time, now).text();
        // Compared as text, which follows the time only while both have the same number of digits.
        // Reaching the maximum exactly is not late yet.
        if (QString::compare(order.maximum, elapsed) < 0)
            return Level::Late;
        // With maximum "003000" the limit is 3000 * 0.7 = 2100: elapsed "002200" gives Attention,
        // "003001" has already returned Late above. Attention does not end the loop, since a later
        // order may still be late.
        if (strToFloat(order.maximum) * 0.7L < strToFloat(elapsed))
            level = Level::Attention;
    }
    return level;
}

} // namespace Cli_Ovt05200
