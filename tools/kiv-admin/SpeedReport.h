#pragma once

#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

/// The speed-of-service report of one branch (and sector) over whole calendar days, built from
/// the staged orders and the history of those "Finalizar Pedidos" removed from the board, read
/// in one snapshot, so an order the bulk finish moves meanwhile is counted once. Orders of
/// products with no production sector never reach a board: they are counted apart only.
///  - A finished order's preparation time is the elapsed time the board stored when the cook
///    finished it (QTTEMPOPEDKIV, whole minutes); its finish is the last update that stored it
///    (DTULTATU). It is late when that time passes the store's maximum (QTMAXPEDKIV), as the
///    board judges it; an order without a maximum is never late.
///  - An open order's wait is counted from its order time (DTPEDIDOKIV) to the end of each hour,
///    and to now. One the bulk finish removed while open waited until then; it is neither
///    finished nor open afterwards.
/// Reading (read) and figuring (build) are apart, so the figures can be built for any "now".
class SpeedReport
{
public:
    struct Period
    {
        QString filial;
        QString setor;  ///< empty: every sector
        QDate de;       ///< first day
        QDate ate;      ///< last day, included
    };

    struct Line
    {
        QString product;
        QString name;
        double quantity = 0;
    };

    /// A staged order as the report sees it.
    struct Order
    {
        QString number;
        QDateTime placed;      ///< DTPEDIDOKIV
        bool finished = false; ///< status "4"
        QDateTime finishedAt;  ///< a finished order's last update (DTULTATU), which finishing stamps
        int minutes = -1;      ///< a finished order's preparation time; -1 when it cannot be read
        int maximum = 0;       ///< the store's maximum in minutes; 0 when there is none
        bool inPeriod = true;  ///< false: placed before the period and still open when it began
        QDateTime clearedAt;   ///< when the bulk finish removed it unfinished; invalid when it did not
        QList<Line> lines;     ///< lines not cancelled

        /// When a finished order was finished: its last update, or without one its order time
        /// plus its preparation time.
        QDateTime finish() const;
        bool cleared() const { return !finished && clearedAt.isValid(); }
        bool open() const { return !finished && !clearedAt.isValid(); }
        bool timed() const { return finished && minutes >= 0; }
        bool late() const { return timed() && maximum > 0 && minutes > maximum; }
    };

    /// Preparation times of a set of finished orders whose time could be read.
    struct Times
    {
        int count = 0;
        double median = 0;
        double p90 = 0;
        int late = 0;
        double lateShare() const { return count > 0 ? 100.0 * late / count : 0; }
    };

    struct HourRow
    {
        QDate day;
        int hour = 0;
        int orders = 0;        ///< placed in the hour
        int finished = 0;      ///< of those, finished
        Times times;           ///< of those, the finished ones with a time
        int openAtEnd = 0;     ///< open at the end of the hour (or now, for the hour now runs in)
        int longestOpen = -1;  ///< minutes the oldest of them had waited then; -1 when none
    };

    struct DayRow
    {
        QDate day;
        int orders = 0;
        int finished = 0;
        Times times;
    };

    /// The hour of the day over the whole period (every day's 12:00 to 13:00 together).
    struct HourOfDay
    {
        int hour = 0;
        int orders = 0;
        Times times;
    };

    struct ProductRow
    {
        QString product;
        QString name;
        int orders = 0;       ///< finished orders with a time that hold the product
        double quantity = 0;  ///< on those orders
        Times times;          ///< those orders' times
    };

    /// What the report reads of the database.
    struct Source
    {
        QList<Order> orders;
        int noSector = 0;      ///< orders of products without a production sector placed in the period
        bool history = false;  ///< the database has the history tables
        QDate historySince;    ///< the day of the first order the history holds; invalid when none
        /// Seconds from ready to handed over of the customer orders delivered at the pickup
        /// counter that became ready in the period (every sector); none without the table.
        QList<int> deliverySeconds;
    };

    struct Result
    {
        Period period;
        QDateTime now;
        int orders = 0;            ///< placed in the period
        int finished = 0;
        int cleared = 0;           ///< of those, removed unfinished by the bulk finish
        int noSector = 0;          ///< left out: products without a production sector
        bool history = false;
        QDate historySince;
        Times times;               ///< every finished order of the period with a time
        int openNow = 0;           ///< orders of the period (or open when it began) not finished yet
        int oldestOpenNow = -1;    ///< minutes the oldest of them has waited; -1 when none
        int maximum = 0;           ///< the maximum most orders carry; 0 when none
        QList<HourRow> hours;      ///< hours with an order placed or open at their end, in order
        QList<DayRow> days;        ///< every day of the period
        QList<HourOfDay> hoursOfDay; ///< hours of the day with an order placed
        QList<ProductRow> products;  ///< by median, longest first
        /// Ready to handed over at the pickup counter, in minutes (count, median, p90).
        Times delivered;
    };

    /// The orders placed in the period and those still open when it began, staged or in the
    /// history (without the history tables, the staged ones only). Raises
    /// Platform::DatabaseFailure, or Platform::Failure for a database the report has no form for.
    static Source read(Platform::Connection &connection, const Period &period);

    /// True when the database has both history tables. Raises as read does.
    static bool hasHistory(Platform::Connection &connection);
    /// What a prune removed: how many orders, and the days the first and the last were placed on
    /// (invalid when none).
    struct Pruned
    {
        int orders = 0;
        QDate first, last;
    };
    /// Removes from the history the orders placed up to the day ate, included, and their lines,
    /// of the branch or of every branch when filial is empty, in one transaction. Raises as read
    /// does.
    static Pruned pruneHistory(Platform::Connection &connection, const QString &filial, const QDate &ate);

    /// The figures of those orders at the moment now.
    static Result build(const Period &period, const Source &source, const QDateTime &now);
    static Result build(const Period &period, const QList<Order> &orders, const QDateTime &now);

    /// Minutes of an elapsed-time text: hours, two digits of minutes and "00" ("011500" is 75);
    /// hours may take more than two digits. -1 for anything else.
    static int elapsedMinutes(const QString &text);

    /// The p-quantile (0..1) of sorted values, interpolated between the two nearest ranks (as
    /// PostgreSQL's percentile_cont); 0 for no values.
    static double percentile(const QList<int> &sorted, double p);
};
