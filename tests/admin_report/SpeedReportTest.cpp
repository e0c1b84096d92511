// The speed-of-service report's figures on orders with known times, on both databases: what is
// counted in which hour, medians and 90th percentiles, late shares, open orders at the end of
// each hour, products; and the statements that read them.
#include "tools/kiv-admin/PacketCsv.h"
#include "tools/kiv-admin/SpeedReport.h"
#include "tools/kiv-admin/SpeedReportFiles.h"

#include "common/db/TestDatabase.h"
#include "data_service/ServiceFunctions.h"
#include "data_service/StatementCatalog.h"
#include "data_service/TrdmControlePedido.h"
#include "suite/Suite.h"
#include "support/Clock.h"

#include <QFile>

#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

// --- the two calculations everything rests on

TEST(SpeedReportTimes, ElapsedTextsReadAsMinutes)
{
    struct Case { const char *text; int minutes; };
    const Case cases[] = {
        {"000000", 0}, {"000700", 7}, {"011500", 75}, {"235900", 1439},
        {"1000500", 6005},   // a hundred hours keep their three digits
        {" 001500 ", 15},    // padded by a fixed-width column
        {"", -1}, {"0015", -1}, {"00:15:00", -1}, {"0a1500", -1}, {"006000", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpeedReport::elapsedMinutes(QString::fromLatin1(c.text)), c.minutes) << '"' << c.text << '"';
}

TEST(SpeedReportTimes, PercentilesInterpolateBetweenRanks)
{
    struct Case { QList<int> sorted; double median; double p90; };
    const Case cases[] = {
        {{}, 0, 0},
        {{7}, 7, 7},
        {{10, 20}, 15, 19},
        {{10, 20, 30, 40}, 25, 37},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5, 9.1},
        {{5, 10, 15, 20, 30, 35, 40, 45}, 25, 41.5},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(SpeedReport::percentile(c.sorted, 0.5), c.median, 1e-9) << c.sorted.size() << " values";
        EXPECT_NEAR(SpeedReport::percentile(c.sorted, 0.9), c.p90, 1e-9) << c.sorted.size() << " values";
    }
}

TEST(SpeedReportTimes, AnHourEndsTheMomentTheNextBegins)
{
    // One order finished exactly at 12:00, one placed exactly at 12:00: neither is open at the
    // end of 11:00, so that hour, with nothing placed in it, has no row.
    const auto order = [](const char *placed, const char *finished, int minutes) {
        SpeedReport::Order o;
        o.placed = QDateTime::fromString(QString::fromLatin1(placed), Qt::ISODate);
        o.finished = true;
        o.finishedAt = QDateTime::fromString(QString::fromLatin1(finished), Qt::ISODate);
        o.minutes = minutes;
        o.maximum = 30;
        return o;
    };
    const QList<SpeedReport::Order> orders = {order("2026-03-10T10:50:00", "2026-03-10T12:00:00", 70),
                                              order("2026-03-10T12:00:00", "2026-03-10T12:30:00", 30)};
    const SpeedReport::Period day{QStringLiteral("0001"), {}, QDate(2026, 3, 10), QDate(2026, 3, 10)};
    const SpeedReport::Result result = SpeedReport::build(day, orders, QDateTime(QDate(2026, 3, 10), QTime(18, 0)));
    ASSERT_EQ(result.hours.size(), 2);
    EXPECT_EQ(result.hours[0].hour, 10);
    EXPECT_EQ(result.hours[0].openAtEnd, 1);
    EXPECT_EQ(result.hours[0].longestOpen, 10);
    EXPECT_EQ(result.hours[1].hour, 12);
    EXPECT_EQ(result.hours[1].openAtEnd, 0);
    EXPECT_EQ(result.hours[1].longestOpen, -1);
}

// --- a branch's two days with known orders

struct LineRow { const char *product; double quantity; bool cancelled; };
struct OrderRow
{
    const char *filial;
    const char *number;
    const char *placed;
    const char *status;
    const char *time;     // QTTEMPOPEDKIV
    const char *maximum;  // QTMAXPEDKIV
    const char *sector;
    const char *finished; // DTULTATU, nullptr for none
    QList<LineRow> lines;
};

