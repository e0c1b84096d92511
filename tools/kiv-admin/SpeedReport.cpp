/*
 * Reads a branch's kitchen orders from the staged tables and, where they exist, the history
 * tables, and turns them into counts, preparation times and waits by hour, day, hour of day and
 * product. Reading and figuring are separate: read collects a Source inside one transaction, and
 * build works on that Source and a given moment without touching the database. The SQL comes from
 * a resource file chosen by database kind, and nearly all of it runs through eachRow, which binds
 * the same period parameters each time. Pruning old history is a separate path with its own
 * parameters and a writing transaction.
 */
#include "SpeedReport.h"

#include "data_service/StatementCatalog.h"
#include "platform/Failure.h"
#include "platform/db/InTransaction.h"
#include "platform/db/Query.h"
#include "support/Elapsed.h"
#include "support/StatusPedido.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

using Platform::DbKind;

// the statements are resources of a static library: register them explicitly
static void initReportResources()
{
    // The macro must not be expanded inside a namespace, which is why this function stands outside
    // the unnamed one below.
    Q_INIT_RESOURCE(report_statements);
}

namespace {

/// The report's statement of that name in the form of the database the connection reaches.
QString statement(const QString &name, DbKind kind)
{
    // The parsed statements are kept per database kind for the life of the process, so the
    // resource is read once for each kind.
    static QHash<int, QHash<QString, QString>> forms;
    if (!forms.contains(int(kind))) {
        initReportResources();
        // Any other kind leaves the pointer null and is refused before anything is stored, so
        // every later call is refused as well.
        const char *file = kind == DbKind::SQLite ? "sqlite.sql" : kind == DbKind::PostgreSQL ? "postgresql.sql" : nullptr;
        if (!file)
            throw Platform::Failure(QStringLiteral("O relatório só lê bancos SQLite e PostgreSQL."));
        QFile text(QStringLiteral(":/kiv-admin/statements/") + QLatin1String(file));
        if (!text.open(QIODevice::ReadOnly))
            throw Platform::Failure(QStringLiteral("Instruções SQL do relatório não encontradas: %1").arg(QLatin1String(file)));
        forms.insert(int(kind), Srv_Ovt05200::StatementCatalog::parse(QString::fromUtf8(text.readAll())));
    }
    // A name missing from the file yields an empty string here, not a failure, so a renamed
    // statement must be changed in both SQL files and at its call.
    return forms.value(int(kind)).value(name);
}

void bindPeriod(Platform::Query &query, const SpeedReport::Period &period)
{
    query.setParam(QStringLiteral("P_CDFILIAL"), period.filial);
    // The end is passed as the midnight after the last day, so that the whole last day lies before
    // it: for 10 March, P_DTFIM is 11 March 00:00.
    query.setParam(QStringLiteral("P_DTINICIO"), period.de.startOfDay());
    query.setParam(QStringLiteral("P_DTFIM"), period.ate.addDays(1).startOfDay());
    // The flag tells the SQL whether to filter by sector: "T" when none was given, "S" when
    // P_CDSETOR holds one.
    query.setParam(QStringLiteral("P_TCDSETOR"), period.setor.isEmpty() ? QStringLiteral("T") : QStringLiteral("S"));
    query.setParam(QStringLiteral("P_CDSETOR"), period.setor);
}

/// The report's reads in one snapshot, taken without a write lock: a bulk finish committing
/// meanwhile moves orders from the board to the history, and no read may see both or neither.
class Snapshot
{
public:
    explicit Snapshot(Platform::Connection &connection) : m_connection(connection)
    {
        // PostgreSQL by default gives each statement its own view of the data, so the isolation
        // level is needed to hold one view over all the reads. In SQLite a plain BEGIN takes no
        // lock until the first read, which then fixes the view.
        m_connection.execute(connection.kind() == DbKind::PostgreSQL
                                 ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                 : QStringLiteral("BEGIN"));
    }
    ~Snapshot()
    {
        // A destructor must not throw, least of all while another failure is unwinding, so a
        // failed ROLLBACK is swallowed.
        try {
            m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const Platform::Failure &) {
            // nothing was written; a failure the reads met is the one to report
        }
    }
    // A copy would send a second ROLLBACK for the same transaction.
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    Platform::Connection &m_connection;
};

SpeedReport::Order orderOf(const Platform::Query &query, bool inPeriod)
{
    SpeedReport::Order order;
    order.number = query.value(QStringLiteral("NRPEDIDOKIV")).toString();
    order.placed = query.value(QStringLiteral("DTPEDIDOKIV")).toDateTime();
    order.finished = Support::ehStatus(query.value(QStringLiteral("IDSTATUSPEDKIV")).toString(), Support::StatusPedido::Finalizado);
    // Null, blank or non-numeric text becomes 0, and so does a negative number; 0 means no
    // maximum, and such an order is never late.
    order.maximum = qMax(0, query.value(QStringLiteral("QTMAXPEDKIV")).toString().trimmed().toInt());
    order.inPeriod = inPeriod;
    // Only one side is filled, and the order's state follows from it: a finished order never gets
    // clearedAt, and an unfinished one with a null DTFINPEDKIV keeps it invalid and therefore
    // counts as open.
    if (order.finished) {
        order.minutes = SpeedReport::elapsedMinutes(query.value(QStringLiteral("QTTEMPOPEDKIV")).toString());
        order.finishedAt = query.value(QStringLiteral("DTULTATU")).toDateTime();
    } else {
        order.clearedAt = query.value(QStringLiteral("DTFINPEDKIV")).toDateTime();
    }
    return order;
}

/// Runs the report's statement of that name on the period and gives each row to take.
template <typename Take>
void eachRow(Platform::Connection &connection, const SpeedReport::Period &period, const char *name, Take take)
{
    Platform::Query query(connection);
    query.setSql(statement(QLatin1String(name), connection.kind()));
    bindPeriod(query, period);
    for (query.open(); !query.eof(); query.next())
        take(query);
    query.close();
}

/// The orders of a statement, one row per line (one with a null product for an order without
/// lines), ordered by number; an order already read from another table is not read twice.
void readOrders(Platform::Connection &connection, const SpeedReport::Period &period, const char *name, bool inPeriod,
                QList<SpeedReport::Order> &orders, QSet<QString> &seen)
{
    // These two carry state from row to row. Rows numbered 10, 10, 11 make two orders, with two
    // lines and one, which works only while the statement keeps the rows of an order together.
    bool skipping = false;
    QString current;
    eachRow(connection, period, name, [&](const Platform::Query &query) {
        const QString number = query.value(QStringLiteral("NRPEDIDOKIV")).toString();
        // The null test makes the first row start an order whatever its number is.
        if (current.isNull() || number != current) {
            current = number;
            // seen is shared by successive calls, so the table read first wins; the rows of a
            // repeated order are passed over until the number changes.
            skipping = seen.contains(number);
            if (skipping)
                return;
            seen.insert(number);
            orders.append(orderOf(query, inPeriod));
        }
        if (!skipping && !query.value(QStringLiteral("CDPRODUTO")).isNull())
            orders.last().lines.append({query.value(QStringLiteral("CDPRODUTO")).toString(),
                                        query.value(QStringLiteral("NMPRODUTO")).toString(),
                                        query.value(QStringLiteral("QTPRODPEKIV")).toDouble()});
    });
}

// Orders without a readable time are left out of the count, the percentiles and the late ones
// alike, so the late share is taken over the same set as the median.
SpeedReport::Times timesOf(const QList<const SpeedReport::Order *> &orders)
{
    SpeedReport::Times times;
    QList<int> minutes;
    for (const SpeedReport::Order *order : orders) {
        if (!order->timed())
            continue;
        minutes << order->minutes;
        times.late += order->late() ? 1 : 0;
    }
    // percentile expects ascending values and does not sort them itself.
    std::sort(minutes.begin(), minutes.end());
    times.count = int(minutes.size());
    times.median = SpeedReport::percentile(minutes, 0.5);
    times.p90 = SpeedReport::percentile(minutes, 0.9);
    return times;
}

int finishedCount(const QList<const SpeedReport::Order *> &orders)
{
    return int(std::count_if(orders.begin(), orders.end(), [](const SpeedReport::Order *o) { return o->finished; }));
}

int waitMinutes(const QDateTime &from, const QDateTime &to)
{
    // Whole minutes, rounded down: 119 seconds give 1. A moment before the start gives 0.
    return int(qMax<qint64>(0, from.secsTo(to)) / 60);
}

/// The orders open at successive moments, found in one pass over order and finish times: an
/// order is open at t when it was placed before t and not finished by t.
class OpenOrders
{
public:
    explicit OpenOrders(const QList<SpeedReport::Order> &orders)
    {
        for (int i = 0; i < orders.size(); ++i) {
            const SpeedReport::Order &order = orders[i];
            m_placedAt.push_back(order.placed.toSecsSinceEpoch());
            // An open order keeps Never and gets no entry in m_finishes, so once counted it stays
            // counted.
            m_finish.push_back(Never);
            if (!order.open()) {
                // A finish stamped before the order counts as at the order; one the bulk finish
                // removed unfinished waited until then.
                const QDateTime closed = order.finished ? order.finish() : order.clearedAt;
                m_finish.back() = qMax(m_placedAt.back(), closed.toSecsSinceEpoch());
                m_finishes.push_back({m_finish.back(), i});
            }
            m_placed.push_back({m_placedAt.back(), i});
        }
        // advanceTo walks both lists with cursors that only move forward, which needs them in time
        // order.
        std::sort(m_placed.begin(), m_placed.end());
        std::sort(m_finishes.begin(), m_finishes.end());
        m_waiting.resize(orders.size(), false);
    }

