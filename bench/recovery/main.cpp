// Seconds from the server accepting connections again (or from the board's sessions being
// ended) to a new sale on the board's slots, over tries of each event; and the longest the
// window thread went without its heartbeat while one of the board's server processes was
// stopped. The board runs as in a kitchen: its 15-second refresh timer and its change probe.
#include "common/board/BoardFixture.h"
#include "common/db/OwnServer.h"
#include "common/db/TestDatabase.h"

#include "board/ConnectionBar.h"
#include "platform/dataset/ClientDataSet.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Worker.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

using KivTest::BoardFixture;

namespace {

double quantile(QList<double> values, double q)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    const int i = qMin(int(values.size()) - 1, int(q * values.size() + 0.999999) - 1);
    return values[qMax(0, i)];
}

BoardFixture::TabLine venda(int n)
{
    BoardFixture::TabLine line;
    line.dsComanda = QStringLiteral("RES %1").arg(100 + n);
    line.coupon = QString::number(n);
    return line;
}

int g_sale = 0;

/// Seconds from the event's end to the sale on a slot (-1: not within 60 s).
double oneTry(BoardFixture &board, OwnServer &server, const QString &event)
{
    QString log;
    QElapsedTimer clock;
    // the event at any moment of the probe's second
    BoardFixture::waitUntil([] { return false; }, QRandomGenerator::global()->bounded(1000));
    if (event == QLatin1String("terminate")) {
        board.db().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE application_name = 'kiv-controle-pedidos' AND pid <> pg_backend_pid()"));
        clock.start();
    } else {
        if (!server.stop(event, &log))
            std::fprintf(stderr, "stop: %s\n", qPrintable(log));
        BoardFixture::waitUntil([] { return false; }, 1000); // the board runs while the server is down
        if (!server.startAgain(&log)) // returns once the server accepts connections
            std::fprintf(stderr, "start: %s\n", qPrintable(log));
        clock.start();
    }
    board.db().connection().close();
    const int n = ++g_sale;
    const qsizetype before = board.window().lastRead().rows.size();
    board.addTabLine(venda(n));
    // the board's read holds every open order, on the slots or behind them
    const bool staged = BoardFixture::waitUntil(
        [&] { return board.window().lastRead().rows.size() > before; }, 60000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "try %s %d: %.2f s\n", qPrintable(event), n, staged ? seconds : -1.0);
    // steady again before the next try
    BoardFixture::waitUntil([] { return false; }, 2000);
    return staged ? seconds : -1;
}

void recoveries(int tries, const QStringList &events)
{
    OwnServer server;
    QString log;
    if (!server.start(&log)) {
        std::fprintf(stderr, "%s\n", qPrintable(log));
        return;
    }
    const QByteArray old = qgetenv("KIV_TEST_PG");
    qputenv("KIV_TEST_PG", server.connectionString().toUtf8());
    for (const QString &name : events) {
        if (name == QLatin1String("stop"))
            continue;
        const QByteArray bytes = name.toLatin1();
        const char *event = bytes.constData();
        BoardFixture::Options o;
        o.kind = Platform::DbKind::PostgreSQL;
        BoardFixture board(o);
        board.addTabLine(venda(++g_sale));
        board.start();
        BoardFixture::waitUntil([] { return false; }, 2000);
        QList<double> seconds;
        int missed = 0;
        for (int i = 0; i < tries; ++i) {
            const double s = oneTry(board, server, QString::fromLatin1(event));
            if (s < 0)
                ++missed;
            else
                seconds << s;
        }
        std::printf("sale staged after %-10s  tries %2d  median %5.2f s  p95 %5.2f s  max %5.2f s  missed %d\n",
                    event, tries, quantile(seconds, 0.5), quantile(seconds, 0.95), quantile(seconds, 1.0), missed);
        std::fflush(stdout);
    }
    qputenv("KIV_TEST_PG", old);
}

/// The window thread's longest wait while one of the board's server processes is stopped, until
/// the new sale is on a slot or 30 s have passed (then the process is continued).
void stalls()
{
    for (const bool worker : {true, false}) {
        BoardFixture::Options o;
        o.kind = Platform::DbKind::PostgreSQL;
        BoardFixture board(o);
        board.addTabLine(venda(++g_sale));
        board.start();
        auto &w = board.window();
        const qint64 pid = worker ? w.worker()->run([] { return backendOf(Srv_Ovt05200::rdmControlePedido()->adcControlePedido); })
                                  : backendOf(Srv_Ovt05200::ensureDataModule().adcControlePedido);
        QElapsedTimer beat, total;
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(20);
        qint64 barAt = -1;
        // runs in every event loop of the window's thread, the refresh's own too
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = qMax(longest, beat.restart());
            if (barAt < 0 && !w.connectionBar()->isHidden())
                barAt = total.elapsed();
        });
        ::kill(pid_t(pid), SIGSTOP);
        std::atomic<bool> done = false;
        std::atomic<qint64> continuedAfter = -1;
        QElapsedTimer sinceStop;
        sinceStop.start();
        std::thread guard([&] {
            while (!done && sinceStop.elapsed() < 30000)
                QThread::msleep(20);
            if (!done)
                continuedAfter = sinceStop.elapsed();
            ::kill(pid_t(pid), SIGCONT);
        });
        beat.start();
        total.start();
        heartbeat.start();
        const qsizetype before = w.lastRead().rows.size();
        board.addTabLine(venda(++g_sale));
        // the refresh of the timer, as in a kitchen
        BoardFixture::tick(w.refreshTimer());
        BoardFixture::waitUntil([&] { return w.lastRead().rows.size() > before; }, 40000);
        const double staged = total.elapsed() / 1000.0;
        // the first heartbeat after a wait of the window's thread tells how long it was
        BoardFixture::waitUntil([] { return false; }, 300);
        done = true;
        guard.join();
        heartbeat.stop();
        std::printf("stopped %-7s backend: window thread waited at most %5.2f s; red bar after %s; sale on a slot "
                    "after %5.2f s%s\n",
                    worker ? "worker" : "window", longest / 1000.0,
                    barAt < 0 ? "never" : qPrintable(QString::number(barAt / 1000.0, 'f', 2) + QStringLiteral(" s")), staged,
                    continuedAfter >= 0 ? " (the process had to be continued at 30 s)" : "");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // kiv-bench-recovery [TRIES] [EVENTS, of fast,immediate,terminate,stop]
    const int tries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const QStringList events = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("fast,immediate,terminate,stop"))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    recoveries(tries, events);
    if (events.contains(QLatin1String("stop")))
        stalls();
    return 0;
}