// The store's maximum is 30 minutes. "now" is 2026-03-11 12:30; the period is the 10th and 11th.
const QList<OrderRow> fixture = {
    // before the period, finished after it began: open at 01:00 on the 10th, counted nowhere else
    {"0001", "0000000012", "2026-03-09 23:50:00", "4", "012000", "30", "01", "2026-03-10 01:10:00", {{"1003", 1, false}}},
    // the period's first instant
    {"0001", "0000000001", "2026-03-10 00:00:00", "4", "000500", "30", "01", "2026-03-10 00:05:00", {{"1002", 1, false}}},
    {"0001", "0000000002", "2026-03-10 11:05:00", "4", "001000", "30", "01", "2026-03-10 11:15:00",
     {{"1001", 1, false}, {"1002", 2, false}, {"1004", 1, true}}},
    {"0001", "0000000003", "2026-03-10 11:20:00", "4", "002000", "30", "01", "2026-03-10 11:40:00", {{"1001", 1, false}}},
    {"0001", "0000000004", "2026-03-10 11:40:00", "4", "004000", "30", "01", "2026-03-10 12:20:00", {{"1003", 1, false}}},
    // exactly the maximum: not late
    {"0001", "0000000005", "2026-03-10 11:50:00", "4", "003000", "30", "01", "2026-03-10 12:20:00", {{"1002", 1, false}}},
    // finished without a readable time: counted as finished, left out of the times
    {"0001", "0000000014", "2026-03-10 11:55:00", "4", "", "30", "01", "2026-03-10 12:05:00", {{"1004", 1, false}}},
    {"0001", "0000000006", "2026-03-10 20:00:00", "4", "001500", "30", "01", "2026-03-10 20:15:00", {{"1004", 1, false}}},
    // no maximum: never late; finished exactly at 21:00, so not open at the end of 20:00
    {"0001", "0000000007", "2026-03-10 20:25:00", "4", "003500", "", "01", "2026-03-10 21:00:00",
     {{"1001", 1, false}, {"1001", 1, false}}},
    // another sector, placed exactly at 21:00
    {"0001", "0000000008", "2026-03-10 21:00:00", "4", "004500", "30", "02", "2026-03-10 21:45:00", {{"2001", 1, false}}},
    {"0001", "0000000009", "2026-03-11 11:10:00", "4", "004000", "30", "01", "2026-03-11 11:50:00", {{"1001", 2, false}}},
    // open now: attention and in progress
    {"0001", "0000000010", "2026-03-11 11:30:00", "5", "003000", "30", "01", nullptr, {{"1003", 1, false}}},
    {"0001", "0000000011", "2026-03-11 12:05:00", "1", "000000", "30", "01", nullptr, {{"1002", 1, false}}},
    // the day after the period
    {"0001", "0000000013", "2026-03-12 00:00:00", "1", "000000", "30", "01", nullptr, {{"1001", 1, false}}},
    // another branch
    {"0002", "0000000001", "2026-03-10 11:30:00", "4", "001500", "30", "01", "2026-03-10 11:45:00", {{"1001", 1, false}}},
};

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void stage(TestDatabase &db, const QList<OrderRow> &orders)
{
    for (const OrderRow &o : orders) {
        db.exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, "
                               "QTTEMPOPEDKIV, QTMAXPEDKIV, CDSETOR, CDLOJA, DTULTATU) "
                               "VALUES (:F, :N, :K, :D, :S, :T, :M, :SETOR, '001', :U)"),
                {{"F", o.filial}, {"N", o.number}, {"K", QString::fromLatin1(o.filial) + o.number}, {"D", at(o.placed)},
                 {"S", o.status}, {"T", o.time}, {"M", o.maximum}, {"SETOR", o.sector},
                 {"U", o.finished ? QVariant(at(o.finished)) : QVariant()}});
        int item = 0;
        for (const LineRow &line : o.lines)
            db.exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV, "
                                   "IDSITITPEDKIV) VALUES (:F, :N, :I, :P, :Q, :C)"),
                    {{"F", o.filial}, {"N", o.number}, {"I", QStringLiteral("%1").arg(++item, 10, 10, QLatin1Char('0'))},
                     {"P", line.product}, {"Q", line.quantity},
                     {"C", line.cancelled ? QVariant(QStringLiteral("C")) : QVariant()}});
    }
}

