/*
 * Collects benchmark results as CSV rows and turns them into a Markdown report, a copy of the CSV
 * and a gnuplot picture. Runs add their lines through append(); write() later parses the whole
 * file into maps from column name to text, and merged() folds the rows that share a key into one.
 * The table, the target checks and the plot read those merged rows and convert text to numbers at
 * the moment of use, so a column that a row lacks counts as 0. A target with no rows to judge it
 * is left out of the list instead of being counted as missed.
 */
#include "BenchReport.h"
#include "Statistics.h"

#include "platform/Failure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <functional>
#include <tuple>
#include <cmath>

namespace {

using Bench::median;
using Bench::p95;

using Row = QMap<QString, QString>;

// Reads the bytes as they are and decodes them as UTF-8. A file that cannot be opened throws, so
// an empty result means an empty file.
QString readAll(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Platform::Failure(QStringLiteral("não foi possível ler %1").arg(file));
    return QString::fromUtf8(in.readAll());
}

// Replaces whatever the file held, so a second report in the same folder overwrites the first. The
// folder must exist already; write() makes it before the first call.
void writeAll(const QString &file, const QString &text)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
}

// An absent column or text that is no number gives 0. Callers lean on this: a floor, limit or step
// time of 0 is taken as not measured and must not be used as a divisor.
double num(const Row &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toDouble();
}

// Two decimals below 10 and one from there on: 3.456 becomes 3.46, 41.26 becomes 41.3. For display
// only; the checks compare the unrounded numbers.
QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