    /// Moves to moment t; t never goes back.
    void advanceTo(const QDateTime &t)
    {
        m_now = t.toSecsSinceEpoch();
        // The comparison is strict: an order placed at exactly 13:00 is not yet open at the 13:00
        // end of the hour before.
        for (; m_nextPlaced < m_placed.size() && m_placed[m_nextPlaced].first < m_now; ++m_nextPlaced) {
            const auto [placed, i] = m_placed[m_nextPlaced];
            // An order placed and finished within the same step is never inserted. Placed at 12:10
            // and finished at 12:40, it is skipped when moving from 12:00 to 13:00, and m_waiting
            // stays false so that the loop below does not try to erase it.
            if (m_finish[i] > m_now) {
                m_open.insert(placed);
                m_waiting[i] = true;
            }
        }
        for (; m_nextFinish < m_finishes.size() && m_finishes[m_nextFinish].first <= m_now; ++m_nextFinish) {
            const int i = m_finishes[m_nextFinish].second;
            if (m_waiting[i]) {
                // Erasing through an iterator removes one entry; erasing by value would drop every
                // order placed in that same second.
                m_open.erase(m_open.find(m_placedAt[i]));
                m_waiting[i] = false;
            }
        }
    }

    // The set is ordered by order time, so its first entry is the oldest open order, which
    // longestWait uses.
    int count() const { return int(m_open.size()); }
    /// Minutes the oldest open order has waited at the moment; -1 when none is open.
    int longestWait() const { return m_open.empty() ? -1 : int((m_now - *m_open.begin()) / 60); }

private:
    static constexpr qint64 Never = std::numeric_limits<qint64>::max();

