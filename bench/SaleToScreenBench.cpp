/*
 * Measures how long a sale takes to reach the live board: a writer thread commits one order at a
 * time, and the board window, running on its own timers, is watched for the first paint that
 * follows its reading of that order. run() fills the database, lets the board settle, then pairs
 * each commit time with a paint time and gathers the timings of the board's change probes
 * alongside. Both times come from one QElapsedTimer, so they can be subtracted although two
 * threads take them. append() stores a result as a CSV row, and appendSection() later turns those
 * rows into a report section and counts the limits missed.
 */
#include "SaleToScreenBench.h"
#include "BenchHost.h"
#include "BenchReport.h"
#include "ScenarioSales.h"
#include "Statistics.h"

#include "board/TfrmContrPed.h"
#include "board/VigiaPedidos.h"
#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "platform/Worker.h"
#include "support/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

namespace {

using Bench::median;
using Bench::p95;

using Bench::kCaixa;
using Bench::kFilial;
using Bench::kLoja;
using Bench::kSetor;
constexpr int kFinishedToday = 1000, kLinesPerOrder = 4;

void progress(const QString &text)
{
    QTextStream(stderr) << "kiv-bench: " << text << Qt::endl;
}

/// The writer's thread's own connection and sales.
struct Writer
{
    // Declared before sales, which is built on it: members are destroyed in reverse order, so the
    // connection outlives the sales object.
    std::unique_ptr<Platform::Connection> connection;
    std::unique_ptr<ScenarioSales> sales;
};

/// The highest order number the board read at its last refresh.
QString highestRead(const Cli_Ovt05200::TfrmContrPed &board)
{
    // Serves both as the baseline before a sale and as the test at each paint, so the two values
    // come from the same source.
    return Cli_Ovt05200::VigiaPedidos::resumoDaLeitura(board.lastRead()).ultimoPedido;
}

/// Notes the first paint of the board's window after the board read an order above a number.
class PaintWatch : public QObject
{
public:
    // The filter sits on the application, not on the window, because paint events are delivered to
    // child widgets too. The clock is held by reference and must outlive the watch.
    PaintWatch(Cli_Ovt05200::TfrmContrPed &board, const QElapsedTimer &clock) : m_board(board), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    // Arms the watch for one sale. It must be called before the sale is posted: it clears the
    // previous paint time, which would otherwise end the next wait at once.
    void await(const QString &above)
    {
        m_above = above;
        m_paintedNs = -1;
    }
    qint64 paintedNs() const { return m_paintedNs; }

protected:
    // Takes the time as the paint event is about to be delivered, and only for the first match
    // after await(). The numbers are compared as text, so a later order counts as higher only
    // while the numbers have the same length: "0999" < "1000", but "999" > "1000". The event is
    // passed on, so the window still paints.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_paintedNs < 0 && !m_above.isNull()) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == &m_board && highestRead(m_board) > m_above)
                m_paintedNs = m_clock.nsecsElapsed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Cli_Ovt05200::TfrmContrPed &m_board;
    const QElapsedTimer &m_clock;
    // Null until the first await(), which keeps the watch idle while the board opens and settles.
    QString m_above;
    qint64 m_paintedNs = -1;
};

} // namespace

// m_db is built from m_options, since the parameter has already been moved from; m_options must
// therefore stay declared before m_db in the class.
SaleToScreenBench::SaleToScreenBench(Options options)
    : m_options(std::move(options)), m_db(m_options.kind, m_options.name, m_options.workDir)
{
}

