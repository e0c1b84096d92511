// kiv-admin relatorio run as a process on the simulator's days: every figure of its CSV tables
// against the same figure computed by the database, the page opened in a headless Chromium,
// and the command's usage errors and failures.
#include "tools/kiv-admin/PacketCsv.h"
#include "tools/kiv-admin/SpeedReportFiles.h"

#include "common/db/TestDatabase.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

// Path of the built command, fixed at compile time through KIV_BUILD_DIR. The tests start it as a
// child process through run(), so they judge it by its exit code, its two output streams and the
// files it leaves, while the expected figures come from the test's own connection to the same
// database.
const QString admin = QStringLiteral(KIV_BUILD_DIR "/tools/kiv-admin");

struct Outcome
{
    // Stays -1 when the program could not start, was killed at the time limit or died of a signal,
    // so a check against 0, 1 or 2 fails in all of those cases.
    int code = -1;
    QString out;
    QString err;
    std::string text() const { return QStringLiteral("exit %1\n%2\n%3").arg(code).arg(out, err).toStdString(); }
};

/// Runs a program to its end, or kills it after two minutes. The child sees no KIV_CONEXAO, so
/// only --conexao reaches a database.
Outcome run(const QString &program, const QStringList &args, const QString &folder = {}, const QString &locale = QStringLiteral("C.UTF-8"))
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KIV_CONEXAO"));
    // As cron runs it: a locale of its own, no runtime folder.
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    Outcome result;
    // Waits without a limit for the start itself. A missing or non-executable program ends here
    // with the reason in err, which text() then shows in the failing assertion.
    if (!process.waitForStarted(-1)) {
        result.err = process.errorString();
        return result;
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        // The second wait lets the killed child end and its remaining output arrive, so that what
        // it printed before the kill is still reported below.
        process.waitForFinished(-1);
        result.err = QStringLiteral("killed after two minutes\n");
    } else if (process.exitStatus() == QProcess::NormalExit) {
        // Only a normal exit has a meaningful exit code; after a crash the value would mislead, so
        // code keeps its -1.
        result.code = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    // Appended rather than assigned, so that the note about the two minutes stays in front of
    // whatever the program wrote to standard error.
    result.err += QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The complete set of files one report leaves. One test looks for each name in the output and the
// folder, another compares the whole folder listing with a sorted copy, so a file added to the
// report has to be added here too.
const QStringList fileNames = {SpeedReportFiles::HoursCsv, SpeedReportFiles::ProductsCsv, SpeedReportFiles::TimeChart,
                               SpeedReportFiles::LateChart, SpeedReportFiles::Page};

// A file that cannot be opened gives an empty list, which the callers' size checks turn into a
// failure. Row 0 is the heading, so the data rows number size() - 1.
QList<QStringList> readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return PacketCsv::read(QString::fromUtf8(file.readAll()));
}

// Gives each test a new database of the parameter's kind, filled with the demo data, and a
// temporary folder for the report. The command reaches that database through the arguments added
// by with(), and the expected figures are read from it through keyed().
class ReportCli : public ::testing::TestWithParam<DbKind>
{
protected:
    void SetUp() override
    {
        db = TestDatabase::create(GetParam());
        Suite::writeDemoData(db->connection());
    }

    // Takes the arguments by value and appends the connection, so the child process works on the
    // very database that db holds open.
    QStringList with(QStringList args) const { return args << QStringLiteral("--conexao") << db->connectionString(); }

    /// Rows of a statement as lists of values, keyed by their first column.
    QHash<QString, QVariantList> keyed(const QString &sql, const QVariantMap &params = {})
    {
        Platform::Query query(db->connection());
        query.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            query.setParam(it.key(), it.value());
        QHash<QString, QVariantList> rows;
        // A later row with the same first column replaces an earlier one, so the statements passed
        // in must yield each key once, by grouping on it. What is left of the row starts at index
        // 0: in SELECT K, COUNT(*), the count is value 0.
        for (const QVariantList &row : query.packet().rows)
            rows.insert(row.first().toString(), row.mid(1));
        return rows;
    }