    std::vector<std::pair<qint64, int>> m_placed;    // order time, order; by time
    std::vector<std::pair<qint64, int>> m_finishes;  // finish time, order; by time
    std::vector<qint64> m_placedAt, m_finish;        // by order
    std::vector<bool> m_waiting;                     // by order: counted open now
    std::multiset<qint64> m_open;                    // order times of the open orders
    std::size_t m_nextPlaced = 0, m_nextFinish = 0;
    qint64 m_now = 0;
};

QDateTime hourStart(const QDate &day, int hour)
{
    // Hour 24 stands for the end of hour 23; QTime has no 24:00, so it becomes the start of the
    // next day.
    return hour < 24 ? QDateTime(day, QTime(hour, 0)) : day.addDays(1).startOfDay();
}

} // namespace

// An order with neither a stamp nor a readable time (minutes -1) counts as finished at the moment
// it was placed.
QDateTime SpeedReport::Order::finish() const
{
    // Finishing stamps the last update; without a stamp, the stored time says when it was.
    return finishedAt.isValid() ? finishedAt : placed.addSecs(60 * qMax(0, minutes));
}

int SpeedReport::elapsedMinutes(const QString &text)
{
    const std::optional<Support::Elapsed> elapsed = Support::Elapsed::fromText(text.trimmed());
    // A value too large for int is treated like unreadable text, so the cast cannot overflow.
    return elapsed && elapsed->minutes() <= std::numeric_limits<int>::max() ? int(elapsed->minutes()) : -1;
}