QString dbTitle(const QString &db)
{
    return db == QLatin1String("sqlite") ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// Identifies a measured point. The board column is left out on purpose, so the processes of one
// run of several boards get the same key and merged() can join them. The number of boards is in
// it, which keeps a run of 8 apart from a run of 1.
QString key(const Row &r)
{
    return QStringList{r.value("db"), r.value("scenario"), r.value("days"), r.value("orders"), r.value("boards")}.join('/');
}

/// The processes of one run of several boards become one row: their refreshes pooled (median,
/// p95), their failures added, the worst stall and memory kept.
QList<Row> merged(const QList<Row> &rows)
{
    // The result keeps the order in which keys first appear. at holds positions in out, not
    // pointers, because appending to the list may move its elements.
    QList<Row> out;
    QMap<QString, int> at;
    QMap<QString, QList<double>> samples;
    for (const Row &r : rows) {
        const QString k = key(r);
        QList<double> mine;
        for (const QString &v : r.value("samples_ms").split(';', Qt::SkipEmptyParts))
            mine << v.toDouble();
        // Gathered for the first row of a key too, since the pooled figures are computed from the
        // samples after the loop. Percentiles of separate processes cannot be combined: samples
        // 10;12 from one board and 30 from another must be pooled to give the median 12.
        samples[k] += mine;
        // The first row of a key is taken whole and supplies the columns that are not combined
        // below, such as the step times, the floor and the limit. Its own counts are already in
        // it, so it must skip the additions.
        if (!at.contains(k)) {
            at.insert(k, int(out.size()));
            out << r;
            continue;
        }
        Row &m = out[at[k]];
        m["failures"] = QString::number(m.value("failures").toInt() + r.value("failures").toInt());
        m["refreshes"] = QString::number(m.value("refreshes").toInt() + r.value("refreshes").toInt());
        // The largest value stands for the group: boards that peaked at 80 and 95 MB give 95. A
        // row without the column counts as 0 and so cannot win against a measured one.
        for (const char *c : {"blocked_p95_ms", "blocked_median_ms", "peak_mb"})
            m[c] = QString::number(std::max(num(m, c), num(r, c)));
    }
    for (Row &m : out) {
        // The columns that make up the key are not touched by the merging, so the key of the
        // merged row still finds its samples. A row without samples keeps the median and p95 it
        // was written with.
        const QList<double> &all = samples[key(m)];
        if (all.isEmpty())
            continue;
        m["median_ms"] = QString::number(median(all));
        m["p95_ms"] = QString::number(p95(all));
    }
    return out;
}

/// The single-board rush rows: history (60 open orders) and open orders (0 days) are axes of it.
bool isRush(const Row &row)
{
    const QString s = row.value(QStringLiteral("scenario"));
    return s == QLatin1String("rush") || s == QLatin1String("history") || s == QLatin1String("orders");
}

// Returns the first row that fits, or null when the run has none. A negative days or orders
// accepts any value, while boards must match exactly. Asking for "rush" also accepts the two axis
// scenarios, so rush with 0 days and 1000 orders can find a row named "orders". The pointer leads
// into rows and holds only while that list lives unchanged.
const Row *find(const QList<Row> &rows, const QString &db, const QString &what, int days, int orders = 60, int boards = 1)
{
    for (const Row &row : rows) {
        if (row.value(QStringLiteral("db")) != db || row.value("boards").toInt() != boards)
            continue;
        const bool kind = what == QLatin1String("rush") ? isRush(row) && boards == 1
                                                        : row.value(QStringLiteral("scenario")) == what;
        if (kind && (days < 0 || row.value("days").toInt() == days) && (orders < 0 || row.value("orders").toInt() == orders))
            return &row;
    }
    return nullptr;
}

/// The step of the step-by-step refresh that takes the most time, with its share.
QString heaviestStep(const Row &row)
{
    const QList<std::pair<const char *, const char *>> steps = {
        {"import_ms", "import (getPedido twice)"},
        {"status_ms", "per-line status writes (setUpdStatusVenda)"},
        {"labels_ms", "label times (GravaTimerPedido)"},
        {"lookups_ms", "lookups (getPromCombinada, getProdCombinado)"},
        {"assembly_ms", "assembly (LimpaMenu, MontaMenu)"},
    };
    // worst starts below zero so that the first step is taken even when it measured 0. The share
    // is of the sum of these five steps, not of the median of the whole refresh: steps of 10, 30,
    // 5, 3 and 2 ms add up to 50, and the second gets 60 %.
    double total = 0, worst = -1;
    QString name;
    for (const auto &[column, title] : steps) {
        const double v = num(row, column);
        total += v;
        if (v > worst) {
            worst = v;
            name = QString::fromLatin1(title);
        }
    }
    // Without step times there is no share to compute, and the division below would be by zero.
    // The empty text makes check() leave out the reason.
    if (total <= 0)
        return {};
    return QStringLiteral("%1 takes %2 % of the refresh (%3 ms); the refresh read %4 board rows, %5 rows of "
                          "getPromCombinada, %6 of getProdCombinado")
        .arg(name)
        .arg(qRound(100 * worst / total))
        .arg(ms(worst))
        .arg(row.value(QStringLiteral("board_rows")), row.value(QStringLiteral("prom_rows")),
             row.value(QStringLiteral("prod_rows")));
}

} // namespace

const QStringList &BenchReport::columns()
{
    // This order is the contract with the callers of append(), which pass bare values. The length
    // is checked there but not the order, so a new column has to go to the same place in both.
    // write() looks columns up by the name in the header and does not depend on the order.
    static const QStringList names = {
        "db", "scenario", "days", "orders", "boards", "board", "refreshes", "median_ms", "p95_ms",
        "blocked_median_ms", "blocked_p95_ms", "failures", "import_ms", "status_ms", "labels_ms", "lookups_ms",
        "assembly_ms", "steps_ms", "statements", "floor_ms", "floor_p95_ms", "refresh_floor_ratio",
        "openings", "open_median_ms", "open_max_ms", "open_lines", "peak_mb", "board_rows", "prom_rows", "prod_rows",
        "staged_lines", "limit_ms", "limit_p95_ms", "refresh_limit_ratio", "samples_ms", "keys", "keys_during",
        "keys_lost", "key_p50_ms", "key_p95_ms", "key_max_ms", "key_during_p50_ms", "key_during_p95_ms",
        "round_blocked_median_ms", "round_blocked_p95_ms", "round_blocked_max_ms", "sessions", "stall_ms"};
    return names;
}