    // Cuts a timestamp to its day and hour, the key that the hour figures are grouped by.
    // 2026-03-10 11:05:00 becomes "2026-03-10 11" on both databases: in SQLite as the first 13
    // characters of the text, in PostgreSQL by formatting.
    QString hourOf(const char *column) const
    {
        return GetParam() == DbKind::SQLite ? QStringLiteral("SUBSTR(%1, 1, 13)").arg(QLatin1String(column))
                                            : QStringLiteral("TO_CHAR(%1, 'YYYY-MM-DD HH24')").arg(QLatin1String(column));
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
};

// The database's own reckoning of the same figures: minutes from the stored text, late against
// the stored maximum, medians by row numbers, the 90th percentile by percentile_cont.
const QString minutes = QStringLiteral(
    "(CAST(SUBSTR(P.QTTEMPOPEDKIV, 1, 2) AS INTEGER) * 60 + CAST(SUBSTR(P.QTTEMPOPEDKIV, 3, 2) AS INTEGER))");

// Wraps a statement that yields a key K and minutes M, and takes the mean of the middle one or two
// rows of each key. The integer divisions choose them: with C = 5 both give row 3, with C = 4 they
// give rows 2 and 3, so 10, 20, 30, 40 has the median 25.
QString medianBy(const QString &rows)
{
    return QStringLiteral("SELECT K, AVG(M) FROM (SELECT K, M, ROW_NUMBER() OVER (PARTITION BY K ORDER BY M) AS R, "
                          "COUNT(*) OVER (PARTITION BY K) AS C FROM (%1) T) W "
                          "WHERE R IN ((C + 1) / 2, (C + 2) / 2) GROUP BY K").arg(rows);
}

TEST_P(ReportCli, FiguresOfSimulatedDaysAreTheDatabases)
{
    const Outcome simulate = run(admin, with({"simulate", "--dias-historico", "2", "--linhas-dia", "300", "--quantidade", "0",
                                          "--seed", "3"}));
    ASSERT_EQ(simulate.code, 0) << simulate.text();
    // The period is taken from the orders themselves, and before the closing below, because the
    // closing moves the kitchen's orders out of PEDIDOKIV and these two queries look only there.
    const QDate first = db->scalar("SELECT MIN(DTPEDIDOKIV) AS DT FROM PEDIDOKIV").toDateTime().date();
    const QDate last = db->scalar("SELECT MAX(DTPEDIDOKIV) AS DT FROM PEDIDOKIV").toDateTime().date();
    ASSERT_EQ(first.daysTo(last), 1);
    // The kitchen's board closes the days: its orders go to the history, the bar's stay staged.
    const Outcome closing = run(admin, with({"setFinalizaPedidos", "0001", "01", "--caixa", "001"}));
    ASSERT_EQ(closing.code, 0) << closing.text();
    // These three checks make sure that both tables hold a fair number of orders. If either were
    // empty, the comparison would pass without showing that the report joins the board and the
    // history.
    ASSERT_GT(db->scalar("SELECT COUNT(*) FROM PEDIDOKIVHIST WHERE CDSETOR = '01' AND CDCAIXAFIN = '001'").toInt(), 100);
    ASSERT_EQ(db->scalar("SELECT COUNT(*) FROM PEDIDOKIV WHERE CDSETOR = '01'").toInt(), 0);
    ASSERT_GT(db->scalar("SELECT COUNT(*) FROM PEDIDOKIV WHERE CDSETOR = '02'").toInt(), 20);
    // Both together, as the database holds them.
    const QString allOrders = QStringLiteral(
        "(SELECT CDFILIAL, NRPEDIDOKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, QTTEMPOPEDKIV, QTMAXPEDKIV, CDSETOR, DTULTATU, "
        "NULL AS DTFINPEDKIV FROM PEDIDOKIV UNION ALL SELECT CDFILIAL, NRPEDIDOKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, "
        "QTTEMPOPEDKIV, QTMAXPEDKIV, CDSETOR, DTULTATU, DTFINPEDKIV FROM PEDIDOKIVHIST)");
    // UNION ALL keeps rows that are alike. The line number is not selected, so two lines of one
    // order with the same product, quantity and status look identical here, and a plain UNION
    // would lose the quantity of one of them.
    const QString allLines = QStringLiteral(
        "(SELECT CDFILIAL, NRPEDIDOKIV, CDPRODUTO, QTPRODPEKIV, IDSITITPEDKIV FROM ITPEDIDOKIV UNION ALL "
        "SELECT CDFILIAL, NRPEDIDOKIV, CDPRODUTO, QTPRODPEKIV, IDSITITPEDKIV FROM ITPEDIDOKIVHIST)");

    // A folder that does not exist yet, two levels down.
    const QString folder = dir.filePath(QStringLiteral("relatorios/filial 0001"));
    const Outcome report = run(admin, with({"relatorio", "--filial", "0001", "--de", first.toString(Qt::ISODate), "--ate",
                                        last.toString(Qt::ISODate), "--saida", folder}));
    ASSERT_EQ(report.code, 0) << report.text();
    EXPECT_TRUE(report.out.contains(QStringLiteral("Histórico desde ") + first.toString(QStringLiteral("dd/MM/yyyy"))))
        << report.text();
    // Orders of products without a production sector are counted apart, as many as there are.
    const int noSector = db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 P WHERE P.CDSETOR = '' OR P.CDSETOR IS NULL")
                                        .arg(allOrders)).toInt();
    // With no such order in the data, the message checked next would have nothing to count, so the
    // test insists on at least one.
    ASSERT_GT(noSector, 0);
    EXPECT_TRUE(report.out.contains(QStringLiteral(" %1 pedidos de produtos sem setor de produção ficaram de fora").arg(noSector)))
        << report.text();
    EXPECT_TRUE(report.out.contains(QStringLiteral("Arquivos gravados em ") + folder + QLatin1Char(':'))) << report.text();
    for (const QString &name : fileNames) {
        EXPECT_TRUE(report.out.contains(QStringLiteral("  ") + name + QLatin1Char('\n'))) << name.toStdString();
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(name)).size() > 0) << name.toStdString();
    }

    // Per hour: orders, finished, late, median (and the 90th percentile where the database has one).
    const QString orders = QStringLiteral("SELECT %1 AS K, P.IDSTATUSPEDKIV AS S, %2 AS M, CAST(P.QTMAXPEDKIV AS INTEGER) AS X "
                                          "FROM %3 P WHERE P.CDFILIAL = '0001' AND P.CDSETOR <> ''")
                               .arg(hourOf("P.DTPEDIDOKIV"), minutes, allOrders);
    // Works by plain appending because the statement above ends inside its WHERE clause; anything
    // put after that clause, such as an ORDER BY, would break this.
    const QString finished = orders + QStringLiteral(" AND P.IDSTATUSPEDKIV = '4'");
    // After the key come the orders placed, those finished, and those finished late. Late is
    // strictly above the maximum: 30 minutes against a maximum of 30 is on time, 31 is not.
    const auto counts = keyed(QStringLiteral("SELECT K, COUNT(*), SUM(CASE WHEN S = '4' THEN 1 ELSE 0 END), "
                                             "SUM(CASE WHEN S = '4' AND M > X THEN 1 ELSE 0 END) FROM (%1) T GROUP BY K").arg(orders));
    const auto medians = keyed(medianBy(finished));
    const bool postgresql = GetParam() == DbKind::PostgreSQL;
    // PERCENTILE_CONT interpolates between ranks as the report does: for 10, 20, 30, 40 the 0.9
    // point lies 0.7 of the way from the third value to the fourth, giving 37. On SQLite the hash
    // stays empty and the column is not compared.
    const auto p90s = postgresql ? keyed(QStringLiteral("SELECT K, PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY M) "
                                                        "FROM (%1) T GROUP BY K").arg(finished))
                                 : QHash<QString, QVariantList>();

    const QList<QStringList> hours = readCsv(QDir(folder).filePath(SpeedReportFiles::HoursCsv));
    ASSERT_GT(hours.size(), 10);
    QHash<QString, QStringList> byHour;
    for (int r = 1; r < hours.size(); ++r) {
        const QStringList &row = hours[r];
        ASSERT_EQ(row.size(), 10) << r;
        // Builds the same key as hourOf(): the date, a space and the first two characters of the
        // hour, so "2026-03-10" and "11:00" give "2026-03-10 11".
        const QString key = row[0] + QLatin1Char(' ') + row[1].left(2);
        byHour.insert(key, row);
        SCOPED_TRACE(key.toStdString());
        // An hour can have a row only because orders were still open at its end. Nothing was
        // placed in it, so the database has no group for it, and the default of three zeros stands
        // in.
        const QVariantList count = counts.value(key, {0, 0, 0});
        EXPECT_EQ(row[2].toInt(), count[0].toInt());
        EXPECT_EQ(row[3].toInt(), count[1].toInt());
        // Without a finished order there is nothing to take a median or a share of: the four
        // columns must be blank, not zero, which would read as a measured figure.
        if (count[1].toInt() == 0) {
            EXPECT_EQ(row.mid(4, 4), QStringList({"", "", "", ""}));
            continue;
        }
        EXPECT_EQ(row[6].toInt(), count[2].toInt());
        // The share is a percentage with one decimal, rounded the same way here: 1 late of 3 gives
        // round(333.33) / 10 = 33.3.
        EXPECT_NEAR(row[7].toDouble(), std::round(1000.0 * count[2].toInt() / count[1].toInt()) / 10, 1e-9);
        // Half a unit of the first decimal is allowed, which covers a figure rounded to one
        // decimal in the file.
        EXPECT_NEAR(row[4].toDouble(), medians.value(key).value(0).toDouble(), 0.05);
        if (postgresql) {
            EXPECT_NEAR(row[5].toDouble(), p90s.value(key).value(0).toDouble(), 0.05);
        }
    }

    // Every hour of the two days: a row when an order was placed in it or open at its end, with
    // the open orders and the longest wait among them.
    int rows = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        for (int hour = 0; hour < 24; ++hour) {
            // Adding 3600 seconds carries the hour 23 over to midnight of the next day, which
            // QTime(24, 0) could not express.
            const QDateTime end = QDateTime(day, QTime(hour, 0)).addSecs(3600);
            Platform::Query open(db->connection());
            // An order is open at T if it was placed before T and had not left the board by then:
            // an unfinished one leaves at the closing that moved it to the history, if there was
            // one, a finished one at DTULTATU. The comparisons are strict, so an order finished
            // exactly at 12:00 is not open at the end of 11:00.
            open.setSql(QStringLiteral("SELECT COUNT(*) AS N, MIN(DTPEDIDOKIV) AS DTMIN FROM %1 P WHERE CDFILIAL = '0001' "
                                       "AND CDSETOR <> '' AND DTPEDIDOKIV < :T AND ((IDSTATUSPEDKIV <> '4' AND "
                                       "(DTFINPEDKIV IS NULL OR DTFINPEDKIV > :T)) OR (IDSTATUSPEDKIV = '4' AND DTULTATU > :T))")
                            .arg(allOrders));
            open.setParam(QStringLiteral("T"), end);
            open.open();
            const int openAtEnd = open.value(QStringLiteral("N")).toInt();
            const QDateTime oldest = open.value(QStringLiteral("DTMIN")).toDateTime();
            const QString key = day.toString(Qt::ISODate) + QStringLiteral(" %1").arg(hour, 2, 10, QLatin1Char('0'));
            SCOPED_TRACE(key.toStdString());
            const bool expected = counts.contains(key) || openAtEnd > 0;
            // Checked in both directions: a missing row fails, and so does a row for an hour in
            // which nothing was placed and nothing stayed open.
            ASSERT_EQ(byHour.contains(key), expected);
            if (!expected)
                continue;
            ++rows;
            EXPECT_EQ(byHour[key][8].toInt(), openAtEnd);
            // Whole minutes, with the rest cut off: 119 seconds count as 1. With nothing open the
            // cell is blank, so a wait of 0 minutes can be told from no wait at all.
            EXPECT_EQ(byHour[key][9], openAtEnd > 0 ? QString::number(oldest.secsTo(end) / 60) : QString());
        }
    }
    // byHour keeps one row per key and the loop sees only the two days, so this count is what
    // reveals a repeated hour or a row outside the period.
    EXPECT_EQ(rows, hours.size() - 1);

    // Per product: the finished orders that hold it, each once, their median and late ones; the
    // quantity on them. Cancelled lines count nowhere.
    const QString lines = QStringLiteral(
        "FROM %1 P JOIN %2 I ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV "
        "WHERE P.CDFILIAL = '0001' AND P.CDSETOR <> '' AND P.IDSTATUSPEDKIV = '4' "
        "AND (I.IDSITITPEDKIV IS NULL OR I.IDSITITPEDKIV <> 'C')").arg(allOrders, allLines);
    // DISTINCT counts an order once even when the product is on two of its lines. The order number
    // has to be among the columns, or two orders with equal minutes and maximum would fall
    // together as one.
    const QString held = QStringLiteral("SELECT DISTINCT I.CDPRODUTO AS K, P.NRPEDIDOKIV AS O, %1 AS M, "
                                        "CAST(P.QTMAXPEDKIV AS INTEGER) AS X %2").arg(minutes, lines);
    const auto productCounts = keyed(QStringLiteral("SELECT K, COUNT(*), SUM(CASE WHEN M > X THEN 1 ELSE 0 END) "
                                                    "FROM (%1) T GROUP BY K").arg(held));
    const auto productMedians = keyed(medianBy(held));
    // Sums over the joined lines, not over the distinct orders: two lines of one unit each in the
    // same order make one order but a quantity of 2.
    const auto quantities = keyed(QStringLiteral("SELECT I.CDPRODUTO, SUM(I.QTPRODPEKIV) %1 GROUP BY I.CDPRODUTO").arg(lines));
    // There must be a cancelled line in the data, otherwise leaving them out would not be tested.
    ASSERT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 I WHERE IDSITITPEDKIV = 'C'").arg(allLines)).toInt(), 0);

    const QList<QStringList> products = readCsv(QDir(folder).filePath(SpeedReportFiles::ProductsCsv));
    ASSERT_EQ(products.size() - 1, productCounts.size());
    // Starts above any real median, so the first row passes; from then on each median must be no
    // greater than the one before, as the products are listed from slowest to fastest.
    double previous = 1e9;
    for (int r = 1; r < products.size(); ++r) {
        const QStringList &row = products[r];
        ASSERT_EQ(row.size(), 8) << r;
        SCOPED_TRACE(row[0].toStdString());
        EXPECT_EQ(row[1], db->scalar("SELECT NMPRODUTO FROM PRODUTO WHERE CDPRODUTO = :P", {{"P", row[0]}}).toString());
        EXPECT_EQ(row[2].toInt(), productCounts.value(row[0]).value(0).toInt());
        EXPECT_NEAR(row[3].toDouble(), quantities.value(row[0]).value(0).toDouble(), 1e-6);
        EXPECT_NEAR(row[4].toDouble(), productMedians.value(row[0]).value(0).toDouble(), 0.05);
        EXPECT_EQ(row[6].toInt(), productCounts.value(row[0]).value(1).toInt());
        EXPECT_LE(row[4].toDouble(), previous);
        previous = row[4].toDouble();
    }
}

