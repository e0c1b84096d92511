#include "BenchReport.h"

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

namespace {

using Row = QMap<QString, QString>;

QString readAll(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Platform::Failure(QStringLiteral("não foi possível ler %1").arg(file));
    return QString::fromUtf8(in.readAll());
}

void writeAll(const QString &file, const QString &text)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
}

double num(const Row &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toDouble();
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

QString dbTitle(const QString &db)
{
    return db == QLatin1String("sqlite") ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

/// The rows of the refresh against history: rush is the history series at 0 days.
bool inHistorySeries(const Row &row)
{
    return row.value(QStringLiteral("scenario")) == QLatin1String("history")
        || row.value(QStringLiteral("scenario")) == QLatin1String("rush");
}

const Row *find(const QList<Row> &rows, const QString &db, const QString &scenario, int days = -1)
{
    for (const Row &row : rows)
        if (row.value(QStringLiteral("db")) == db
            && (scenario == QLatin1String("series") ? inHistorySeries(row) : row.value(QStringLiteral("scenario")) == scenario)
            && (days < 0 || row.value(QStringLiteral("days")).toInt() == days))
            return &row;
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
    static const QStringList names = {
        "db", "scenario", "days", "refreshes", "median_ms", "p95_ms", "import_ms", "status_ms", "labels_ms",
        "lookups_ms", "assembly_ms", "steps_ms", "statements", "replay_ms", "refresh_replay_ratio",
        "open_median_ms", "open_max_ms", "open_lines", "peak_mb", "board_rows", "prom_rows", "prod_rows",
        "staged_lines"};
    return names;
}

void BenchReport::append(const QString &file, const QStringList &values)
{
    if (values.size() != columns().size())
        throw Platform::Failure(QStringLiteral("linha de resultado com %1 valores").arg(values.size()));
    const bool fresh = !QFileInfo::exists(file) || QFileInfo(file).size() == 0;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
    QTextStream text(&out);
    if (fresh)
        text << columns().join(QLatin1Char(',')) << '\n';
    text << values.join(QLatin1Char(',')) << '\n';
}

int BenchReport::write(const QString &file, const QString &outDir)
{
    const QString csv = readAll(file);
    QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        throw Platform::Failure(QStringLiteral("%1 não tem resultados").arg(file));
    const QStringList header = lines.takeFirst().split(QLatin1Char(','));
    QList<Row> rows;
    for (const QString &line : lines) {
        const QStringList values = line.split(QLatin1Char(','));
        Row row;
        for (int i = 0; i < header.size() && i < values.size(); ++i)
            row.insert(header[i], values[i]);
        rows << row;
    }
    QDir().mkpath(outDir);
    writeAll(QDir(outDir).filePath(QStringLiteral("latest.csv")), csv);

    QString md;
    QTextStream out(&md);
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    out << "# Board refresh benchmarks\n\n"
        << "Run " << when << " on " << QThread::idealThreadCount() << " cores (" << QSysInfo::prettyProductName()
        << ", " << QSysInfo::currentCpuArchitecture() << "), release build, `./kiv bench`. "
        << "Times in milliseconds: the whole refresh (`BuscaPedido` on the real window, offscreen) as median "
        << "and 95th percentile, then the medians of its steps, timed on refreshes taken step by step "
        << "alternating with the whole ones. The replay is the same refresh's statements, with their values, "
        << "run by `sqlite3` / `psql` on a copy of the database as the refresh found it (the client's start and "
        << "session set-up subtracted).\n\n";

    out << "| Database | Scenario | Days of history | Refreshes | Median | p95 | Import | Status writes | Label "
           "times | Lookups | Assembly | Statements | Replay | Refresh / replay | Peak MB | Rows read (board / "
           "prom / prod) |\n";
    out << "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const Row &r : rows) {
        out << "| " << dbTitle(r.value("db")) << " | " << r.value("scenario") << " | " << r.value("days") << " | "
            << r.value("refreshes") << " | " << ms(num(r, "median_ms")) << " | " << ms(num(r, "p95_ms")) << " | "
            << ms(num(r, "import_ms")) << " | " << ms(num(r, "status_ms")) << " | " << ms(num(r, "labels_ms"))
            << " | " << ms(num(r, "lookups_ms")) << " | " << ms(num(r, "assembly_ms")) << " | "
            << r.value("statements") << " | " << ms(num(r, "replay_ms")) << " | "
            << QString::number(num(r, "refresh_replay_ratio"), 'f', 2) << " | " << r.value("peak_mb") << " | "
            << r.value("board_rows") << " / " << r.value("prom_rows") << " / " << r.value("prod_rows") << " |\n";
    }
    out << "\nBacklog: the board opens with 2,000 pending lines of its sector (500 orders); its first refresh "
           "stages them.\n\n| Database | Openings | First refresh, median | Slowest | Lines staged |\n"
           "|---|---:|---:|---:|---:|\n";
    for (const Row &r : rows)
        if (r.value("scenario") == QLatin1String("backlog"))
            out << "| " << dbTitle(r.value("db")) << " | 5 | " << ms(num(r, "open_median_ms")) << " | "
                << ms(num(r, "open_max_ms")) << " | " << r.value("open_lines") << " |\n";

    // targets
    int missed = 0;
    QStringList checks;
    auto check = [&](bool ok, const QString &what, const Row *heavy) {
        QString line = QStringLiteral("- %1 — **%2**").arg(what, ok ? QStringLiteral("met") : QStringLiteral("missed"));
        if (!ok) {
            ++missed;
            if (heavy && !heaviestStep(*heavy).isEmpty())
                line += QStringLiteral(": ") + heaviestStep(*heavy);
        }
        checks << line;
    };
    for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        const double limit = db == QLatin1String("sqlite") ? 50 : 150;
        const Row *year = find(rows, db, QStringLiteral("history"), 365);
        const Row *none = find(rows, db, QStringLiteral("series"), 0);
        if (year)
            check(num(*year, "median_ms") <= limit,
                  QStringLiteral("%1, rush with 365 days: %2 ms (at most %3)").arg(dbTitle(db), ms(num(*year, "median_ms"))).arg(limit),
                  year);
        if (year && none && num(*none, "median_ms") > 0) {
            const double growth = num(*year, "median_ms") / num(*none, "median_ms");
            check(growth <= 2,
                  QStringLiteral("%1, growth 365 / 0 days: %2 ms / %3 ms = %4 (at most 2)")
                      .arg(dbTitle(db), ms(num(*year, "median_ms")), ms(num(*none, "median_ms")))
                      .arg(growth, 0, 'f', 2),
                  year);
        }
        for (const Row &r : rows)
            if (r.value("db") == db && num(r, "replay_ms") > 0)
                check(num(r, "refresh_replay_ratio") <= 1.5,
                      QStringLiteral("%1, %2 (%3 days), overhead: refresh / replay = %4 (at most 1.5)")
                          .arg(dbTitle(db), r.value("scenario"), r.value("days"))
                          .arg(num(r, "refresh_replay_ratio"), 0, 'f', 2),
                      &r);
        if (const Row *backlog = find(rows, db, QStringLiteral("backlog")))
            check(num(*backlog, "open_median_ms") < 2000 && backlog->value("open_lines").toInt() == 2000,
                  QStringLiteral("%1, backlog: the first refresh staged %2 lines in %3 ms (median; under 2,000)")
                      .arg(dbTitle(db), backlog->value("open_lines"), ms(num(*backlog, "open_median_ms"))),
                  nullptr);
        if (year)
            check(num(*year, "peak_mb") < 200,
                  QStringLiteral("%1, peak memory at 365 days: %2 MB (under 200)").arg(dbTitle(db), year->value("peak_mb")),
                  year);
    }
    out << "\n## Targets\n\n" << checks.join(QLatin1Char('\n')) << "\n\n"
        << "![Refresh time against days of history](latest.png)\n";
    writeAll(QDir(outDir).filePath(QStringLiteral("latest.md")), md);

    // the plot: refresh median against days of history, one line per database
    QString plot;
    QTextStream gp(&plot);
    gp << "set terminal pngcairo size 900,540 font 'DejaVu Sans,11'\n"
       << "set output '" << QDir(outDir).filePath(QStringLiteral("latest.png")) << "'\n"
       << "set title 'Board refresh (rush) against days of sale history, " << when << "'\n"
       << "set xlabel 'days of sale history (5,000 sale lines a day)'\n"
       << "set ylabel 'refresh, median (ms)'\n"
       << "set key top left\nset grid\nset xrange [0:*]\nset yrange [0:*]\n";
    QStringList plots;
    for (const QString &db : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QList<std::pair<int, double>> points;
        for (const Row &r : rows)
            if (r.value("db") == db && inHistorySeries(r))
                points.append({r.value("days").toInt(), num(r, "median_ms")});
        if (points.isEmpty())
            continue;
        std::sort(points.begin(), points.end());
        gp << "$" << db << " << EOD\n";
        for (const auto &[days, median] : points)
            gp << days << ' ' << median << '\n';
        gp << "EOD\n";
        plots << QStringLiteral("$%1 using 1:2 with linespoints linewidth 2 pointtype 7 title '%2'").arg(db, dbTitle(db));
    }
    if (!plots.isEmpty()) {
        gp << "plot " << plots.join(QStringLiteral(", ")) << '\n';
        QProcess gnuplot;
        gnuplot.start(QStringLiteral("gnuplot"), {});
        gnuplot.write(plot.toUtf8());
        gnuplot.closeWriteChannel();
        if (!gnuplot.waitForFinished(60000) || gnuplot.exitCode() != 0)
            throw Platform::Failure(QStringLiteral("gnuplot falhou: %1").arg(QString::fromUtf8(gnuplot.readAllStandardError())));
    }
    return missed;
}