double SpeedReport::percentile(const QList<int> &sorted, double p)
{
    if (sorted.isEmpty())
        return 0;
    // For 10, 20, 30, 40 and p 0.5 the position is 1.5, giving 20 + 0.5 * 10 = 25; for p 0.9 it is
    // 2.7, giving 37. At the last rank high is held to low, which also covers a single value.
    const double position = (sorted.size() - 1) * p;
    const int low = int(std::floor(position));
    const int high = qMin(low + 1, int(sorted.size()) - 1);
    return sorted[low] + (position - low) * (sorted[high] - sorted[low]);
}

bool SpeedReport::hasHistory(Platform::Connection &connection)
{
    connection.open();
    bool history = false;
    // The empty period only fills the parameters that eachRow binds. A count of 2 means both
    // history tables are there; with just one the history is not used.
    eachRow(connection, {}, "adqRelatorioTemHistorico",
            [&](const Platform::Query &q) { history = q.value(QStringLiteral("N")).toInt() == 2; });
    return history;
}

SpeedReport::Pruned SpeedReport::pruneHistory(Platform::Connection &connection, const QString &filial, const QDate &ate)
{
    connection.open();
    return Platform::inTransaction(connection, [&] {
        const auto bind = [&](Platform::Query &q) {
            // These parameters differ from bindPeriod: there is no start date or sector, and
            // P_TCDFILIAL is "T" for every branch and "F" for the one given.
            q.setParam(QStringLiteral("P_CDFILIAL"), filial);
            q.setParam(QStringLiteral("P_TCDFILIAL"), filial.isEmpty() ? QStringLiteral("T") : QStringLiteral("F"));
            q.setParam(QStringLiteral("P_DTFIM"), ate.addDays(1).startOfDay());
        };
        Pruned pruned;
        // The range is read before the deletes, since afterwards the rows that hold these dates
        // are gone.
        Platform::Query range(connection);
        range.setSql(statement(QStringLiteral("adqHistoricoApagaFaixa"), connection.kind()));
        bind(range);
        range.open();
        // SQLite gives the text "YYYY-MM-DD HH:MM:SS", PostgreSQL a date-time
        const auto day = [](const QVariant &v) {
            return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date()
                                                             : QDate::fromString(v.toString().left(10), Qt::ISODate);
        };
        // A null bound turns into an invalid date, which is how Pruned says that nothing was
        // found.
        if (!range.eof()) {
            pruned.first = day(range.value(QStringLiteral("DE")));
            pruned.last = day(range.value(QStringLiteral("ATE")));
        }
        range.close();
        // Each pass overwrites pruned.orders, so the sequence decides what is reported: swapped,
        // the caller would get the number of lines.
        for (const char *name : {"acmHistoricoApagaItens", "acmHistoricoApaga"}) {
            Platform::Query cmd(connection);
            cmd.setSql(statement(QLatin1String(name), connection.kind()));
            bind(cmd);
            pruned.orders = cmd.execute();  // the orders, last
        }
        return pruned;
    });
}