// Runs the fixture's tests once for each database kind, with the kind's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, ReportCli, kBothDatabases, dbKindName);

// --- the page in a browser

/// Pixels of the image within a few steps of the colour.
int pixelsLike(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 6, so a red of 47 accepts 41 to 53. Edge pixels
            // blended further than that into the background are not counted.
            if (qAbs(c.red() - colour.red()) <= 6 && qAbs(c.green() - colour.green()) <= 6
                && qAbs(c.blue() - colour.blue()) <= 6)
                ++n;
        }
    return n;
}

TEST(ReportPage, OpensInAHeadlessBrowserWithNothingFetched)
{
    auto db = TestDatabase::create(DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    const QStringList conexao = {QStringLiteral("--conexao"), db->connectionString()};
    for (const QStringList &args : {QStringList{"simulate", "--dias-historico", "3", "--linhas-dia", "300", "--quantidade", "0", "--seed", "5"},
                                    QStringList{"simulate", "--quantidade", "12", "--seed", "6"},
                                    QStringList{"getPedido", "--filial", "0001", "--caixa", "002"}}) {
        const Outcome step = run(admin, args + conexao);
        ASSERT_EQ(step.code, 0) << args.join(' ').toStdString() << "\n" << step.text();
    }
    QTemporaryDir folder;
    const Outcome report = run(admin, QStringList{"relatorio", "--filial", "0001", "--saida", folder.path()} + conexao);
    ASSERT_EQ(report.code, 0) << report.text();
    const QString page = folder.filePath(SpeedReportFiles::Page);

    // Everything the page shows is in it: no address but data ones, no script.
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("url("), Qt::CaseInsensitive));
    static const QRegularExpression address(QStringLiteral("(?:src|href)=\"([^\"]*)\""));
    int images = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        // Only the first 80 characters go into the message, since an embedded image makes an
        // address very long.
        ASSERT_TRUE(target.startsWith(QStringLiteral("data:image/png;base64,"))) << target.left(80).toStdString();
        QImage image;
        // 22 is the length of "data:image/png;base64,", the prefix just checked; what follows it
        // is the encoded image.
        ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(target.mid(22).toLatin1()), "PNG"));
        // The images are told apart by their order in the page: the time chart first, the late
        // chart second. Each must equal the file of that chart saved beside the page.
        EXPECT_TRUE(image == QImage(folder.filePath(images == 0 ? SpeedReportFiles::TimeChart : SpeedReportFiles::LateChart)))
            << "image " << images;
        ++images;
    }
    EXPECT_EQ(images, 2);

    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // A machine without the browser fails the test instead of skipping it, so the page is never
    // left unopened without notice.
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is one of the packages ./kiv installs";
    QTemporaryDir profile;
    const QString shot = folder.filePath(QStringLiteral("tela.png"));
    // The new profile folder keeps settings and state of earlier runs out. The fixed colour
    // profile and window size matter to the checks below, which compare exact dimensions and
    // near-exact colours.
    QStringList args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                        "--disable-background-networking", "--disable-component-update", "--disable-sync",
                        "--user-data-dir=" + profile.path(), "--hide-scrollbars", "--force-color-profile=srgb",
                        "--window-size=1100,1500", "--screenshot=" + shot};
    // Chromium refuses to start as root with its sandbox on, as happens when the tests run in a
    // container.
    if (geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    const Outcome browser = run(chromium, args << QUrl::fromLocalFile(page).toString());
    ASSERT_EQ(browser.code, 0) << browser.text();

    // The browser drew the page with both charts in it: the bars of each in their colours.
    const QImage screen(shot);
    // A screenshot that was not written loads as a null image of size 0 by 0, so this also catches
    // a browser that exits with 0 without drawing anything.
    ASSERT_EQ(screen.size(), QSize(1100, 1500)) << browser.text();
    EXPECT_GT(pixelsLike(screen, QColor(47, 111, 208)), 5000);  // median bars
    EXPECT_GT(pixelsLike(screen, QColor(224, 138, 0)), 500);    // 90th percentile marks
    EXPECT_GT(pixelsLike(screen, QColor(217, 83, 79)), 5000);   // late share bars
}