QStringList csvLines(const QString &csv)
{
    QStringList lines = csv.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Product names and codes come from the sale tables, which anyone at a till can fill: in the
// CSV a spreadsheet opens none of them is a formula, numbers stay numbers, and NUL characters
// reach neither the CSV nor the page.
TEST(SpeedReportFilesText, NamesFromTheDatabaseAreInert)
{
    struct Case
    {
        QString product, name;
        double quantity;
        const char *line; // produtos.csv line of the product
    };
    const Case cases[] = {
        {"1001", "=HYPERLINK(\"http://x/\";\"ver\")", 2, "1001,\"'=HYPERLINK(\"\"http://x/\"\";\"\"ver\"\")\",1,2,,,,"},
        {"+55", "+1+2", 1, "+55,'+1+2,1,1,,,,"},
        {"-7", "-2+3", -1, "-7,'-2+3,1,-1,,,,"},
        {"-0.5", "@SUM(A1)", 1, "-0.5,'@SUM(A1),1,1,,,,"},
        {"1002", "\tcmd", 1, "1002,'\tcmd,1,1,,,,"},
        {"1003", "\rcmd", 1, "1003,\"'\rcmd\",1,1,,,,"},
        {"1004", "X-SALADA", 1, "1004,X-SALADA,1,1,,,,"},
        {"=1", QStringLiteral("P\u00e3o") + QChar(0) + "de queijo", 1, "'=1,Pãode queijo,1,1,,,,"},
        {"1005", QString(QChar(0)) + "=2", 1, "1005,'=2,1,1,,,,"},
    };
    SpeedReport::Result result;
    result.period.filial = QStringLiteral("0001");
    result.period.de = result.period.ate = QDate(2026, 3, 12);
    result.now = QDateTime(QDate(2026, 3, 12), QTime(23, 0));
    for (const Case &c : cases)
        result.products.append({c.product, c.name, 1, c.quantity, {}});
    const QStringList lines = csvLines(SpeedReportFiles::productsCsv(result));
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i) + 1].toStdString(), cases[i].line);

    const QString page = SpeedReportFiles::page(result, QImage(4, 4, QImage::Format_RGB32), QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(page.contains(QChar(0)));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Pãode queijo</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>=HYPERLINK(&quot;http://x/&quot;;&quot;ver&quot;)</td>")));
}

// The page writes a product's quantity as the board shows it: halves and quarters as fractions,
// other decimals with a comma.
TEST(SpeedReportFilesText, QuantitiesReadAsOnTheBoard)
{
    SpeedReport::Result result;
    result.period.filial = QStringLiteral("0001");
    result.period.de = result.period.ate = QDate(2026, 3, 12);
    result.now = QDateTime(QDate(2026, 3, 12), QTime(23, 0));
    const QList<std::pair<double, const char *>> cases = {{12, "12"}, {2.5, "2½"}, {0.75, "¾"}, {1.2, "1,2"},
                                                          {3.125, "3,125"}};
    for (const auto &[quantity, shown] : cases)
        result.products.append({QStringLiteral("P%1").arg(quantity), QStringLiteral("PRODUTO %1").arg(quantity), 1,
                                quantity, {}});
    const QString page =
        SpeedReportFiles::page(result, QImage(4, 4, QImage::Format_RGB32), QImage(4, 4, QImage::Format_RGB32));
    for (const auto &[quantity, shown] : cases)
        EXPECT_TRUE(page.contains(QStringLiteral("<td>PRODUTO %1</td><td class=\"n\">1</td><td class=\"n\">%2</td>")
                                      .arg(quantity)
                                      .arg(QString::fromUtf8(shown))))
            << shown;
}

struct Expected
{
    const char *name;
    const char *setor;
    QStringList hours;
    QStringList products;
    // per day: orders, finished, median, p90, late share
    QList<std::tuple<int, int, double, double, double>> days;
    int orders, finished;
    double median, p90, lateShare;
};

const QString hoursHeader = QStringLiteral(
    "Data,Hora,Pedidos,Finalizados,Mediana (min),P90 (min),Atrasados,Finalizados com atraso (%),"
    "Abertos no fim da hora,Maior espera em aberto (min)");
const QString productsHeader = QStringLiteral(
    "Produto,Nome,Pedidos,Quantidade,Mediana (min),P90 (min),Atrasados,Finalizados com atraso (%)");

const Expected everySector{
    "every sector", "",
    {hoursHeader,
     "2026-03-10,00:00,1,1,5,5,0,0,1,70",
     "2026-03-10,11:00,5,5,25,37,1,25,3,20",
     "2026-03-10,20:00,2,2,25,33,0,0,0,",
     "2026-03-10,21:00,1,1,45,45,1,100,0,",
     "2026-03-11,11:00,2,1,40,40,1,100,1,30",
     "2026-03-11,12:00,1,0,,,,,2,60"},
    {productsHeader,
     "2001,CAIPIRINHA,1,1,45,45,1,100",
     "1003,FILÉ À PARMEGIANA,1,1,40,40,1,100",
     "1001,X-BURGUER,4,6,27.5,38.5,1,25",
     "1004,SALADA CAESAR,1,1,15,15,0,0",
     "1002,BATATA FRITA,3,4,10,26,0,0"},
    {{9, 9, 25, 41.5, 25}, {3, 1, 40, 40, 100}},
    12, 10, 30, 41, 100.0 / 3,
};

const Expected sectorOne{
    "sector 01", "01",
    {hoursHeader,
     "2026-03-10,00:00,1,1,5,5,0,0,1,70",
     "2026-03-10,11:00,5,5,25,37,1,25,3,20",
     "2026-03-10,20:00,2,2,25,33,0,0,0,",
     "2026-03-11,11:00,2,1,40,40,1,100,1,30",
     "2026-03-11,12:00,1,0,,,,,2,60"},
    {productsHeader,
     "1003,FILÉ À PARMEGIANA,1,1,40,40,1,100",
     "1001,X-BURGUER,4,6,27.5,38.5,1,25",
     "1004,SALADA CAESAR,1,1,15,15,0,0",
     "1002,BATATA FRITA,3,4,10,26,0,0"},
    {{8, 8, 20, 37, 100.0 / 7}, {3, 1, 40, 40, 100}},
    11, 9, 25, 40, 25,
};

class SpeedReportFigures : public ::testing::TestWithParam<DbKind>
{
protected:
    void SetUp() override
    {
        db = TestDatabase::create(GetParam());
        Suite::writeDemoData(db->connection());
        stage(*db, fixture);
    }

    SpeedReport::Result report(const QString &setor)
    {
        const SpeedReport::Period period{QStringLiteral("0001"), setor, QDate(2026, 3, 10), QDate(2026, 3, 11)};
        return SpeedReport::build(period, SpeedReport::read(db->connection(), period), at("2026-03-11 12:30:00"));
    }

    std::unique_ptr<TestDatabase> db;
};

TEST_P(SpeedReportFigures, KnownOrdersGiveKnownFigures)
{
    for (const Expected &e : {everySector, sectorOne}) {
        SCOPED_TRACE(e.name);
        const SpeedReport::Result result = report(QString::fromLatin1(e.setor));
        EXPECT_EQ(csvLines(SpeedReportFiles::hoursCsv(result)), e.hours);
        EXPECT_EQ(csvLines(SpeedReportFiles::productsCsv(result)), e.products);

        ASSERT_EQ(result.days.size(), e.days.size());
        for (int i = 0; i < e.days.size(); ++i) {
            const auto &[orders, finished, median, p90, late] = e.days[i];
            const SpeedReport::DayRow &day = result.days[i];
            EXPECT_EQ(day.day, QDate(2026, 3, 10).addDays(i));
            EXPECT_EQ(day.orders, orders) << i;
            EXPECT_EQ(day.finished, finished) << i;
            EXPECT_DOUBLE_EQ(day.times.median, median) << i;
            EXPECT_NEAR(day.times.p90, p90, 1e-9) << i;
            EXPECT_NEAR(day.times.lateShare(), late, 1e-9) << i;
        }
        EXPECT_EQ(result.orders, e.orders);
        EXPECT_EQ(result.finished, e.finished);
        EXPECT_DOUBLE_EQ(result.times.median, e.median);
        EXPECT_NEAR(result.times.p90, e.p90, 1e-9);
        EXPECT_NEAR(result.times.lateShare(), e.lateShare, 1e-9);
        // The two open orders: 11:30 has waited an hour at 12:30.
        EXPECT_EQ(result.openNow, 2);
        EXPECT_EQ(result.oldestOpenNow, 60);
        EXPECT_EQ(result.maximum, 30);
    }
}

TEST_P(SpeedReportFigures, HoursOfTheDayPoolEveryDay)
{
    const SpeedReport::Result result = report({});
    struct Row { int hour; int orders; int timed; double median; double p90; };
    const QList<Row> expected = {{0, 1, 1, 5, 5}, {11, 7, 5, 30, 40}, {12, 1, 0, 0, 0}, {20, 2, 2, 25, 33}, {21, 1, 1, 45, 45}};
    ASSERT_EQ(result.hoursOfDay.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const SpeedReport::HourOfDay &h = result.hoursOfDay[i];
        EXPECT_EQ(h.hour, expected[i].hour);
        EXPECT_EQ(h.orders, expected[i].orders) << h.hour;
        EXPECT_EQ(h.times.count, expected[i].timed) << h.hour;
        EXPECT_NEAR(h.times.median, expected[i].median, 1e-9) << h.hour;
        EXPECT_NEAR(h.times.p90, expected[i].p90, 1e-9) << h.hour;
    }
}

TEST_P(SpeedReportFigures, AnOrderLeftOpenCountsAtTheEndOfEveryHourUntilNow)
{
    // Forgotten on the board since the evening before the period.
    stage(*db, {{"0001", "0000000020", "2026-03-09 22:10:00", "2", "010000", "30", "01", nullptr, {{"1001", 1, false}}}});
    const SpeedReport::Result result = report({});
    // Every hour of the 10th and of the 11th up to 12:00 has a row now.
    ASSERT_EQ(result.hours.size(), 24 + 13);
    for (const SpeedReport::HourRow &row : result.hours) {
        const QDateTime end = qMin(QDateTime(row.day, QTime(row.hour, 0)).addSecs(3600), at("2026-03-11 12:30:00"));
        EXPECT_EQ(row.longestOpen, int(at("2026-03-09 22:10:00").secsTo(end) / 60)) << row.day.toString().toStdString() << " " << row.hour;
    }
    EXPECT_EQ(result.hours[1].openAtEnd, 1);       // 01:00 on the 10th: the forgotten one alone
    EXPECT_EQ(result.hours[11].openAtEnd, 4);      // 12:00: it and three of 11:00
    EXPECT_EQ(result.hours.last().openAtEnd, 3);   // now
    EXPECT_EQ(result.openNow, 3);
    EXPECT_EQ(result.oldestOpenNow, int(at("2026-03-09 22:10:00").secsTo(at("2026-03-11 12:30:00")) / 60));
    // It was placed before the period: no hour counts it as placed.
    EXPECT_EQ(result.orders, everySector.orders);
}

// --- the history that "Finalizar Pedidos" keeps

/// The fixture's orders placed before the instant, and those placed from it on.
QList<OrderRow> placed(bool before, const char *instant)
{
    QList<OrderRow> rows;
    for (const OrderRow &o : fixture)
        if ((at(o.placed) < at(instant)) == before)
            rows << o;
    return rows;
}

class SpeedReportHistory : public SpeedReportFigures
{
protected:
    void SetUp() override
    {
        db = TestDatabase::create(GetParam());
        Suite::writeDemoData(db->connection());
        db->useForModule();
        Srv_Ovt05200::ensureDataModule().adcControlePedido.close();
    }
    void TearDown() override
    {
        Srv_Ovt05200::ensureDataModule().adcControlePedido.close();
        Support::Clock::setNow({});
    }

    using Boards = QList<std::pair<const char *, const char *>>;  // sector, register

    /// "Finalizar Pedidos" of the branch's boards at the instant: by default those of both
    /// sectors (registers 001 and 003). The empty text, or the first failure text.
    QString bulkFinish(const char *instant, const Boards &boards = {{"01", "001"}, {"02", "003"}})
    {
        Support::Clock::setNow(at(instant));
        QString failure;
        for (const auto &[setor, caixa] : boards) {
            const auto result = Srv_Ovt05200::setFinalizaPedidos(QStringLiteral("0001"), QLatin1String(setor),
                                                                 QLatin1String(caixa));
            if (!result.isEmpty() && failure.isEmpty())
                failure = result.isFailure() ? result.failureText() : QStringLiteral("not empty");
        }
        Support::Clock::setNow({});
        return failure;
    }

    int count(const char *table) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

void expectFigures(const SpeedReport::Result &result, const Expected &e)
{
    EXPECT_EQ(csvLines(SpeedReportFiles::hoursCsv(result)), e.hours);
    EXPECT_EQ(csvLines(SpeedReportFiles::productsCsv(result)), e.products);
    ASSERT_EQ(result.days.size(), e.days.size());
    for (int i = 0; i < e.days.size(); ++i) {
        const auto &[orders, finished, median, p90, late] = e.days[i];
        EXPECT_EQ(result.days[i].orders, orders) << i;
        EXPECT_EQ(result.days[i].finished, finished) << i;
        EXPECT_DOUBLE_EQ(result.days[i].times.median, median) << i;
        EXPECT_NEAR(result.days[i].times.p90, p90, 1e-9) << i;
        EXPECT_NEAR(result.days[i].times.lateShare(), late, 1e-9) << i;
    }
    EXPECT_EQ(result.orders, e.orders);
    EXPECT_EQ(result.finished, e.finished);
    EXPECT_DOUBLE_EQ(result.times.median, e.median);
    EXPECT_NEAR(result.times.p90, e.p90, 1e-9);
    EXPECT_NEAR(result.times.lateShare(), e.lateShare, 1e-9);
}

// The closing of the 10th removes its orders from the board; the report of the 10th and 11th
// is the same to the last figure as when every order was still staged.
TEST_P(SpeedReportHistory, ABulkFinishBetweenTheDaysChangesNoFigure)
{
    stage(*db, placed(true, "2026-03-10 23:30:00"));
    ASSERT_EQ(bulkFinish("2026-03-10 23:30:00"), QString());
    // what the closing removed is in the history, with when and by which board
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV WHERE CDFILIAL = '0001'")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST WHERE DTFINPEDKIV = :T"),
                         {{"T", at("2026-03-10 23:30:00")}}).toInt(), 10);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CDCAIXAFIN FROM PEDIDOKIVHIST WHERE NRPEDIDOKIV = '0000000008'")).toString(),
              QStringLiteral("003"));
    EXPECT_EQ(count("ITPEDIDOKIVHIST"), 13);
    stage(*db, placed(false, "2026-03-10 23:30:00"));

    for (const Expected &e : {everySector, sectorOne}) {
        SCOPED_TRACE(e.name);
        const SpeedReport::Result result = report(QString::fromLatin1(e.setor));
        expectFigures(result, e);
        EXPECT_EQ(result.openNow, 2);
        EXPECT_EQ(result.oldestOpenNow, 60);
        EXPECT_EQ(result.cleared, 0);
        EXPECT_TRUE(result.history);
        EXPECT_EQ(result.historySince, QDate(2026, 3, 9));
    }
    // A second closing at 12:30 takes the two open orders off the board: they were open until
    // then, and are open no more.
    ASSERT_EQ(bulkFinish("2026-03-11 12:30:00"), QString());
    const SpeedReport::Result result = report({});
    QStringList hours = everySector.hours;
    hours.last() = QStringLiteral("2026-03-11,12:00,1,0,,,,,0,");
    EXPECT_EQ(csvLines(SpeedReportFiles::hoursCsv(result)), hours);
    EXPECT_EQ(csvLines(SpeedReportFiles::productsCsv(result)), everySector.products);
    EXPECT_EQ(result.orders, everySector.orders);
    EXPECT_EQ(result.finished, everySector.finished);
    EXPECT_EQ(result.cleared, 2);
    EXPECT_EQ(result.openNow, 0);
    EXPECT_EQ(result.oldestOpenNow, -1);
    EXPECT_EQ(count("PEDIDOKIV"), 1);  // the other branch's
}