SpeedReport::Source SpeedReport::read(Platform::Connection &connection, const Period &period)
{
    Source source;
    // This has to precede the snapshot, because it opens the connection on which the snapshot's
    // BEGIN is sent.
    source.history = hasHistory(connection);
    const Snapshot snapshot(connection);
    QSet<QString> seen;
    // Staged orders are read before the history, so an order found in both keeps its staged form.
    // The flag separates orders placed in the period from older ones that count only towards the
    // open ones.
    readOrders(connection, period, "adqRelatorioPedidos", true, source.orders, seen);
    readOrders(connection, period, "adqRelatorioAbertosAntes", false, source.orders, seen);
    eachRow(connection, period, "adqRelatorioSemSetor",
            [&](const Platform::Query &q) { source.noSector += q.value(QStringLiteral("N")).toInt(); });
    // These statements name tables that may not exist, so they run only when both were found.
    if (source.history) {
        readOrders(connection, period, "adqRelatorioHistorico", true, source.orders, seen);
        readOrders(connection, period, "adqRelatorioHistoricoAbertosAntes", false, source.orders, seen);
        eachRow(connection, period, "adqRelatorioHistoricoSemSetor",
                [&](const Platform::Query &q) { source.noSector += q.value(QStringLiteral("N")).toInt(); });
        // With no row, historySince keeps its invalid date.
        eachRow(connection, period, "adqRelatorioHistoricoDesde", [&](const Platform::Query &q) {
            source.historySince = q.value(QStringLiteral("DTPEDIDOKIV")).toDateTime().date();
        });
    }
    bool entregas = false;
    eachRow(connection, period, "adqRelatorioTemEntregas",
            [&](const Platform::Query &q) { entregas = q.value(QStringLiteral("N")).toInt() == 1; });
    if (entregas)
        eachRow(connection, period, "adqRelatorioEntregas", [&](const Platform::Query &q) {
            const QDateTime pronto = q.value(QStringLiteral("DTPRONTOPEDKIV")).toDateTime();
            const QDateTime entregue = q.value(QStringLiteral("DTENTREGAKIV")).toDateTime();
            // clocks of two computers: a delivery stamped before the ready moment took no time
            if (pronto.isValid() && entregue.isValid())
                source.deliverySeconds << int(qMax<qint64>(0, pronto.secsTo(entregue)));
        });
    return source;
}

SpeedReport::Result SpeedReport::build(const Period &period, const QList<Order> &orders, const QDateTime &now)
{
    // Orders alone leave the rest of the Source at its defaults: no history, no deliveries and
    // nothing without a sector.
    Source source;
    source.orders = orders;
    return build(period, source, now);
}