// --- usage and failures

TEST(ReportCliUsage, WrongOptionsAreAUsageErrorAndWriteNothing)
{
    // In order: no branch, a sector without a branch, a date in the wrong form, a day that does
    // not exist, a period that ends before it begins, and a stray word.
    const QList<QStringList> cases = {
        {"relatorio"},
        {"relatorio", "--setor", "01"},
        {"relatorio", "--filial", "0001", "--de", "10/03/2026"},
        {"relatorio", "--filial", "0001", "--ate", "2026-02-30"},
        {"relatorio", "--filial", "0001", "--de", "2026-03-12", "--ate", "2026-03-11"},
        {"relatorio", "--filial", "0001", "hoje"},
    };
    for (const QStringList &args : cases) {
        QTemporaryDir folder;
        // The database path lies in the same folder that serves as the working directory. Both a
        // database file and report files written to the default place would therefore show in the
        // listing below, which must stay empty.
        const Outcome r = run(admin, args + QStringList{"--conexao", "Provider=SQLite;Data Source=" + folder.filePath("kiv.db")},
                          folder.path());
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.text();
        EXPECT_TRUE(r.err.contains(QStringLiteral("uso: kiv-admin relatorio --filial F"))) << r.text();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()) << args.join(' ').toStdString();
    }
}