// They never reach a board, so they would stay "open" for ever: they are counted apart.
TEST_P(SpeedReportHistory, OrdersOfProductsWithoutASectorAreCountedApart)
{
    const QList<OrderRow> noSector = {
        {"0001", "0000000030", "2026-03-10 12:00:00", "1", "000000", "30", "", nullptr, {{"3001", 1, false}}},
        {"0001", "0000000031", "2026-03-11 11:00:00", "1", "000000", "30", "", nullptr, {{"3001", 2, false}}},
    };
    stage(*db, placed(true, "2026-03-10 23:30:00") + noSector.mid(0, 1));
    // a board of a register without a sector takes every sector, these too
    ASSERT_EQ(bulkFinish("2026-03-10 23:30:00", {{"", "002"}}), QString());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CDCAIXAFIN FROM PEDIDOKIVHIST WHERE NRPEDIDOKIV = '0000000030'")).toString(),
              QStringLiteral("002"));
    stage(*db, placed(false, "2026-03-10 23:30:00") + noSector.mid(1));

    for (const Expected &e : {everySector, sectorOne}) {
        SCOPED_TRACE(e.name);
        const SpeedReport::Result result = report(QString::fromLatin1(e.setor));
        expectFigures(result, e);
        EXPECT_EQ(result.openNow, 2);
        EXPECT_EQ(result.noSector, QByteArray(e.setor).isEmpty() ? 2 : 0);
    }
    EXPECT_TRUE(SpeedReportFiles::historyText(report({})).contains(
        QStringLiteral("2 pedidos de produtos sem setor de produção ficaram de fora")));
}