SpeedReport::Result SpeedReport::build(const Period &period, const Source &source, const QDateTime &now)
{
    const QList<Order> &orders = source.orders;
    Result result;
    result.period = period;
    result.now = now;
    result.noSector = source.noSector;
    result.history = source.history;
    result.historySince = source.historySince;
    // A copy, because source is const and percentile needs sorted values.
    QList<int> entregas = source.deliverySeconds;
    std::sort(entregas.begin(), entregas.end());
    result.delivered.count = int(entregas.size());
    // The percentile is taken in seconds and divided afterwards, so a median of 90 seconds shows
    // as 1.5 minutes. The late count stays 0, as a delivery has no maximum.
    result.delivered.median = percentile(entregas, 0.5) / 60.0;
    result.delivered.p90 = percentile(entregas, 0.9) / 60.0;

    QMap<qint64, QList<const Order *>> byHour;  // day * 24 + hour
    // The lists hold pointers into source.orders, which stays unchanged until build returns; the
    // result itself keeps none of them.
    QList<const Order *> placed;
    QHash<int, int> maximums;
    for (const Order &order : orders) {
        // Counted before the period test, so that orders from earlier days that are still waiting
        // are included.
        if (order.open()) {
            ++result.openNow;
            result.oldestOpenNow = qMax(result.oldestOpenNow, waitMinutes(order.placed, now));
        }
        if (!order.inPeriod)
            continue;
        placed << &order;
        result.cleared += order.cleared() ? 1 : 0;
        byHour[order.placed.date().toJulianDay() * 24 + order.placed.time().hour()] << &order;
        if (order.maximum > 0)
            ++maximums[order.maximum];
    }
    result.orders = int(placed.size());
    result.finished = finishedCount(placed);
    result.times = timesOf(placed);
    int carriers = 0;
    for (auto it = maximums.cbegin(); it != maximums.cend(); ++it) {
        // The iteration order of a QHash is not fixed, so a tie must be settled explicitly: with
        // 20 and 30 minutes on three orders each, the larger, 30, is taken.
        if (it.value() > carriers || (it.value() == carriers && it.key() > result.maximum)) {
            carriers = it.value();
            result.maximum = it.key();
        }
    }

    // Built from all orders, those placed before the period too, as they may still be open in its
    // first hours. One object serves the whole loop, which must therefore visit days and hours in
    // ascending order.
    OpenOrders open(orders);
    QList<const Order *> ofHourOfDay[24];
    for (QDate day = period.de; day <= period.ate; day = day.addDays(1)) {
        QList<const Order *> ofDay;
        for (int hour = 0; hour < 24; ++hour) {
            HourRow row;
            row.day = day;
            row.hour = hour;
            const QList<const Order *> ofHour = byHour.value(day.toJulianDay() * 24 + hour);
            row.orders = int(ofHour.size());
            row.finished = finishedCount(ofHour);
            row.times = timesOf(ofHour);
            // The hour now runs in ends, for now, at now; hours to come have no end yet.
            if (hourStart(day, hour) < now) {
                open.advanceTo(qMin(hourStart(day, hour + 1), now));
                row.openAtEnd = open.count();
                row.longestOpen = open.longestWait();
            }
            // An hour with no new orders still gets a row while older ones are waiting; a wholly
            // quiet hour gets none.
            if (row.orders > 0 || row.openAtEnd > 0)
                result.hours << row;
            ofDay << ofHour;
            ofHourOfDay[hour] << ofHour;
        }
        // Unlike the hours, a day without orders keeps its row.
        result.days << DayRow{day, int(ofDay.size()), finishedCount(ofDay), timesOf(ofDay)};
    }
    for (int hour = 0; hour < 24; ++hour)
        if (!ofHourOfDay[hour].isEmpty())
            result.hoursOfDay << HourOfDay{hour, int(ofHourOfDay[hour].size()), timesOf(ofHourOfDay[hour])};

    // A product's time is the time of the finished orders that hold it, each order once.
    struct Holding { QString name; double quantity = 0; QList<const Order *> orders; };
    // Keyed by product code, so the rows are produced in code order.
    QMap<QString, Holding> products;
    for (const Order *order : placed) {
        if (!order->timed())
            continue;
        // Lines of the same product are summed per order first: lines of 1 and 0.5 add 1.5 to the
        // quantity but enter the order, and its time, once.
        QMap<QString, double> quantities;
        for (const Line &line : order->lines) {
            quantities[line.product] += line.quantity;
            products[line.product].name = line.name;
        }
        for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
            products[it.key()].quantity += it.value();
            products[it.key()].orders << order;
        }
    }
    for (auto it = products.cbegin(); it != products.cend(); ++it)
        result.products << ProductRow{it.key(), it->name, int(it->orders.size()), it->quantity, timesOf(it->orders)};
    // The sort is stable, so products equal in both median and p90 stay in code order and the
    // report comes out the same each time.
    std::stable_sort(result.products.begin(), result.products.end(), [](const ProductRow &a, const ProductRow &b) {
        if (a.times.median != b.times.median)
            return a.times.median > b.times.median;
        return a.times.p90 > b.times.p90;
    });
    return result;
}
