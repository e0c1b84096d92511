#pragma once

#include "PacketCsv.h"
#include "SpeedReport.h"

#include <QImage>
#include <QString>
#include <QStringList>

/// The files of the speed-of-service report: two CSV tables (RFC 4180 like every CSV of
/// kiv-admin, or the Brazilian form of PacketCsv), two charts as PNG, and one HTML page that carries
/// everything it shows (the charts as data: addresses, no script, nothing fetched).
/// Drawing text needs a QGuiApplication (offscreen is enough).
class SpeedReportFiles
{
public:
    static constexpr const char *HoursCsv = "pedidos-por-hora.csv";
    static constexpr const char *ProductsCsv = "produtos.csv";
    static constexpr const char *TimeChart = "tempo-por-hora.png";
    static constexpr const char *LateChart = "atraso-por-dia.png";
    static constexpr const char *Page = "relatorio.html";

    /// One row per hour of the report's hours: orders, median and 90th percentile, late share,
    /// open orders at the end of the hour.
    static QString hoursCsv(const SpeedReport::Result &result, PacketCsv::Form form = PacketCsv::Form::Standard);
    /// One row per product, the longest median first.
    static QString productsCsv(const SpeedReport::Result &result, PacketCsv::Form form = PacketCsv::Form::Standard);
    /// Median and 90th percentile by hour of the day, with the store's maximum.
    static QImage timeChart(const SpeedReport::Result &result);
    /// Share of finished orders that were late, by day.
    static QImage lateChart(const SpeedReport::Result &result);
    static QString page(const SpeedReport::Result &result, const QImage &timeChart, const QImage &lateChart);
    /// The report in one sentence, for the command line.
    static QString summary(const SpeedReport::Result &result);
    /// From which day the history of what "Finalizar Pedidos" removed holds orders, and what
    /// that means for the period.
    static QString historyText(const SpeedReport::Result &result);

    /// Writes the five files into folder, made when missing; the names above, replaced when
    /// present. Returns their paths. Raises Platform::Failure when one cannot be written.
    static QStringList write(const SpeedReport::Result &result, const QString &folder,
                             PacketCsv::Form form = PacketCsv::Form::Standard);
};
