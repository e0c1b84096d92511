// kiv-bench: the board refresh benchmarks. bench/run.sh runs the whole set; each command here
// is one step of it, so every scenario runs in a process of its own (its peak memory is its own).
//   kiv-bench prepare --kind sqlite|postgresql --name DB --work DIR   schema and demo base
//   kiv-bench run --kind K --name DB --work DIR --scenario quiet|rush|history|orders|boards|backlog
//                 [--days N] [--orders N] [--refreshes N] [--steps N] [--warmup N] [--openings N] [--no-floor] [--keep-floor]
//                 [--boards N --board I [--period MS]] [--keys ROUNDS [--key-every MS] [--key-idle MS] [--stall MS]]
//                 --out RESULTS.csv
//     (--keys: after the timed refreshes, that many rounds of a refresh with keypad keys posted to
//      the window meanwhile, each timed from its posting until handled; --stall: on PostgreSQL one of
//      the board's server processes, each in turn, stopped that long as each of those refreshes starts)
//     (--boards: N processes started together, one per board I = 0..N-1, on one database; --replays
//      is accepted and ignored: the floor is one replay of every timed refresh)
//   kiv-bench tela --kind K --name DB --work DIR [--sales N] [--sem-vigia] --out SALE-TO-SCREEN.csv
//     sale to screen at rush (--sem-vigia: with the refresh timer alone, for comparison)
//   kiv-bench ocr --kind K --name DB --work DIR --admin KIV-ADMIN [--seconds N] [--round-every S] [--sales N]
//                 [--check-every S] [--seed N] --out DIR
//     a rush of kiv-admin simulate --fracoes read back from the board's picture by OCR (exit 3: a mismatch)
//   kiv-bench drop --kind K --name DB --work DIR
//   kiv-bench copy --kind K --name DB --work DIR --to NAME   a copy synced to disk (bench/compare.sh)
//   kiv-bench report --in RESULTS.csv [--tela SALE-TO-SCREEN.csv] --out DIR
//   kiv-bench estimativa --kind K --name DB --work DIR   the pickup screen's wait estimate against
//     the finished orders' times: one CSV line (orders,estimated,median_error,p90_error,median_actual)
#include "BenchDatabase.h"
#include "BenchReport.h"
#include "EstimateBench.h"
#include "KeyProbe.h"
#include "OcrRushBench.h"
#include "RefreshBench.h"
#include "SaleToScreenBench.h"

#include "platform/Failure.h"
#include "suite/Suite.h"
#include "support/Clock.h"

#include <QApplication>
#include <QTextStream>

