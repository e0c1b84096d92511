#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

/// The results of a benchmark run: one CSV row per database and scenario, appended by each
/// kiv-bench run; the report turns them into the table, the target checks and the plot.
class BenchReport
{
public:
    static const QStringList &columns();
    /// Appends one row (values in the order of columns()) to the file, writing the header first
    /// when the file is new.
    static void append(const QString &file, const QStringList &values);
    /// The same for a file of other columns.
    static void append(const QString &file, const QStringList &columns, const QStringList &values);

    /// Reads the rows of file; writes outDir/latest.md, latest.csv and latest.png (gnuplot).
    /// Returns the number of targets missed.
    static int write(const QString &file, const QString &outDir);
};
