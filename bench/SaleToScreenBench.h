#pragma once

#include "BenchDatabase.h"

#include <QList>
#include <QString>

/// Sale to screen at rush: the real board window (offscreen) runs live, its timers and change
/// watcher as in a restaurant, while another thread writes one new order at a time on a
/// connection of its own, at moments spread at random over the watcher's second. Each sale is
/// timed from the return of its commit to the first paint of the window after the board read
/// it. The watcher's own probes are timed too, as it runs them on the board's worker.
class SaleToScreenBench
{
public:
    struct Options
    {
        Platform::DbKind kind = Platform::DbKind::SQLite;
        QString name;     ///< the database, holding the schema and demo base
        QString workDir;
        int sales = 20;   ///< sales timed
        int orders = 60;  ///< unfinished orders on the board when the sales begin
        bool watcher = true;  ///< false: the change watcher stopped, the timer alone (for comparison)
    };

    /// Milliseconds, but for the probe's share of one core.
    struct Result
    {
        QList<double> samples;       ///< sale to screen, each sale
        double median = 0, p95 = 0;
        int probes = 0;              ///< probes during the sales
        double probeMedian = 0;      ///< per probe, on the worker
        double probeReadMedian = 0;  ///< per probe that read the tables
        double probeShare = 0;       ///< the probes' time over the time they ran in, of one core
        int refreshes = 0;           ///< refreshes the watcher started
    };

    explicit SaleToScreenBench(Options options);
    Result run();

    /// One CSV row per run, appended to file (header first when new).
    static void append(const QString &file, const QString &db, const Result &result);
    /// Appends the report's section made of file's rows to outDir/latest.md (the table and the
    /// targets: p95 at most 2 s; the probe at most 2 ms median and 1 % of one core) and copies
    /// the rows to outDir/latest-sale-to-screen.csv. Returns the targets missed; nothing without rows.
    static int appendSection(const QString &file, const QString &outDir);

private:
    Options m_options;
    BenchDatabase m_db;
};
