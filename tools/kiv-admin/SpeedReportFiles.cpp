/*
 * Turns a computed SpeedReport::Result into text, images and files, and does no measuring of its
 * own beyond rounding and scaling. SpeedReportFiles::write runs the whole path: it draws the two
 * charts, builds the CSV tables and the page in memory, then saves everything. The charts fill a
 * Chart description that the shared draw routine paints, and the same images go both into PNG
 * files and into the page as base64. Throughout, a Times with count 0 means that nothing was
 * timed, and it is shown as an empty cell, a dash or a missing bar, not as 0.
 */
#include "support/QuantityText.h"
#include "SpeedReportFiles.h"

#include "PacketCsv.h"

#include "platform/Failure.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <optional>

using Platform::FieldType;
using Result = SpeedReport::Result;
using Times = SpeedReport::Times;

namespace {

// The bar colour travels in the Chart, but draw uses p90Color for marks and limitColor for the
// limit line directly, so changing either of those affects whatever chart has marks or a limit.
const QColor medianColor(47, 111, 208);
const QColor p90Color(224, 138, 0);
const QColor lateColor(217, 83, 79);
const QColor limitColor(198, 40, 40);
const QColor inkColor(40, 40, 40);
const QColor gridColor(220, 220, 220);

// Minutes and shares to one decimal place, so that interpolation leaves no float tails.
double tenth(double value)
{
    // Halves round away from zero: 7.25 becomes 72.5, then 73, then 7.3.
    return std::round(value * 10) / 10;
}

// Keeps "nothing measured" apart from a measured 0. The value is an ordinary argument, so it is
// computed even when present is false and must be harmless to compute.
QVariant orNull(bool present, const QVariant &value)
{
    return present ? value : QVariant();
}

// Four cells in the order median, P90, late count, late share. Both CSV tables name their columns
// in this same order, so a change here has to be made in both header lists too.
QVariantList timeCells(const Times &times)
{
    const bool any = times.count > 0;
    return {orNull(any, tenth(times.median)), orNull(any, tenth(times.p90)), orNull(any, times.late),
            orNull(any, tenth(times.lateShare()))};
}

// Makes a packet with headers and no rows. Nothing ties a row to the headers, so the callers must
// append exactly one value per name, in the same order.
Platform::DataPacket table(const QStringList &names)
{
    Platform::DataPacket packet;
    for (const QString &name : names)
        packet.columns.append({name, FieldType::String, 0});
    return packet;
}

// Built on the first call and kept until the program ends, so the reference stays valid and the
// output does not depend on the machine's own locale.
const QLocale &brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// Fixed to one decimal with a decimal comma: 12.3 gives "12,3" and 12 gives "12,0".
QString brazilian(double value)
{
    return brazil().toString(value, 'f', 1);
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QString periodText(const SpeedReport::Period &period)
{
    // A period of one day reads "em" and the day, a longer one "de ... a ...". Both ends are shown
    // as they are stored.
    return period.de == period.ate ? QStringLiteral("em %1").arg(dayText(period.de))
                                   : QStringLiteral("de %1 a %2").arg(dayText(period.de), dayText(period.ate));
}

QString sectorText(const SpeedReport::Period &period)
{
    // An empty setor stands for the whole store, not for a sector without a name.
    return period.setor.isEmpty() ? QStringLiteral("todos os setores") : QStringLiteral("setor ") + period.setor;
}

// --- charts

struct Chart
{
    QString title;
    // One label per slot along the axis. The length of this list sets the number of slots, and
    // bars and marks are matched to it by index.
    QStringList labels;
    // An entry without a value keeps its slot and label but gets no bar, which differs from a bar
    // of 0.
    QList<std::optional<double>> bars;
    QColor barColor;
    QString barLegend;
    QList<std::optional<double>> marks;  // drawn as a bold tick over the bar's place
    QString markLegend;
    double limit = 0;                    // a dashed line, when above 0
    QString limitLegend;
    // At 0 the top is worked out from the data. A fixed top must be at least the largest value,
    // because draw does not clip to the plot.
    double ceiling = 0;                  // the scale's top, when fixed
    // Setting it also makes draw put a dash in the slots that have no bar.
    QString valueSuffix;                 // values written over the bars, when set
    // Text written across the plot when no bar has a value.
    QString empty;
};

QFont chartFont(int pixels, bool bold = false)
{
    // The size is in pixels, not points, so the text keeps its proportion to the fixed image size
    // whatever the resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A round top for the scale: 1, 2 or 5 times a power of ten, at least the value.
double roundTop(double value)
{
    // The logarithm below needs a positive value. Returning 10 also keeps the scale's top above 0,
    // which draw divides by.
    if (value <= 0)
        return 10;
    // For 37 the power is 10; the steps give 10 and 20, both too small, then 50, which is
    // returned. For 73 even 50 is too small, so the last step gives 100.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= value)
            return step * power;
    // Reached only if floating-point rounding leaves the power slightly too small for the value.
    return 10 * power;
}

// Draws one legend entry with its text baseline at y and moves x past it, so successive calls line
// up from left to right. The style matters only for a line, not for a box.
void legend(QPainter &p, int &x, int y, const QColor &color, const QString &text, Qt::PenStyle style, bool box)
{
    if (box) {
        p.fillRect(x, y - 10, 14, 12, color);
    } else {
        p.setPen(QPen(color, 3, style));
        p.drawLine(x, y - 4, x + 18, y - 4);
    }
    p.setPen(inkColor);
    p.drawText(x + 22, y, text);
    // The text starts 22 pixels in, which leaves a gap of 18 before the next entry. The width is
    // measured with the painter's current font, so that font must be set before the first entry.
    x += 40 + p.fontMetrics().horizontalAdvance(text);
}

QImage draw(const Chart &chart)
{
    const int width = 960, height = 400;
    // The margins hold the scale numbers on the left, the title and legend above and the labels
    // below. This leaves a plot of 872 by 274 pixels, whose bottom row is 343.
    const QRect plot(64, 70, width - 64 - 24, height - 70 - 56);
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    p.setFont(chartFont(18, true));
    p.setPen(inkColor);
    p.drawText(QRect(16, 10, width - 32, 28), Qt::AlignLeft | Qt::AlignVCenter, chart.title);

    p.setFont(chartFont(13));
    int legendX = 16;
    if (!chart.barLegend.isEmpty())
        legend(p, legendX, 56, chart.barColor, chart.barLegend, Qt::SolidLine, true);
    if (!chart.markLegend.isEmpty())
        legend(p, legendX, 56, p90Color, chart.markLegend, Qt::SolidLine, false);
    if (chart.limit > 0)
        legend(p, legendX, 56, limitColor, chart.limitLegend, Qt::DashLine, false);

    // The limit takes part in the search for the highest value, so its line stays inside the plot
    // even when the bars are all lower. The factor 1.1 leaves some headroom: with a limit of 15
    // and a highest mark of 18, 19.8 is rounded up to a top of 20.
    double top = chart.ceiling;
    if (top <= 0) {
        double highest = chart.limit;
        for (const auto &values : {chart.bars, chart.marks})
            for (const auto &v : values)
                highest = qMax(highest, v.value_or(0));
        top = roundTop(highest * 1.1);
    }
    // Image rows count downwards, so the height is subtracted from the bottom row. With a top of
    // 20, a value of 10 is 137 pixels high and lands on row 206.
    const auto yOf = [&](double v) { return plot.bottom() - int(std::lround(v / top * plot.height())); };

    // Scale and grid.
    for (int i = 0; i <= 5; ++i) {
        // Six lines make five equal steps: a top of 20 gives 0, 4, 8, 12, 16 and 20.
        const double v = top * i / 5;
        const int y = yOf(v);
        p.setPen(QPen(gridColor, 1));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(inkColor);
        // The 'g' format with four digits drops trailing zeros, so whole steps appear without
        // decimals.
        p.drawText(QRect(0, y - 9, plot.left() - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
                   brazil().toString(v, 'g', 4));
    }
    p.setPen(QPen(inkColor, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    const int n = int(chart.labels.size());
    // Only the bars decide whether there is something to show; marks alone would still give the
    // empty text.
    const bool anything = std::any_of(chart.bars.begin(), chart.bars.end(), [](const auto &v) { return v.has_value(); });
    // Leaving here also keeps n == 0 away from the division below. Title, legend and scale are
    // already painted, so an empty chart keeps the look of a full one.
    if (n == 0 || !anything) {
        p.setFont(chartFont(16));
        p.drawText(plot, Qt::AlignCenter, chart.empty);
        return image;
    }

    // Kept as a double so that rounding does not add up across the slots. 24 hours give slots of
    // about 36.3 pixels and bars of 21; 60 days give about 14.5 and 8.
    const double slot = double(plot.width()) / n;
    const int barWidth = qMax(2, int(slot * 0.6));
    // Leaves at most 24 labels: 24 slots label each one, while 60 slots give 2.5, rounded up to
    // every third.
    const int labelEvery = qMax(1, int(std::ceil(n / 24.0)));
    for (int i = 0; i < n; ++i) {
        const int centre = plot.left() + int(slot * i + slot / 2);
        // Tells a day with nothing finished from a day at 0 %, which would otherwise both be blank
        // slots.
        if (!chart.bars.value(i) && !chart.valueSuffix.isEmpty()) {
            p.setPen(inkColor);
            p.drawText(QRect(centre - int(slot / 2), plot.bottom() - 18, int(slot), 16), Qt::AlignCenter, QStringLiteral("–"));
        }
        if (chart.bars.value(i)) {
            const double v = *chart.bars[i];
            const int y = yOf(v);
            // The height ends the bar one row above the plot's bottom, so the axis line painted
            // earlier stays visible. A value of 0 gives no bar at all.
            p.fillRect(QRect(centre - barWidth / 2, y, barWidth, plot.bottom() - y), chart.barColor);
            // Narrower slots have no room for the text. 31 slots are about 28.1 pixels wide and
            // still get their values; 32 slots are 27.25 and do not.
            if (!chart.valueSuffix.isEmpty() && slot >= 28) {
                p.setPen(inkColor);
                p.drawText(QRect(centre - int(slot / 2), y - 18, int(slot), 16), Qt::AlignCenter,
                           brazil().toString(qlonglong(std::lround(v))) + chart.valueSuffix);
            }
        }
        // value(i) gives an empty optional beyond the end of the list, so a chart may leave marks
        // empty, as lateChart does. Indexing with [] is allowed only after this check.
        if (chart.marks.value(i)) {
            const int y = yOf(*chart.marks[i]);
            // The flat cap ends the tick exactly 3 pixels beyond the bar on each side; other caps
            // would add half the pen's width.
            p.setPen(QPen(p90Color, 4, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(centre - barWidth / 2 - 3, y, centre + barWidth / 2 + 3, y);
        }
        if (i % labelEvery == 0) {
            p.setPen(inkColor);
            p.drawText(QRect(centre - 40, plot.bottom() + 6, 80, 18), Qt::AlignHCenter | Qt::AlignTop, chart.labels[i]);
        }
    }
    // Painted last so that the line runs over the bars and marks.
    if (chart.limit > 0) {
        p.setPen(QPen(limitColor, 2, Qt::DashLine));
        p.drawLine(plot.left(), yOf(chart.limit), plot.right(), yOf(chart.limit));
    }
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes through the pointer, so bytes is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString dataAddress(const QImage &image)
{
    // Base64 contains no percent sign, which lets page pass the result through QString::arg
    // without it being read as a placeholder.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(image).toBase64());
}

void save(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit. If opening,
    // writing or committing fails, a file already at that path keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Platform::Failure(QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString()));
}

// --- page

QString cell(QString text, bool number = true)
{
    text.remove(QChar(0)); // a NUL from the database is no character of a page
    // Escaping happens here, so callers pass plain text such as product names and must not escape
    // it first. The class n is what the page's style aligns to the right.
    return (number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + text.toHtmlEscaped()
         + QStringLiteral("</td>");
}

QString timeCellsHtml(const Times &times)
{
    // Three cells, not the four of timeCells: the page leaves out the late count. Both branches
    // must give as many cells as the page's tables have time headers.
    if (times.count == 0)
        return cell(QStringLiteral("–")) + cell(QStringLiteral("–")) + cell(QStringLiteral("–"));
    // Rounding with tenth first makes the page show the same figures as the CSV files.
    return cell(brazilian(tenth(times.median))) + cell(brazilian(tenth(times.p90)))
         + cell(brazilian(tenth(times.lateShare())));
}

QString figure(const QString &label, const QString &value)
{
    // Escapes both parts itself, so callers pass plain text here as well.
    return QStringLiteral("<div class=\"fig\"><span>%1</span><b>%2</b></div>").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

} // namespace

QString SpeedReportFiles::hoursCsv(const Result &result, PacketCsv::Form form)
{
    // Ten columns, filled below by four cells of the row, four from timeCells and two about open
    // orders.
    Platform::DataPacket packet = table({"Data", "Hora", "Pedidos", "Finalizados", "Mediana (min)", "P90 (min)",
                                         "Atrasados", "Finalizados com atraso (%)", "Abertos no fim da hora",
                                         "Maior espera em aberto (min)"});
    for (const SpeedReport::HourRow &row : result.hours) {
        // The hour is padded to two digits, so 7 becomes "07:00".
        QVariantList line = {row.day.toString(Qt::ISODate), QStringLiteral("%1:00").arg(row.hour, 2, 10, QLatin1Char('0')),
                             row.orders, row.finished};
        // Appending a list adds its four values one by one, not as a single nested cell. A
        // negative longestOpen means that there is no wait to report, while 0 is a real wait and
        // is written.
        line << timeCells(row.times) << row.openAtEnd << orNull(row.longestOpen >= 0, row.longestOpen);
        packet.rows << line;
    }
    return PacketCsv::writeForSpreadsheet(packet, form);
}

QString SpeedReportFiles::productsCsv(const Result &result, PacketCsv::Form form)
{
    // Eight columns: four from the row and four from timeCells. The rows keep the order of
    // result.products; nothing is sorted here.
    Platform::DataPacket packet = table({"Produto", "Nome", "Pedidos", "Quantidade", "Mediana (min)", "P90 (min)",
                                         "Atrasados", "Finalizados com atraso (%)"});
    for (const SpeedReport::ProductRow &row : result.products)
        packet.rows << (QVariantList{row.product, row.name, row.orders, row.quantity} + timeCells(row.times));
    return PacketCsv::writeForSpreadsheet(packet, form);
}

QImage SpeedReportFiles::timeChart(const Result &result)
{
    // The median becomes the bar and the 90th percentile the tick over it, both unrounded because
    // they are only drawn. A maximum of 0 or less leaves out the limit line and its legend.
    Chart chart;
    chart.title = QStringLiteral("Tempo de preparo por hora do pedido (minutos)");
    chart.barColor = medianColor;
    chart.barLegend = QStringLiteral("Mediana");
    chart.markLegend = QStringLiteral("90% dos pedidos até");
    chart.limit = result.maximum;
    chart.limitLegend = QStringLiteral("Tempo máximo da loja (%1 min)").arg(result.maximum);
    chart.empty = QStringLiteral("Nenhum pedido finalizado no período.");
    for (const SpeedReport::HourOfDay &hour : result.hoursOfDay) {
        chart.labels << QStringLiteral("%1h").arg(hour.hour, 2, 10, QLatin1Char('0'));
        // An hour with no timed orders still gets its label, so the axis keeps its full run of
        // hours.
        const bool any = hour.times.count > 0;
        chart.bars << (any ? std::optional<double>(hour.times.median) : std::nullopt);
        chart.marks << (any ? std::optional<double>(hour.times.p90) : std::nullopt);
    }
    return draw(chart);
}

QImage SpeedReportFiles::lateChart(const Result &result)
{
    // The scale is fixed at 100 because the bars are percentages, which keeps charts of different
    // periods comparable. With no legends, marks or limit set, draw skips those parts.
    Chart chart;
    chart.title = QStringLiteral("Pedidos finalizados com atraso por dia (%)");
    chart.barColor = lateColor;
    chart.ceiling = 100;
    chart.valueSuffix = QStringLiteral("%");
    chart.empty = QStringLiteral("Nenhum pedido finalizado no período.");
    for (const SpeedReport::DayRow &day : result.days) {
        chart.labels << day.day.toString(QStringLiteral("dd/MM"));
        chart.bars << (day.times.count > 0 ? std::optional<double>(day.times.lateShare()) : std::nullopt);
    }
    return draw(chart);
}

QString SpeedReportFiles::page(const Result &result, const QImage &timeChart, const QImage &lateChart)
{
    // The images come from the caller, so write can use one drawing for both the PNG file and the
    // page.
    const SpeedReport::Period &period = result.period;
    const QString title = QStringLiteral("Tempo de preparo dos pedidos — filial %1").arg(period.filial);
    QString html;
    // This text goes through arg, which takes a percent sign followed by a digit as a placeholder.
    // The style's "100%;" is left alone; a new rule must not put a digit right after a percent
    // sign.
    html += QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n"
        "body{font-family:'DejaVu Sans','Liberation Sans',Arial,sans-serif;color:#282828;margin:24px;max-width:1000px}\n"
        "h1{font-size:24px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 8px}\n"
        ".sub{color:#555;margin:0 0 16px}\n"
        ".figs{display:flex;flex-wrap:wrap;gap:12px;margin-bottom:16px}\n"
        ".fig{border:1px solid #ddd;border-radius:6px;padding:8px 14px;min-width:120px}\n"
        ".fig span{display:block;color:#555;font-size:13px}.fig b{font-size:22px}\n"
        "img{display:block;border:1px solid #ddd;margin:8px 0;max-width:100%;height:auto}\n"
        "table{border-collapse:collapse;font-size:14px}th,td{border:1px solid #ddd;padding:4px 10px}\n"
        "th{background:#f3f3f3;text-align:left}td.n{text-align:right}\n"
        ".nota{color:#555;font-size:13px;margin-top:24px}\n"
        "</style>\n</head>\n<body>\n")
                .arg(title.toHtmlEscaped());
    // One arg call with all four strings replaces them in a single pass, so a percent sign inside
    // a sector's name is not taken for a placeholder.
    html += QStringLiteral("<h1>%1</h1>\n<p class=\"sub\">%2, %3. Gerado em %4.</p>\n")
                .arg(title.toHtmlEscaped(), sectorText(period).toHtmlEscaped(), periodText(period).toHtmlEscaped(),
                     result.now.toString(QStringLiteral("dd/MM/yyyy HH:mm")));

    // Without timed orders the three time figures show a dash, but they stay in place.
    const bool timed = result.times.count > 0;
    const QString none = QStringLiteral("–");
    html += QStringLiteral("<div class=\"figs\">\n");
    html += figure(QStringLiteral("Pedidos"), brazil().toString(result.orders));
    html += figure(QStringLiteral("Finalizados"), brazil().toString(result.finished));
    html += figure(QStringLiteral("Mediana do preparo"), timed ? brazilian(tenth(result.times.median)) + QStringLiteral(" min") : none);
    html += figure(QStringLiteral("90% dos pedidos até"), timed ? brazilian(tenth(result.times.p90)) + QStringLiteral(" min") : none);
    html += figure(QStringLiteral("Finalizados com atraso"), timed ? brazilian(tenth(result.times.lateShare())) + QStringLiteral(" %") : none);
    // The figures for withdrawn and delivered orders appear only when there are some.
    if (result.cleared > 0)
        html += figure(QStringLiteral("Retirados sem finalizar"), brazil().toString(result.cleared));
    if (result.delivered.count > 0) {
        html += figure(QStringLiteral("Do pronto à entrega (mediana)"), brazilian(tenth(result.delivered.median)) + QStringLiteral(" min"));
        html += figure(QStringLiteral("90% entregues até"), brazilian(tenth(result.delivered.p90)) + QStringLiteral(" min"));
    }
    // The age of the oldest order has a meaning only while something is open, so 0 stands alone.
    html += figure(QStringLiteral("Abertos agora"),
                   result.openNow == 0 ? QStringLiteral("0")
                                       : QStringLiteral("%1 (mais antigo há %2 min)").arg(result.openNow).arg(result.oldestOpenNow));
    html += QStringLiteral("</div>\n<p class=\"sub\">%1</p>\n").arg(historyText(result).toHtmlEscaped());

    // Chained arg calls fill the lowest remaining number each time, so the order must stay width,
    // height, address.
    html += QStringLiteral("<img alt=\"Tempo de preparo por hora do pedido\" width=\"%1\" height=\"%2\" src=\"%3\">\n")
                .arg(timeChart.width()).arg(timeChart.height()).arg(dataAddress(timeChart));
    html += QStringLiteral("<img alt=\"Pedidos finalizados com atraso por dia\" width=\"%1\" height=\"%2\" src=\"%3\">\n")
                .arg(lateChart.width()).arg(lateChart.height()).arg(dataAddress(lateChart));

    html += QStringLiteral("<h2>Por dia</h2>\n<table>\n<tr><th>Dia</th><th>Pedidos</th><th>Finalizados</th>"
                           "<th>Mediana (min)</th><th>P90 (min)</th><th>Com atraso (%)</th></tr>\n");
    // Six cells to match the six headers: three here and three from timeCellsHtml.
    for (const SpeedReport::DayRow &day : result.days)
        html += QStringLiteral("<tr>") + cell(dayText(day.day), false) + cell(brazil().toString(day.orders))
              + cell(brazil().toString(day.finished)) + timeCellsHtml(day.times) + QStringLiteral("</tr>\n");
    html += QStringLiteral("</table>\n");

    html += QStringLiteral("<h2>Produtos pelo tempo de preparo</h2>\n");
    // An empty list gets a sentence in place of a table with only headers.
    if (result.products.isEmpty()) {
        html += QStringLiteral("<p>Nenhum pedido finalizado no período.</p>\n");
    } else {
        html += QStringLiteral("<table>\n<tr><th>Produto</th><th>Nome</th><th>Pedidos</th><th>Quantidade</th>"
                               "<th>Mediana (min)</th><th>P90 (min)</th><th>Com atraso (%)</th></tr>\n");
        for (const SpeedReport::ProductRow &row : result.products)
            html += QStringLiteral("<tr>") + cell(row.product, false) + cell(row.name, false)
                  + cell(brazil().toString(row.orders))
                  + cell(Support::quantityText(row.quantity)) // as the board shows it
                  + timeCellsHtml(row.times) + QStringLiteral("</tr>\n");
        html += QStringLiteral("</table>\n");
    }

    // Tells the reader how the figures are counted; it must be kept in step with the counting in
    // SpeedReport.
    html += QStringLiteral(
        "<p class=\"nota\">O tempo de preparo de um pedido finalizado é o tempo que o quadro gravou ao finalizá-lo; "
        "o pedido conta como atrasado quando esse tempo passa do tempo máximo da loja. Os pedidos contam na hora em "
        "que foram feitos. Um pedido em aberto conta pela espera desde a hora do pedido. Cada produto leva o tempo "
        "dos pedidos finalizados em que aparece. P90: 90% dos pedidos ficaram prontos até esse tempo.</p>\n"
        "</body>\n</html>\n");
    return html;
}

QString SpeedReportFiles::summary(const Result &result)
{
    // "1 pedido", "2 pedidos"
    const auto count = [](qint64 n, const char *one, const char *many) {
        // Only exactly 1 takes the singular, so zero reads "0 pedidos".
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    // The sentence grows clause by clause, and each clause has its placeholders filled before it
    // is appended, so text already in place is not scanned again.
    QString text = QStringLiteral("Filial %1, %2, %3: %4, %5")
                       .arg(result.period.filial, sectorText(result.period), periodText(result.period),
                            count(result.orders, "pedido", "pedidos"), count(result.finished, "finalizado", "finalizados"));
    if (result.times.count > 0)
        text += QStringLiteral(", mediana %1 min, 90% até %2 min, %3 % com atraso")
                    .arg(brazilian(tenth(result.times.median)), brazilian(tenth(result.times.p90)),
                         brazilian(tenth(result.times.lateShare())));
    if (result.cleared > 0)
        text += QStringLiteral(", %1 do quadro sem finalizar").arg(count(result.cleared, "retirado", "retirados"));
    // The first arg call fills %1 and %2 together, and the second then fills %3 with the number of
    // deliveries.
    if (result.delivered.count > 0)
        text += QStringLiteral(", do pronto à entrega no balcão mediana %1 min e 90% até %2 min (%3 entregas)")
                    .arg(brazilian(tenth(result.delivered.median)), brazilian(tenth(result.delivered.p90)))
                    .arg(result.delivered.count);
    text += QStringLiteral(", %1 em aberto agora").arg(result.openNow);
    if (result.openNow > 0)
        text += QStringLiteral(" (o mais antigo há %1 min)").arg(result.oldestOpenNow);
    return text + QLatin1Char('.');
}

QString SpeedReportFiles::historyText(const Result &result)
{
    // One of three openings is chosen: no history in the database, a history that holds no orders
    // yet, or a history with a first day. The remaining sentences are added independently of one
    // another.
    QString text;
    if (!result.history)
        text = QStringLiteral("Este banco de dados não tem o histórico (crie-o com kiv-admin schema): os pedidos que "
                              "\"Finalizar Pedidos\" retira do quadro não entram no relatório.");
    else if (!result.historySince.isValid())
        text = QStringLiteral("O histórico ainda não tem pedidos: só os pedidos que estão no quadro entram no "
                              "relatório.");
    else
        text = QStringLiteral("Histórico desde %1: os pedidos que \"Finalizar Pedidos\" retirou do quadro desde então "
                              "entram no relatório.").arg(dayText(result.historySince));
    // Warns only when the period begins before the first recorded day; a period starting on that
    // very day gets no warning.
    if (result.history && result.historySince.isValid() && result.period.de < result.historySince)
        text += QStringLiteral(" Os dias antes de %1 podem estar incompletos.").arg(dayText(result.historySince));
    if (result.cleared > 0)
        text += QStringLiteral(" %1 pedidos foram retirados do quadro sem finalizar: contam até a retirada como em "
                               "aberto, e não no tempo de preparo.").arg(result.cleared);
    if (result.noSector > 0)
        text += QStringLiteral(" %1 pedidos de produtos sem setor de produção ficaram de fora: não vão a nenhum "
                               "quadro.").arg(result.noSector);
    return text;
}

QStringList SpeedReportFiles::write(const Result &result, const QString &folder, PacketCsv::Form form)
{
    const QDir dir(folder);
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        throw Platform::Failure(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder));
    const QImage time = timeChart(result);
    const QImage late = lateChart(result);
    // All contents are built before the first file is saved, so an exception while building leaves
    // the folder's files as they were.
    const QList<std::pair<const char *, QByteArray>> files = {
        {HoursCsv, hoursCsv(result, form).toUtf8()},
        {ProductsCsv, productsCsv(result, form).toUtf8()},
        {TimeChart, png(time)},
        {LateChart, png(late)},
        {Page, page(result, time, late).toUtf8()},
    };
    QStringList paths;
    for (const auto &[name, bytes] : files) {
        paths << dir.absoluteFilePath(QString::fromLatin1(name));
        // A failure here throws and ends the loop: files saved before it stay replaced, later ones
        // are untouched, and no paths are returned.
        save(paths.last(), bytes);
    }
    return paths;
}