void BenchReport::append(const QString &file, const QStringList &values)
{
    append(file, columns(), values);
}

void BenchReport::append(const QString &file, const QStringList &columns, const QStringList &values)
{
    // Checked before the file is opened, so a row of the wrong length leaves the file as it was. A
    // shifted row would put values under the wrong names when read back.
    if (values.size() != columns.size())
        throw Platform::Failure(QStringLiteral("linha de resultado com %1 valores").arg(values.size()));
    // Has to be found out before the open below, which creates a missing file. An existing file of
    // zero length counts as new too and gets its header.
    const bool fresh = !QFileInfo::exists(file) || QFileInfo(file).size() == 0;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream text(&out);
    if (fresh)
        text << columns.join(QLatin1Char(',')) << '\n';
    // Values are joined without quoting and write() splits at each comma, so a value must not
    // contain a comma or a line break. That is why the samples within one column are separated by
    // semicolons.
    text << values.join(QLatin1Char(',')) << '\n';
}

// Works in a fixed order: parse and merge, copy the CSV, build the table and the checks, save the
// Markdown, then draw the plot. Each output replaces the one of an earlier report in outDir.
int BenchReport::write(const QString &file, const QString &outDir)
{
    const QString csv = readAll(file);
    QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        throw Platform::Failure(QStringLiteral("%1 não tem resultados").arg(file));
    const QStringList header = lines.takeFirst().split(QLatin1Char(','));
    QList<Row> raw;
    for (const QString &line : lines) {
        const QStringList values = line.split(QLatin1Char(','));
        Row row;
        // Stops at the shorter of the two: surplus values are dropped, and columns missing at the
        // end of a short line stay absent, to be read later as empty text or 0.
        for (int i = 0; i < header.size() && i < values.size(); ++i)
            row.insert(header[i], values[i]);
        raw << row;
    }
    // From here on rows stays unchanged, which the pointers returned by find() and kept by the
    // checks rely on.
    const QList<Row> rows = merged(raw);
    QDir().mkpath(outDir);
    // The text exactly as read, with one line per process, so the single samples remain available
    // beside the merged table.
    writeAll(QDir(outDir).filePath(QStringLiteral("latest.csv")), csv);

    QString md;
    QTextStream out(&md);
    // Taken once, so the report and the title of the plot carry the same time.
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    out << "# Board refresh benchmarks\n\n"
        << "Run " << when << " on " << QThread::idealThreadCount() << " cores (" << QSysInfo::prettyProductName()
        << ", " << QSysInfo::currentCpuArchitecture() << "), release build, `./kiv bench`, PostgreSQL with its durable "
        << "defaults (fsync, synchronous_commit on). Times in milliseconds: the whole refresh (`BuscaPedido` on the "
        << "real window, offscreen, ticked from the window's event loop) as median and 95th percentile; the longest "
        << "the event loop went without a 1 ms heartbeat during each refresh (median, p95); then the medians of its "
        << "steps, timed on refreshes taken step by step among the whole ones.\n\n"
        << "The floor: every statement of the run (the writes between refreshes too, with their transactions) was "
        << "traced from a copy of the database synced to disk before the warm-up, and played with the same values "
        << "in one session of `psql` / `sqlite3` on that copy (`floor-*/refresh.sql` in the work folder, copied to "
        << "`build-release/bench-floor/`), turn about with the board: each timed refresh in the session right after "
        << "the board's own, between clock marks taken inside the session, its output discarded; the warm-up "
        << "refreshes (six, past PostgreSQL's first plans of each prepared statement) and the writes between "
        << "refreshes untimed. On PostgreSQL the statements the driver prepares are prepared at their first run and "
        << "then executed with their values. Floor = median of those timed refreshes. The limit: the same timed "
        << "refreshes written by hand at their fewest statements (`RefreshLimit`: one transaction with one pending "
        << "read, one draw of the order numbers, one insert of the orders and one of their lines, one mark per "
        << "sale table, one set-based write of every status and time, the clean-up; then the board read and the "
        << "two lookups), with the refresh's own values, played in a second warm session on a copy of its own "
        << "(`floor-*/limit.sql`), right after the floor's turn. Limit = median of those. Peak memory is the board "
        << "process's, with the trace of one refresh held by the benchmark (some 8 MB at 1,000 open orders).\n\n"
        << "Axes: history at 60 open orders (rush: 1,000 orders finished today, 10 orders finished and 10 new "
        << "before each refresh); open orders at 0 days of history; boards: that many processes of one branch on "
        << "one PostgreSQL database, refreshing together every second, at 0 days and 60 open orders (their "
        << "refreshes pooled for median and p95, failures added, the worst board's event-loop stall; one board "
        << "alone is paced the same way). A failure is a refresh that ended with a failure notice. The SQLite "
        << "floor's clock has milliseconds (SQLite's own).\n\n";

    out << "| Database | Scenario | Days | Open orders | Boards | Refreshes | Median | p95 | Loop blocked (median / "
           "p95) | Failures | Import | Status writes | Label times | Lookups | Assembly | Statements | Floor | "
           "Refresh / floor | Limit | Refresh / limit | Peak MB | Rows read (board / prom / prod) |\n";
    out << "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const Row &r : rows) {
        // These flags separate a part that was not measured, shown as a dash, from one that was.
        // They also guard the two ratios of the row against a division by zero: a median of 30 ms
        // over a floor of 25 ms prints 1.20, and without a floor a dash.
        const bool floor = num(r, "floor_ms") > 0;
        const bool limit = num(r, "limit_ms") > 0;
        const bool steps = num(r, "steps_ms") > 0;
        auto step = [&](const char *c) { return steps ? ms(num(r, c)) : QStringLiteral("–"); };
        out << "| " << dbTitle(r.value("db")) << " | " << r.value("scenario") << " | " << r.value("days") << " | "
            << r.value("orders") << " | " << r.value("boards") << " | " << r.value("refreshes") << " | "
            << ms(num(r, "median_ms")) << " | " << ms(num(r, "p95_ms")) << " | " << ms(num(r, "blocked_median_ms"))
            << " / " << ms(num(r, "blocked_p95_ms")) << " | " << r.value("failures") << " | " << step("import_ms")
            << " | " << step("status_ms") << " | " << step("labels_ms") << " | " << step("lookups_ms") << " | "
            << step("assembly_ms") << " | " << r.value("statements") << " | "
            << (floor ? ms(num(r, "floor_ms")) : QStringLiteral("–")) << " | "
            << (floor ? QString::number(num(r, "median_ms") / num(r, "floor_ms"), 'f', 2) : QStringLiteral("–"))
            << " | " << (limit ? ms(num(r, "limit_ms")) : QStringLiteral("–")) << " | "
            << (limit ? QString::number(num(r, "median_ms") / num(r, "limit_ms"), 'f', 2) : QStringLiteral("–"))
            << " | " << r.value("peak_mb") << " | "
            << (steps ? r.value("board_rows") + " / " + r.value("prom_rows") + " / " + r.value("prod_rows")
                      : QStringLiteral("–"))
            << " |\n";
    }
    // Backlog rows appear in the main table as well; this one adds the figures of the opening,
    // which are kept in columns of their own.
    out << "\nBacklog: the board opens with 2,000 pending lines of its sector (500 orders); its first refresh "
           "stages them.\n\n| Database | Openings | First refresh, median | Slowest | Lines staged |\n"
           "|---|---:|---:|---:|---:|\n";
    for (const Row &r : rows)
        if (r.value("scenario") == QLatin1String("backlog"))
            out << "| " << dbTitle(r.value("db")) << " | " << r.value("openings") << " | "
                << ms(num(r, "open_median_ms")) << " | " << ms(num(r, "open_max_ms")) << " | " << r.value("open_lines")
                << " |\n";

    // the cook's keys during the refreshes, where the run had them
    bool keyRows = false;
    // A first pass only to learn whether some row has keys, so that a run without them gets
    // neither the explanation nor an empty table.
    for (const Row &r : rows)
        keyRows = keyRows || r.value("keys").toInt() > 0;
    if (keyRows) {
        out << "\nKeys while the board refreshes: after the timed refreshes, rounds of one refresh and 200 ms idle, "
               "a keypad key (6, then 4) posted to the window every 25 ms from a thread of its own, timed from its "
               "posting until its delivery returned; during a refresh: posted between the board's log lines that "
               "open and close one. The window's thread blocked: the longest gap of a 1 ms heartbeat in each round, "
               "the refresh, its painting and the idle time alike. Server sessions: the board's, in "
               "`pg_stat_activity`.\n\n| Database | Scenario | Days | Open orders | Keys (during a refresh, lost) | "
               "Key latency p50 / p95 | During a refresh p50 / p95 | Window's thread blocked per round, median / "
               "p95 / max | Server sessions |\n|---|---|---:|---:|---:|---:|---:|---:|---:|\n";
        for (const Row &r : rows)
            if (r.value("keys").toInt() > 0)
                out << "| " << dbTitle(r.value("db")) << " | " << r.value("scenario") << " | " << r.value("days")
                    << " | " << r.value("orders") << " | " << r.value("keys") << " (" << r.value("keys_during") << ", "
                    << r.value("keys_lost") << ") | " << ms(num(r, "key_p50_ms")) << " / " << ms(num(r, "key_p95_ms"))
                    << " | " << ms(num(r, "key_during_p50_ms")) << " / " << ms(num(r, "key_during_p95_ms")) << " | "
                    << ms(num(r, "round_blocked_median_ms")) << " / " << ms(num(r, "round_blocked_p95_ms")) << " / "
                    << ms(num(r, "round_blocked_max_ms")) << " | "
                    << (r.value("sessions").isEmpty() ? QStringLiteral("–") : r.value("sessions")) << " |\n";
    }

    // targets
    int missed = 0;
    QStringList checks;
    // Adds one line to the target list and counts it when it is missed; that count is what write()
    // returns. The reason is shown only for a missed target, and only if there is one. Callers
    // must make sure beforehand that the figures exist, because calling this always produces a
    // verdict.
    auto check = [&](bool ok, const QString &what, const QString &why) {
        QString line = QStringLiteral("- %1 — **%2**").arg(what, ok ? QStringLiteral("met") : QStringLiteral("missed"));
        if (!ok) {
            ++missed;
            if (!why.isEmpty())
                line += QStringLiteral(": ") + why;
        }
        checks << line;
    };
    // Accepts the null that find() gives for a row the run did not measure.
    auto heavy = [](const Row *r) { return r ? heaviestStep(*r) : QString(); };
    auto label = [](const Row &r) {
        QString text = QStringLiteral("%1 (%2 days, %3 open orders").arg(r.value("scenario"), r.value("days"), r.value("orders"));
        if (r.value("boards").toInt() > 1)
            text += QStringLiteral(", %1 boards").arg(r.value("boards"));
        return text + QLatin1Char(')');
    };
    // Compares the medians of two rows, a over b, with the limit itself still allowed: 42 ms over
    // 40 ms is 1.05 and meets a limit of 1.1, 46 over 40 is 1.15 and misses it. When either row is
    // absent or b has no median, nothing is added, so a partial run is judged only on what it
    // measured. The reason given is the heaviest step of a, the row expected to be slower.
    auto ratioCheck = [&](const QString &db, const Row *a, const Row *b, double limit, const QString &what) {
        if (!a || !b || num(*b, "median_ms") <= 0)
            return;
        const double ratio = num(*a, "median_ms") / num(*b, "median_ms");
        check(ratio <= limit,
              QStringLiteral("%1, %2: %3 ms / %4 ms = %5 (at most %6)")
                  .arg(dbTitle(db), what, ms(num(*a, "median_ms")), ms(num(*b, "median_ms")))
                  .arg(ratio, 0, 'f', 2)
                  .arg(limit),
              heavy(a));
    };
    for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        const QString title = dbTitle(db);
        // the refresh against its replay: every row's floor, the limit at rush + 365 days and 1,000 orders
        const auto replayCheck = [&](const Row &r, const char *column, const char *what, double most) {
            const double ratio = num(r, "median_ms") / num(r, column);
            check(ratio <= most,
                  QStringLiteral("%1, %2: refresh / %3 = %4 ms / %5 ms = %6 (at most %7)")
                      .arg(title, label(r), QLatin1String(what), ms(num(r, "median_ms")), ms(num(r, column)))
                      .arg(ratio, 0, 'f', 2)
                      .arg(most),
                  heaviestStep(r));
        };
        for (const Row &r : rows) {
            if (r.value("db") != db)
                continue;
            if (num(r, "floor_ms") > 0)
                replayCheck(r, "floor_ms", "floor", 1.3);
            // Other rows may have a limit too; it is then shown in the table without being judged.
            const bool limitRow = isRush(r) && ((r.value("days").toInt() == 365 && r.value("orders").toInt() == 60)
                                                || (r.value("days").toInt() == 0 && r.value("orders").toInt() == 1000));
            if (num(r, "limit_ms") > 0 && limitRow)
                replayCheck(r, "limit_ms", "limit", 1.5);
        }
        // Both rows have 60 open orders and one board, the defaults of find(), so only the days of
        // history differ.
        ratioCheck(db, find(rows, db, "rush", 1095), find(rows, db, "rush", 30), 1.1, QStringLiteral("growth 1,095 / 30 days"));
        ratioCheck(db, find(rows, db, "rush", 365), find(rows, db, "rush", 0), 1.5, QStringLiteral("growth 365 / 0 days"));
        if (const Row *year = find(rows, db, "rush", 365)) {
            // An absolute bound that differs by database, unlike the ratios above, so its verdict
            // depends on the machine of the run.
            const double limit = db == QLatin1String("sqlite") ? 25 : 60;
            check(num(*year, "median_ms") <= limit,
                  QStringLiteral("%1, rush with 365 days: %2 ms median (at most %3)").arg(title, ms(num(*year, "median_ms"))).arg(limit),
                  heavy(year));
            check(num(*year, "blocked_p95_ms") <= 30,
                  QStringLiteral("%1, rush with 365 days: event loop blocked %2 ms at the p95 (at most 30)")
                      .arg(title, ms(num(*year, "blocked_p95_ms"))),
                  QStringLiteral("the database work runs on the board's worker thread; the window's thread "
                                 "still loads what it read, assembles the board (%1 ms) and paints it")
                      .arg(ms(num(*year, "assembly_ms"))));
        }
        // Applies only where keys were posted. Otherwise the missing columns would read as 0 and
        // both targets would appear as met without a measurement.
        if (const Row *year = find(rows, db, "rush", 365); year && year->value("keys").toInt() > 0) {
            check(num(*year, "round_blocked_p95_ms") <= 5,
                  QStringLiteral("%1, rush with 365 days, keys pressed: the window's thread blocked %2 ms at the p95 "
                                 "of the rounds, refresh and idle time (at most 5)")
                      .arg(title, ms(num(*year, "round_blocked_p95_ms"))),
                  QString());
            check(year->value("keys_lost").toInt() == 0,
                  QStringLiteral("%1, rush with 365 days: %2 keys of %3 never handled (none allowed)")
                      .arg(title, year->value("keys_lost"), year->value("keys")),
                  QString());
        }
        // Takes the highest count over the rows of this database. Rows that did not record it are
        // skipped, and if none did there is no check; once recorded, the count must be exactly 1.
        int sessions = 0;
        for (const Row &r : rows)
            if (r.value("db") == db && !r.value("sessions").isEmpty())
                sessions = qMax(sessions, r.value("sessions").toInt());
        if (sessions > 0)
            check(sessions == 1, QStringLiteral("%1, server sessions per board: %2 at most (one)").arg(title).arg(sessions),
                  QString());
        // The board grows about 16.7 times here and 50 times in the next check, while 3 and 8
        // times the median are allowed, so a refresh whose time grows in proportion to the orders
        // misses both.
        ratioCheck(db, find(rows, db, "rush", 0, 1000), find(rows, db, "rush", 0, 60), 3,
                   QStringLiteral("1,000 / 60 open orders"));
        ratioCheck(db, find(rows, db, "rush", 0, 3000), find(rows, db, "rush", 0, 60), 8,
                   QStringLiteral("3,000 / 60 open orders"));
        // The single board comes from the "boards" scenario and not from the rush rows, because it
        // is paced like the eight. The p95 of the eight is the one merged() computed over the
        // samples of all their processes.
        const Row *one = find(rows, db, "boards", 0, 60, 1);
        const Row *eight = find(rows, db, "boards", 0, 60, 8);
        if (one && eight && num(*one, "p95_ms") > 0) {
            const double ratio = num(*eight, "p95_ms") / num(*one, "p95_ms");
            const int failures = eight->value("failures").toInt();
            // Both conditions share one verdict: a ratio of 1.2 with a single failed refresh is
            // still missed.
            check(ratio <= 1.5 && failures == 0,
                  QStringLiteral("%1, 8 boards of one branch at once: p95 %2 ms / %3 ms alone = %4 (at most 1.5), %5 "
                                 "failures (none allowed)")
                      .arg(title, ms(num(*eight, "p95_ms")), ms(num(*one, "p95_ms")))
                      .arg(ratio, 0, 'f', 2)
                      .arg(failures),
                  QStringLiteral("the boards queue on the branch's import lock; one board's refresh: ") + heavy(find(rows, db, "rush", 0)));
        }
        // The two -1 accept whatever days and orders the backlog row was written with. The number
        // of lines has to match exactly, since a quick opening that staged fewer would not have
        // done the same work.
        if (const Row *backlog = find(rows, db, "backlog", -1, -1))
            check(num(*backlog, "open_median_ms") < 500 && backlog->value("open_lines").toInt() == 2000,
                  QStringLiteral("%1, backlog: the first refresh staged %2 lines in %3 ms (median; under 500)")
                      .arg(title, backlog->value("open_lines"), ms(num(*backlog, "open_median_ms"))),
                  heavy(backlog));
        // The strict comparison keeps the first of several equal rows. For a run of several boards
        // the figure is already that of its largest process.
        const Row *fattest = nullptr;
        for (const Row &r : rows)
            if (r.value("db") == db && (!fattest || num(r, "peak_mb") > num(*fattest, "peak_mb")))
                fattest = &r;
        if (fattest)
            check(num(*fattest, "peak_mb") < 100,
                  QStringLiteral("%1, peak memory: %2 MB at most, in %3 (under 100)").arg(title, fattest->value("peak_mb"), label(*fattest)),
                  heavy(fattest));
    }
    out << "\n## Targets\n\n" << checks.join(QLatin1Char('\n')) << "\n\n"
        << "![Refresh time along each axis](latest.png)\n";
    // Saved before gnuplot is started, so if the plot fails and throws, latest.md and latest.csv
    // are already there.
    writeAll(QDir(outDir).filePath(QStringLiteral("latest.md")), md);

    // the plot: one panel per axis, one line per database (and its floor)
    QString plot;
    QTextStream gp(&plot);
    gp << "set terminal pngcairo size 1500,520 font 'DejaVu Sans,10'\n"
       << "set output '" << QDir(outDir).filePath(QStringLiteral("latest.png")) << "'\n"
       << "set key top left\nset grid\nset yrange [0:*]\nset ylabel 'refresh, median (ms)'\n";
    // One panel: on picks its rows, and x names the column that gives the horizontal position.
    // That name also becomes part of the names of the panel's data blocks.
    struct Axis
    {
        const char *title, *xlabel;
        std::function<bool(const Row &)> on;
        const char *x;
    };
    // The row with 0 days and 60 open orders satisfies both of the first two conditions and is
    // drawn in both panels as their common starting point.
    const QList<Axis> axes = {
        {"history (60 open orders)", "days of sale history (5,000 sale lines a day)",
         [](const Row &r) { return isRush(r) && r.value("boards").toInt() == 1 && r.value("orders").toInt() == 60; }, "days"},
        {"open orders (0 days)", "unfinished orders on the board",
         [](const Row &r) { return isRush(r) && r.value("boards").toInt() == 1 && r.value("days").toInt() == 0; }, "orders"},
        {"boards of one branch at once (PostgreSQL)", "boards refreshing together",
         [](const Row &r) { return r.value("scenario") == QLatin1String("boards"); }, "boards"},
    };
    QStringList panels;
    for (const Axis &axis : axes) {
        QStringList plots;
        QString data;
        for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            // Position, median, floor and p95, in the order in which they become columns 1 to 4 of
            // the data block.
            QList<std::tuple<int, double, double, double>> points;
            for (const Row &r : rows)
                if (r.value("db") == db && axis.on(r))
                    points.append({r.value(axis.x).toInt(), num(r, "median_ms"), num(r, "floor_ms"), num(r, "p95_ms")});
            if (points.isEmpty())
                continue;
            // Sorts by position first. Gnuplot joins points in the order of the data, and the rows
            // come in the order of the runs, so unsorted lines would double back.
            std::sort(points.begin(), points.end());
            // The data goes into the script itself as a named block, such as $sqlite_days, so no
            // temporary files are needed. The name combines database and axis to stay unique among
            // the panels.
            data += QStringLiteral("$%1_%2 << EOD\n").arg(db, axis.x);
            for (const auto &[x, m, f, p] : points)
                data += QStringLiteral("%1 %2 %3 %4\n").arg(x).arg(m).arg(f).arg(p);
            data += QStringLiteral("EOD\n");
            plots << QStringLiteral("$%1_%2 using 1:2 with linespoints linewidth 2 pointtype 7 title '%3'")
                         .arg(db, axis.x, dbTitle(db));
            // The dashed line takes column 4, the p95, in the boards panel and column 3, the
            // floor, in the other two.
            if (QLatin1String(axis.x) == QLatin1String("boards"))
                plots << QStringLiteral("$%1_%2 using 1:4 with linespoints dashtype 2 title '%3, p95'").arg(db, axis.x, dbTitle(db));
            else
                plots << QStringLiteral("$%1_%2 using 1:3 with linespoints dashtype 2 title '%3, floor'").arg(db, axis.x, dbTitle(db));
        }
        if (plots.isEmpty())
            continue;  // an axis this run left out
        // The data blocks must come before the plot command that refers to them.
        panels << data + QStringLiteral("set title '%1'\nset xlabel '%2'\nplot %3\n")
                             .arg(QString::fromLatin1(axis.title), QString::fromLatin1(axis.xlabel),
                                  plots.join(QStringLiteral(", ")));
    }
    // One row with as many columns as there are panels. At least 1 keeps the layout valid,
    // although the script is not run when there are no panels.
    gp << "set multiplot layout 1," << qMax(1, int(panels.size())) << " title 'Board refresh, median (ms), " << when
       << "'\n"
       << panels.join(QString()) << "unset multiplot\n";
    if (!panels.isEmpty()) {
        QProcess gnuplot;
        // Started without arguments, gnuplot reads its commands from standard input. Closing the
        // write channel marks their end; without it the program would keep waiting for more.
        gnuplot.start(QStringLiteral("gnuplot"), {});
        gnuplot.write(plot.toUtf8());
        gnuplot.closeWriteChannel();
        // Waits up to 60 seconds. A gnuplot that is not installed never starts, which makes the
        // wait return false and ends in the same failure as a script error.
        if (!gnuplot.waitForFinished(60000) || gnuplot.exitCode() != 0)
            throw Platform::Failure(QStringLiteral("gnuplot falhou: %1").arg(QString::fromUtf8(gnuplot.readAllStandardError())));
    }
    return missed;
}