TEST(ReportCliUsage, WithoutSaidaTheFilesGoToTheCurrentFolder)
{
    auto db = TestDatabase::create(DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    QTemporaryDir folder;
    const Outcome r = run(admin, {"relatorio", "--filial", "0001", "--conexao", db->connectionString()}, folder.path());
    ASSERT_EQ(r.code, 0) << r.text();
    // fileNames is constant and not in alphabetical order, so a copy is sorted to match the folder
    // listing. Comparing whole lists also rules out extra files left behind.
    QStringList names = fileNames;
    names.sort();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), names);
    // An empty branch: the page says so, and the tables have their headings only.
    EXPECT_TRUE(r.out.contains(QStringLiteral("0 pedidos, 0 finalizados, 0 em aberto agora"))) << r.text();
    EXPECT_EQ(readCsv(QDir(folder.path()).filePath(SpeedReportFiles::HoursCsv)).size(), 1);
}

// The tables in the form a spreadsheet of the locale reads: Brazilian (semicolon, decimal comma,
// a byte order mark) where the locale is pt_BR or --csv br asks for it, RFC 4180 otherwise; the
// same cells either way. Standard error stays empty, as cron mails it.
TEST(ReportCliCsv, FormFollowsTheLocaleUnlessAskedFor)
{
    auto db = TestDatabase::create(DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    QTemporaryDir folder;
    const Outcome simulate = run(admin, {"simulate", "--quantidade", "30", "--seed", "4", "--dias-historico", "3",
                                         "--linhas-dia", "80", "--conexao", db->connectionString()}, folder.path());
    ASSERT_EQ(simulate.code, 0) << simulate.text();
    const QDate today = QDate::currentDate();
    // The period ends yesterday, so its hours are all over. The four reports below run at
    // different moments, and an hour still running would be measured up to a different "now" in
    // each.
    const QStringList period = {"--de", today.addDays(-3).toString(Qt::ISODate), "--ate", today.addDays(-1).toString(Qt::ISODate)};

    struct Case { const char *name; const char *locale; QStringList option; bool brazilian; };
    // Each form is reached in two ways, by the locale alone and by the option against the locale,
    // which shows that --csv has precedence over LC_ALL.
    const Case cases[] = {
        {"CLocale", "C.UTF-8", {}, false},
        {"BrazilianLocale", "pt_BR.UTF-8", {}, true},
        {"AskedForBrazilian", "C.UTF-8", {"--csv", "br"}, true},
        {"AskedForStandard", "pt_BR.UTF-8", {"--csv", "padrao"}, false},
    };
    QMap<QString, QList<QStringList>> cellsByFile;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        const Outcome r = run(admin, QStringList{"relatorio", "--filial", "0001", "--saida", out.path(), "--conexao",
                                                 db->connectionString()} + period + c.option,
                              folder.path(), QString::fromLatin1(c.locale));
        ASSERT_EQ(r.code, 0) << r.text();
        EXPECT_TRUE(r.err.isEmpty()) << r.text();
        for (const char *name : {SpeedReportFiles::HoursCsv, SpeedReportFiles::ProductsCsv}) {
            QFile file(out.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            const QByteArray bytes = file.readAll();
            EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.brazilian) << name;
            QString text = QString::fromUtf8(bytes);
            // The mark would otherwise stand before the first heading and make the startsWith
            // checks and the cell comparison fail.
            text.remove(QChar(0xFEFF));
            const QString header = text.section(QLatin1Char('\n'), 0, 0);
            EXPECT_TRUE(header.startsWith(c.brazilian ? QStringLiteral("Data;Hora;") : QStringLiteral("Data,Hora,"))
                        || header.startsWith(c.brazilian ? QStringLiteral("Produto;Nome;") : QStringLiteral("Produto,Nome,")))
                << header.toStdString();
            // Back to the standard form, cell by cell: a Brazilian file holds the same values.
            QList<QStringList> cells;
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                // The Brazilian lines are split without regard to quotes, so the comparison relies
                // on data in which no cell holds a semicolon or a quoted text. Only cells made
                // wholly of digits, one comma and digits are changed: "27,5" becomes "27.5", while
                // a name with a comma stays as it is.
                QStringList row = c.brazilian ? line.split(QLatin1Char(';')) : PacketCsv::read(line + '\n').value(0);
                if (c.brazilian)
                    for (QString &cell : row)
                        if (QRegularExpression(QStringLiteral("^\\d+,\\d+$")).match(cell).hasMatch())
                            cell.replace(QLatin1Char(','), QLatin1Char('.'));
                cells << row;
            }
            ASSERT_GT(cells.size(), 1) << name << ": the simulated days left no rows";
            const QString key = QString::fromLatin1(name);
            // The first case, the standard form, becomes the reference for each file; the other
            // three are compared with it.
            if (!cellsByFile.contains(key))
                cellsByFile.insert(key, cells);
            else
                EXPECT_EQ(cells, cellsByFile.value(key)) << name;
        }
    }
    // the simulated days give some figures with a fraction: the decimal mark was put to the test
    int fractions = 0;
    for (const QList<QStringList> &cells : cellsByFile)
        for (const QStringList &row : cells)
            fractions += int(std::count_if(row.begin(), row.end(), [](const QString &cell) {
                // By now all cells are in the standard form, so a fraction is digits, a point and
                // digits. Whole numbers, dates and names do not match.
                return QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(cell).hasMatch();
            }));
    EXPECT_GT(fractions, 0);

    QTemporaryDir out;
    // An unknown value for --csv counts as a usage error, with exit code 2, and the message names
    // the two accepted values.
    const Outcome wrong = run(admin, {"relatorio", "--filial", "0001", "--csv", "excel", "--saida", out.path(), "--conexao",
                                      db->connectionString()}, folder.path());
    EXPECT_EQ(wrong.code, 2) << wrong.text();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("--csv é br ou padrao"))) << wrong.text();
}

TEST(ReportCliUsage, AnUnreachableDatabaseExitsOneWithoutThePassword)
{
    const QString password = QStringLiteral("Segr3do-Relatorio-77");
    QTemporaryDir folder;
    // Port 1 of the local machine normally has no listener, so the connection is refused at once
    // instead of waiting for a timeout. The options themselves are valid, hence exit code 1 and
    // not 2.
    const Outcome r = run(admin, {"relatorio", "--filial", "0001", "--saida", folder.filePath("saida"), "--conexao",
                              "Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv;Password=" + password});
    EXPECT_EQ(r.code, 1) << r.text();
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    // Both streams are searched, since a driver's error text or an echoed connection string could
    // carry the password into either.
    EXPECT_FALSE((r.out + r.err).contains(password)) << r.text();
    // The output folder must not exist after the failure, so the command may create it only once
    // the database has answered.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("saida")));
}

} // namespace