// A store made before the history: the bulk finish removes nothing and says what to do; the
// report reads the board's orders; the schema then adds the history and both work.
TEST_P(SpeedReportHistory, WithoutTheHistoryTablesTheBulkFinishRemovesNothing)
{
    db->exec(QStringLiteral("DROP TABLE ITPEDIDOKIVHIST"));
    db->exec(QStringLiteral("DROP TABLE PEDIDOKIVHIST"));
    stage(*db, fixture);
    const int staged = count("PEDIDOKIV");
    const int lines = count("ITPEDIDOKIV");

    const QString failure = bulkFinish("2026-03-11 12:30:00");
    EXPECT_TRUE(failure.contains(QStringLiteral("não tem as tabelas do histórico"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("kiv-admin schema"))) << failure.toStdString();
    EXPECT_EQ(count("PEDIDOKIV"), staged);
    EXPECT_EQ(count("ITPEDIDOKIV"), lines);
    EXPECT_FALSE(Srv_Ovt05200::ensureDataModule().adcControlePedido.inTransaction());

    SpeedReport::Result result = report({});
    expectFigures(result, everySector);
    EXPECT_FALSE(result.history);
    EXPECT_TRUE(SpeedReportFiles::historyText(result).contains(QStringLiteral("kiv-admin schema")));

    ASSERT_TRUE(Suite::createHistory(db->connection()));
    EXPECT_FALSE(Suite::createHistory(db->connection()));
    ASSERT_EQ(bulkFinish("2026-03-11 12:30:00"), QString());
    EXPECT_EQ(count("PEDIDOKIV"), 1);  // the other branch's
    result = report({});
    EXPECT_TRUE(result.history);
    EXPECT_EQ(result.orders, everySector.orders);
    EXPECT_EQ(result.finished, everySector.finished);
    EXPECT_EQ(csvLines(SpeedReportFiles::productsCsv(result)), everySector.products);
    EXPECT_EQ(result.cleared, 2);
}

// An order number the history holds already (a numbering set back handed it out again) stops no
// bulk finish: the second order goes into the history under a key of its own, beside the first,
// and the report counts both.
TEST_P(SpeedReportHistory, ANumberTheHistoryHoldsStopsNoBulkFinishAndBothOrdersAreKept)
{
    stage(*db, placed(true, "2026-03-10 23:30:00"));
    ASSERT_EQ(bulkFinish("2026-03-10 23:30:00"), QString());
    stage(*db, placed(false, "2026-03-10 23:30:00"));
    const QList<OrderRow> again = {fixture[1]};  // 0000000001 once more, on the board
    stage(*db, again);
    const int history = count("PEDIDOKIVHIST");
    ASSERT_EQ(history, 10);

    EXPECT_EQ(bulkFinish("2026-03-11 12:30:00", {{"01", "001"}}), QString());
    EXPECT_EQ(count("PEDIDOKIV"), 1);  // the other branch's
    EXPECT_EQ(count("PEDIDOKIVHIST"), history + 5);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST WHERE NRPEDIDOKIV = '0000000001' "
                                        "AND CDFILIAL = '0001'")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CDCAIXAFIN FROM PEDIDOKIVHIST WHERE NRPEDIDOKIV = 'A000000001'")).toString(),
              QStringLiteral("001"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIVHIST WHERE NRPEDIDOKIV = 'A000000001'")).toInt(), 1);

    const SpeedReport::Result result = report({});
    EXPECT_EQ(result.orders, everySector.orders + 1);
    ASSERT_FALSE(result.days.isEmpty());
    EXPECT_EQ(result.days[0].orders, std::get<0>(everySector.days[0]) + 1);
}

INSTANTIATE_TEST_SUITE_P(Db, SpeedReportHistory, kBothDatabases, dbKindName);

/// The plan of a report statement for the fixture's period, one line per step.
QString planOf(TestDatabase &db, const QString &sql)
{
    return db.plan(sql, {{"P_CDFILIAL", "0001"}, {"P_DTINICIO", at("2026-03-10 00:00:00")},
                         {"P_DTFIM", at("2026-03-12 00:00:00")}, {"P_TCDSETOR", "T"}, {"P_CDSETOR", ""}});
}

TEST_P(SpeedReportFigures, StatementsAreServedByTheirIndexes)
{
    // The period by the order-date index; what was open before it by the status indexes. SQLite
    // plans without statistics, so its statements name their indexes; PostgreSQL plans by
    // statistics, and may read the open orders through either status index.
    struct Case { const char *statement; QStringList sqlite; QStringList postgresql; };
    const Case cases[] = {
        {"adqRelatorioPedidos", {"P USING INDEX XPEDIDOKIV_DATA"}, {"xpedidokiv_data"}},
        {"adqRelatorioAbertosAntes", {"P USING INDEX XPEDIDOKIV_BOARD", "P USING INDEX XPEDIDOKIV_FINAL"}, {"xpedidokiv_final"}},
        {"adqRelatorioSemSetor", {"P USING INDEX XPEDIDOKIV_DATA"}, {"xpedidokiv_data"}},
        {"adqRelatorioHistorico", {"H USING INDEX XPEDIDOKIVHIST_DATA"}, {"xpedidokivhist_data"}},
        {"adqRelatorioHistoricoAbertosAntes", {"H USING INDEX XPEDIDOKIVHIST_FINAL"}, {"xpedidokivhist_final"}},
        {"adqRelatorioHistoricoSemSetor", {"H USING INDEX XPEDIDOKIVHIST_DATA"}, {"xpedidokivhist_data"}},
        {"adqRelatorioHistoricoDesde", {"H USING COVERING INDEX XPEDIDOKIVHIST_DATA"}, {"xpedidokivhist_data"}},
        {"adqRelatorioEntregas", {"ENTREGAKIV USING INDEX XENTREGAKIV_PRONTO"}, {}},
    };
    const bool sqlite = GetParam() == DbKind::SQLite;
    if (!sqlite) {
        // Three months of finished orders before the period, and their statistics.
        db->exec(QStringLiteral(
            "INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, QTTEMPOPEDKIV, "
            "QTMAXPEDKIV, CDSETOR, DTULTATU) "
            "SELECT '0001', 'H' || LPAD(G::TEXT, 9, '0'), 'H' || G, TIMESTAMP '2025-12-01 11:00' + G * INTERVAL '6 minutes', "
            "'4', '002000', '30', '01', TIMESTAMP '2025-12-01 11:20' + G * INTERVAL '6 minutes' "
            "FROM GENERATE_SERIES(1, 20000) G"));
        // and a year of them in the history
        db->exec(QStringLiteral(
            "INSERT INTO PEDIDOKIVHIST (CDFILIAL, NRPEDIDOKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, QTTEMPOPEDKIV, QTMAXPEDKIV, "
            "CDSETOR, DTULTATU, DTFINPEDKIV) "
            "SELECT '0001', 'H' || LPAD(G::TEXT, 9, '0'), TIMESTAMP '2025-03-01 11:00' + G * INTERVAL '6 minutes', "
            "'4', '002000', '30', '01', TIMESTAMP '2025-03-01 11:20' + G * INTERVAL '6 minutes', "
            "TIMESTAMP '2025-03-02 03:00' + (G / 200) * INTERVAL '1 day' FROM GENERATE_SERIES(1, 60000) G"));
        for (const char *table : {"PEDIDOKIV", "ITPEDIDOKIV", "PEDIDOKIVHIST", "ITPEDIDOKIVHIST"})
            db->exec(QStringLiteral("ANALYZE %1").arg(QLatin1String(table)));
    }
    QFile text(QStringLiteral(":/kiv-admin/statements/") + (sqlite ? "sqlite.sql" : "postgresql.sql"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const auto statements = Srv_Ovt05200::StatementCatalog::parse(QString::fromUtf8(text.readAll()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const QString sql = statements.value(QString::fromLatin1(c.statement));
        ASSERT_FALSE(sql.isEmpty());
        const QString plan = planOf(*db, sql);
        if (sqlite) {
            for (const char *table : {"SCAN P", "SCAN H"})
                EXPECT_FALSE(plan.split(QLatin1Char('\n')).contains(QLatin1String(table))) << plan.toStdString();
            for (const QString &index : c.sqlite)
                EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH ") + index)) << index.toStdString() << "\n" << plan.toStdString();
        } else {
            EXPECT_FALSE(plan.contains(QStringLiteral("Seq Scan on pedidokiv"))) << plan.toStdString();
            for (const QString &index : c.postgresql)
                EXPECT_TRUE(plan.contains(index)) << index.toStdString() << "\n" << plan.toStdString();
        }
    }
}

TEST_P(SpeedReportFigures, ReadyToDeliveredAtTheCounter)
{
    // ready in the period and handed over 1, 2 and 10 minutes later; one ready the day before
    const struct { const char *chave, *pronto, *entregue; } entregas[] = {
        {"C|1", "2026-03-10 12:00:00", "2026-03-10 12:01:00"},
        {"C|2", "2026-03-10 12:10:00", "2026-03-10 12:12:00"},
        {"B|001|9", "2026-03-11 11:00:00", "2026-03-11 11:10:00"},
        {"C|3", "2026-03-09 23:59:00", "2026-03-10 00:30:00"},
    };
    for (const auto &e : entregas)
        db->exec(QStringLiteral("INSERT INTO ENTREGAKIV (CDFILIAL, DSCHAVEPEDKIV, DTPRONTOPEDKIV, DTENTREGAKIV, CDCAIXA) "
                                "VALUES ('0001', :C, :P, :E, '009')"),
                 {{"C", QString::fromLatin1(e.chave)}, {"P", at(e.pronto)}, {"E", at(e.entregue)}});
    const SpeedReport::Result result = report({});
    EXPECT_EQ(result.delivered.count, 3);
    EXPECT_DOUBLE_EQ(result.delivered.median, 2.0);
    EXPECT_NEAR(result.delivered.p90, 8.4, 1e-9);  // between 2 and 10 minutes, at 0.8 of the way
    EXPECT_TRUE(SpeedReportFiles::summary(result).contains(
        QStringLiteral("do pronto à entrega no balcão mediana 2,0 min e 90% até 8,4 min (3 entregas)")))
        << SpeedReportFiles::summary(result).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, SpeedReportFigures, kBothDatabases, dbKindName);

} // namespace