SaleToScreenBench::Result SaleToScreenBench::run()
{
    const QString hostDir = QDir(m_options.workDir).filePath(QStringLiteral("host-%1-tela").arg(m_options.name));
    Support::ScriptedDialogService &dialogs = setUpBenchHost(hostDir, m_db.connectionString(), kFilial, kLoja, kCaixa);

    // the point of sale: a thread and a connection of its own
    Writer *writer = nullptr;
    // The factory sets writer as it builds the state, so writer is null until then and is
    // dereferenced only inside jobs given to pos. The returned shared_ptr<void> still destroys a
    // Writer, because it keeps the deleter it was made with.
    Platform::Worker pos([this, &writer] {
        auto state = std::make_shared<Writer>();
        state->connection = m_db.connect();
        state->sales = std::make_unique<ScenarioSales>(*state->connection, kFilial, kLoja, kCaixa, kSetor);
        writer = state.get();
        return std::shared_ptr<void>(state);
    });
    progress(QStringLiteral("tela (%1): %2 pedidos finalizados hoje, %3 em aberto")
                 .arg(BenchDatabase::kindName(m_options.kind))
                 .arg(kFinishedToday)
                 .arg(m_options.orders));
    pos.run([&] { writer->sales->addOrders(kFinishedToday, 3, 60, 360); });
    QString setor;
    // Called before the open orders exist, so it meets the thousand orders just added but none of
    // those the board is to show as open.
    const auto staged = Srv_Ovt05200::getPedido(setor, kFilial, kCaixa, QDate::currentDate());
    if (staged.isFailure())
        throw Platform::Failure(staged.failureText());
    // finishAll() has to precede the second addOrders(), or the open orders would be finished with
    // the rest. ANALYZE then gives PostgreSQL's planner statistics that include the rows just
    // loaded.
    pos.run([&] {
        writer->sales->finishAll();
        writer->sales->addOrders(m_options.orders, kLinesPerOrder, 1, 29);
        if (m_options.kind == Platform::DbKind::PostgreSQL)
            writer->connection->execute(QStringLiteral("ANALYZE"));
    });

    auto board = std::make_unique<Cli_Ovt05200::TfrmContrPed>();
    board->InicializaForm();
    if (!m_options.watcher)
        board->changeWatch()->timer()->stop();
    board->show();
    QElapsedTimer clock;
    clock.start();
    PaintWatch paints(*board, clock);
    Result result;
    QList<double> probes, reads;
    qint64 probeNs = 0;
    bool counting = false;
    // Probes made while the board settles are left out through counting. Those that read the
    // tables enter both lists, so the overall median covers them too.
    QObject::connect(board->changeWatch(), &Cli_Ovt05200::VigiaPedidos::sondou, [&](qint64 ns, bool consultou) {
        if (!counting)
            return;
        probes << double(ns) / 1e6;
        if (consultou)
            reads << double(ns) / 1e6;
        probeNs += ns;
    });
    // Waits while handling events, because the board's timers and paints need this thread's event
    // loop; a plain sleep would hold them up.
    const auto runFor = [](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    runFor(5000);  // the board settles: its first probes, statements prepared

    const int refreshesBefore = board->changeWatch()->atualizacoes();
    const qint64 begin = clock.nsecsElapsed();
    counting = true;
    struct Commit
    {
        qint64 ns = -1;
    };
    // Each sale starts after a pause of 1,000 to 2,999 ms, so commits fall at varied points of the
    // probe's cycle.
    for (int i = 0; i < m_options.sales; ++i) {
        // a moment anywhere in the probe's second, and past the last sale's refresh
        runFor(1000 + int(QRandomGenerator::global()->bounded(2000)));
        const QString above = highestRead(*board);
        paints.await(above);
        bool committed = false;
        qint64 commitNs = -1;
        // The commit time is read on the writer's thread as soon as addOrders() returns; the
        // second function only hands it over. Taking the time there would add the delay of the
        // board's event loop to the commit.
        pos.post(
            board.get(),
            [&writer, &clock] {
                writer->sales->addOrders(1, kLinesPerOrder, 0, 0);
                return Commit{clock.nsecsElapsed()};
            },
            [&](Commit c) {
                commitNs = c.ns;
                committed = true;
            });
        QElapsedTimer waited;
        waited.start();
        // Waits for both because the commit's callback and the paint may arrive in either order.
        // With a commit at 5,000 ms and a paint at 5,840 ms the sample is 840 ms.
        while ((!committed || paints.paintedNs() < 0) && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!committed || paints.paintedNs() < 0)
            throw Platform::Failure(QStringLiteral("a venda %1 não apareceu no quadro em 30 s").arg(i + 1));
        progress(QStringLiteral("tela: venda %1 no quadro após %2 ms").arg(i + 1).arg(double(paints.paintedNs() - commitNs) / 1e6, 0, 'f', 0));
        result.samples << double(paints.paintedNs() - commitNs) / 1e6;
        // A message from the board ends the run with a failure, so no result is returned for it.
        if (!dialogs.shown.isEmpty())
            throw Platform::Failure(QStringLiteral("o quadro mostrou uma mensagem: %1").arg(dialogs.shown.first().text));
    }
    const double span = double(clock.nsecsElapsed() - begin);
    counting = false;
    // Read before the board is destroyed, as the counter belongs to its change watcher.
    result.refreshes = board->changeWatch()->atualizacoes() - refreshesBefore;
    board.reset();
    Support::DialogService::install(nullptr);

    result.median = median(result.samples);
    result.p95 = p95(result.samples);
    result.probes = int(probes.size());
    result.probeMedian = median(probes);
    result.probeReadMedian = median(reads);
    // Both figures are in nanoseconds: 600 probes of 0.5 ms over 600 s give 0.3 / 600 = 0.0005,
    // reported as 0.050 %.
    result.probeShare = span > 0 ? double(probeNs) / span : 0;
    progress(QStringLiteral("tela (%1): %2 vendas, da venda ao quadro mediana %3 ms, p95 %4 ms; %5 sondagens, "
                            "mediana %6 ms (%7 ms as que leram), %8 % de um núcleo; %9 atualizações antecipadas")
                 .arg(BenchDatabase::kindName(m_options.kind))
                 .arg(result.samples.size())
                 .arg(result.median, 0, 'f', 0)
                 .arg(result.p95, 0, 'f', 0)
                 .arg(result.probes)
                 .arg(result.probeMedian, 0, 'f', 3)
                 .arg(result.probeReadMedian, 0, 'f', 3)
                 .arg(100 * result.probeShare, 0, 'f', 3)
                 .arg(result.refreshes));
    return result;
}

namespace {
// The order must match the values in append(). appendSection() finds columns by these names, so a
// renamed column has to be renamed there as well.
const QStringList kColumns = {"db", "sales", "median_ms", "p95_ms", "probes", "probe_median_ms",
                              "probe_read_median_ms", "probe_core_share", "refreshes", "samples_ms"};
}

void SaleToScreenBench::append(const QString &file, const QString &db, const Result &r)
{
    // Joined with semicolons below, so that all samples stay in one field when a row is split at
    // its commas.
    QStringList samples;
    for (double v : r.samples)
        samples << QString::number(v, 'f', 1);
    BenchReport::append(file, kColumns,
                        {db, QString::number(r.samples.size()), QString::number(r.median, 'f', 1),
                         QString::number(r.p95, 'f', 1), QString::number(r.probes), QString::number(r.probeMedian, 'f', 4),
                         QString::number(r.probeReadMedian, 'f', 4), QString::number(r.probeShare, 'f', 6),
                         QString::number(r.refreshes), samples.join(QLatin1Char(';'))});
}

int SaleToScreenBench::appendSection(const QString &file, const QString &outDir)
{
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return 0;  // a run without this scenario
    const QByteArray csv = in.readAll();
    QStringList lines = QString::fromUtf8(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header without rows adds no section and counts as nothing missed.
    if (lines.size() < 2)
        return 0;
    const QStringList header = lines.takeFirst().split(QLatin1Char(','));
    QString markdown;
    QTextStream out(&markdown);
    // The order counts and line counts are written out in this text, so a change to the constants
    // above or to the orders option needs a change here.
    out << "\n## Sale to screen\n\nAt rush (1,000 orders finished today, 60 open orders of 4 lines): the board runs live "
           "(its 15-second timer and its change watcher, which asks the database every second), another thread writes "
           "one new order of 4 lines at a time on a connection of its own, 1 to 3 s apart. A sale is timed from the "
           "return of its commit to the first paint of the window after the board read it. The probe is timed on the "
           "board's worker, where it runs; its share of one core is the probes' time over the time the sales took "
           "(wall time, so at most that much of a core).\n\n"
        << "| Database | Sales | Sale to screen, median | p95 | Probes | Probe, median | Probe that read the tables, "
           "median | Probe, share of one core | Refreshes it started |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    int missed = 0;
    QStringList checks;
    for (const QString &line : lines) {
        const QStringList values = line.split(QLatin1Char(','));
        // An unknown column yields an empty string, which reads as 0 when turned into a number.
        const auto v = [&](const char *column) { return values.value(int(header.indexOf(QLatin1String(column)))); };
        const QString db = v("db") == QLatin1String("sqlite") ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
        const double share = v("probe_core_share").toDouble();
        out << "| " << db << " | " << v("sales") << " | " << v("median_ms") << " ms | " << v("p95_ms") << " ms | "
            << v("probes") << " | " << v("probe_median_ms") << " ms | " << v("probe_read_median_ms") << " ms | "
            << QString::number(100 * share, 'f', 3) << " % | " << v("refreshes") << " |\n";
        // Each database gets two checks, so one row adds at most 2 to the count returned.
        const auto check = [&](bool ok, const QString &what) {
            checks << QStringLiteral("- %1 — **%2**").arg(what, ok ? QStringLiteral("met") : QStringLiteral("missed"));
            missed += ok ? 0 : 1;
        };
        // Judges the figure as stored, with one decimal: 2,000.04 ms was written as 2000.0 and
        // meets the limit.
        check(v("p95_ms").toDouble() <= 2000, QStringLiteral("%1, sale to screen at rush: p95 %2 ms (at most 2,000)").arg(db, v("p95_ms")));
        check(v("probe_median_ms").toDouble() <= 2 && share <= 0.01,
              QStringLiteral("%1, the probe: %2 ms median, %3 % of one core (at most 2 ms and 1 %)")
                  .arg(db, v("probe_median_ms"), QString::number(100 * share, 'f', 3)));
    }
    out << "\n" << checks.join(QLatin1Char('\n')) << "\n";
    out.flush();
    // The section is appended to the report, so a second call adds it again, while the CSV copy is
    // replaced each time.
    QFile md(QDir(outDir).filePath(QStringLiteral("latest.md")));
    QFile copy(QDir(outDir).filePath(QStringLiteral("latest-sale-to-screen.csv")));
    if (!md.open(QIODevice::WriteOnly | QIODevice::Append) || md.write(markdown.toUtf8()) < 0
        || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(csv) < 0)
        throw Platform::Failure(QStringLiteral("não foi possível gravar o relatório em %1").arg(outDir));
    QTextStream(stderr) << markdown;
    return missed;
}