namespace {

QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const int i = int(args.indexOf(QStringLiteral("--") + name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int number(const QStringList &args, const QString &name, int fallback)
{
    bool ok = false;
    const int value = option(args, name, QString::number(fallback)).toInt(&ok);
    if (!ok || value < 0)
        throw Platform::Failure(QStringLiteral("--%1 pede um número").arg(name));
    return value;
}

BenchDatabase database(const QStringList &args)
{
    const Platform::DbKind kind = BenchDatabase::kindOf(option(args, QStringLiteral("kind")));
    if (kind == Platform::DbKind::Unknown)
        throw Platform::Failure(QStringLiteral("--kind sqlite ou postgresql"));
    return BenchDatabase(kind, option(args, QStringLiteral("name")), option(args, QStringLiteral("work")));
}

QString fixed(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

int run(const QStringList &args)
{
    const QString command = args.value(0);
    if (command == QLatin1String("prepare")) {
        BenchDatabase db = database(args);
        db.create();
        auto connection = db.connect();
        Suite::createSchema(*connection);
        Suite::writeDemoData(*connection);
        return 0;
    }
    if (command == QLatin1String("drop")) {
        database(args).drop();
        return 0;
    }
    if (command == QLatin1String("copy")) {
        database(args).copyTo(option(args, QStringLiteral("to")));
        return 0;
    }
    if (command == QLatin1String("report")) {
        int missed = BenchReport::write(option(args, QStringLiteral("in")), option(args, QStringLiteral("out")));
        missed += SaleToScreenBench::appendSection(option(args, QStringLiteral("tela")), option(args, QStringLiteral("out")));
        return missed > 0 ? 3 : 0;
    }
    if (command == QLatin1String("estimativa")) {
        const BenchDatabase db = database(args);
        qputenv("KIV_CONEXAO", db.connectionString().toUtf8());
        const EstimateBench::Result r = EstimateBench::run(QStringLiteral("0001"));
        QTextStream(stdout) << r.orders << ',' << r.estimated << ',' << fixed(r.medianError) << ',' << fixed(r.p90Error)
                            << ',' << fixed(r.medianActual) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("tela")) {
        const BenchDatabase db = database(args);
        SaleToScreenBench::Options options;
        options.kind = db.kind();
        options.name = db.name();
        options.workDir = option(args, QStringLiteral("work"));
        options.sales = qMax(1, number(args, QStringLiteral("sales"), 20));
        options.watcher = !args.contains(QStringLiteral("--sem-vigia"));
        SaleToScreenBench bench(options);
        SaleToScreenBench::append(option(args, QStringLiteral("out")), BenchDatabase::kindName(db.kind()), bench.run());
        return 0;
    }
    if (command == QLatin1String("ocr")) {
        const BenchDatabase db = database(args);
        OcrRushBench::Options options;
        options.kind = db.kind();
        options.name = db.name();
        options.workDir = option(args, QStringLiteral("work"));
        options.admin = option(args, QStringLiteral("admin"));
        options.outDir = option(args, QStringLiteral("out"), options.workDir);
        options.seconds = qMax(1, number(args, QStringLiteral("seconds"), 900));
        options.roundEvery = qMax(1, number(args, QStringLiteral("round-every"), 10));
        options.salesPerRound = qMax(1, number(args, QStringLiteral("sales"), 2));
        options.checkEvery = qMax(1, number(args, QStringLiteral("check-every"), 30));
        options.seed = quint32(number(args, QStringLiteral("seed"), 28));
        OcrRushBench bench(options);
        return bench.run().passed() ? 0 : 3;
    }
    if (command != QLatin1String("run"))
        throw Platform::Failure(QStringLiteral("uso: kiv-bench prepare | run | drop | report (veja bench/run.sh)"));

    const BenchDatabase db = database(args);
    RefreshBench::Options options;
    options.kind = db.kind();
    options.name = db.name();
    options.workDir = option(args, QStringLiteral("work"));
    const QString scenario = option(args, QStringLiteral("scenario"), QStringLiteral("rush"));
    options.scenario = RefreshBench::scenarioOf(scenario);
    options.days = number(args, QStringLiteral("days"), 0);
    options.refreshes = qMax(1, number(args, QStringLiteral("refreshes"), 25));
    options.steps = qMax(1, number(args, QStringLiteral("steps"), 5));
    options.warmup = number(args, QStringLiteral("warmup"), 6);
    options.openings = qMax(1, number(args, QStringLiteral("openings"), 5));
    options.orders = qMax(1, number(args, QStringLiteral("orders"), 60));
    options.floor = !args.contains(QStringLiteral("--no-floor"));
    options.keepFloor = args.contains(QStringLiteral("--keep-floor"));
    options.paced = scenario == QLatin1String("boards");
    options.boards = qMax(1, number(args, QStringLiteral("boards"), 1));
    options.board = number(args, QStringLiteral("board"), 0);
    options.periodMs = qMax(1, number(args, QStringLiteral("period"), 1000));
    options.keyRounds = number(args, QStringLiteral("keys"), 0);
    options.keyEveryMs = qMax(1, number(args, QStringLiteral("key-every"), 25));
    options.keyIdleMs = number(args, QStringLiteral("key-idle"), 200);
    options.stallMs = number(args, QStringLiteral("stall"), 0);
    RefreshBench bench(options);
    const RefreshBench::Result r = bench.run();
    const double ratio = r.floor > 0 ? r.median / r.floor : 0;
    const double limitRatio = r.limit > 0 ? r.median / r.limit : 0;
    QStringList samples;
    for (double v : r.samples)
        samples << fixed(v);
    BenchReport::append(option(args, QStringLiteral("out")),
                        {BenchDatabase::kindName(db.kind()), scenario, QString::number(options.days),
                         QString::number(options.orders), QString::number(options.boards),
                         QString::number(options.board), QString::number(r.refreshes), fixed(r.median),
                         fixed(r.p95), fixed(r.blockedMedian), fixed(r.blockedP95), QString::number(r.failures),
                         fixed(r.import), fixed(r.status), fixed(r.labels), fixed(r.lookups), fixed(r.assembly),
                         fixed(r.stepSum), fixed(r.statements, 0), fixed(r.floor), fixed(r.floorP95), fixed(ratio),
                         QString::number(options.scenario == RefreshBench::Scenario::Backlog ? options.openings : 0),
                         fixed(r.openMedian), fixed(r.openMax), QString::number(r.openLines), fixed(r.peakMb, 1),
                         QString::number(r.boardRows), QString::number(r.promRows), QString::number(r.prodRows),
                         QString::number(r.historyLines), fixed(r.limit), fixed(r.limitP95), fixed(limitRatio),
                         samples.join(QLatin1Char(';')), QString::number(r.keys), QString::number(r.keysDuring),
                         QString::number(r.keysLost), fixed(r.keyP50), fixed(r.keyP95), fixed(r.keyMax),
                         fixed(r.keyDuringP50), fixed(r.keyDuringP95), fixed(r.roundBlockedMedian),
                         fixed(r.roundBlockedP95), fixed(r.roundBlockedMax),
                         r.sessions < 0 ? QString() : QString::number(r.sessions), QString::number(options.stallMs)});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // as the module's Initialize does in a host; BENCH_TZ_UNSET=1 measures the board without it
    if (!qEnvironmentVariableIsSet("BENCH_TZ_UNSET"))
        Support::Clock::fixSystemZone();
    BenchApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const Platform::Failure &failure) {
        QTextStream(stderr) << "kiv-bench: " << failure.message() << Qt::endl;
    } catch (const std::exception &failure) {
        QTextStream(stderr) << "kiv-bench: " << failure.what() << Qt::endl;
    }
    return 1;
}
