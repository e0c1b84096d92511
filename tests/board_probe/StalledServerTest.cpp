// A server process that stops answering (SIGSTOP of one of the board's backends): its kernel
// still acknowledges, so nothing ends the statement from the server's side. The board gives up
// on it, says "Banco não responde" on the top bar, keeps its window thread running and goes on
// on a new session, while the stopped one is still stopped.
#include "common/board/BoardFixture.h"
#include "common/db/TestDatabase.h"

#include "board/ConnectionBar.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Worker.h"
#include "platform/db/Query.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using KivTest::BoardFixture;
using Platform::DbKind;

namespace {

/// Stops a server process, and lets it go on whatever happens to the test.
class Stopped
{
public:
    explicit Stopped(qint64 pid) : m_pid(pid) { m_ok = ::kill(pid_t(pid), SIGSTOP) == 0; }
    ~Stopped() { ::kill(pid_t(m_pid), SIGCONT); }
    bool ok() const { return m_ok; }

private:
    qint64 m_pid;
    bool m_ok = false;
};

TEST(StalledServer, TheBoardGivesUpOnAStoppedBackendAndGoesOn)
{
    struct Case
    {
        const char *name;
        bool worker; // the refresh's session; else the window's own (the paid flag, the commands)
    };
    for (const Case &c : {Case{"the worker's session", true}, Case{"the window's session", false}}) {
        SCOPED_TRACE(c.name);
        BoardFixture::Options o;
        o.kind = DbKind::PostgreSQL;
        BoardFixture board(o);
        board.addTabLine({});
        board.start();
        auto &w = board.window();
        w.refreshTimer()->setInterval(600000);
        w.refreshTimer()->start();
        ASSERT_FALSE(board.slotOrder(1).isEmpty());

        const qint64 pid = c.worker ? w.worker()->run([] { return backendOf(Srv_Ovt05200::rdmControlePedido()->adcControlePedido); })
                                    : backendOf(Srv_Ovt05200::ensureDataModule().adcControlePedido);
        ASSERT_GT(pid, 0);

        // the window's thread: the longest it went without its heartbeat
        QElapsedTimer beat;
        qint64 longestGap = 0;
        int beats = 0;
        QTimer heartbeat;
        heartbeat.setInterval(100);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, beat.restart());
            ++beats;
        });

        Stopped stopped(pid);
        ASSERT_TRUE(stopped.ok());
        beat.start();
        heartbeat.start();
        // a sale: the probe on the worker, or the refresh it starts and the paid flag that
        // refresh asks on the window's session, meets the stopped process
        BoardFixture::TabLine line;
        line.dsComanda = QStringLiteral("RES 31");
        line.coupon = QStringLiteral("2");
        board.addTabLine(line);

        bool told = false;
        const bool staged = BoardFixture::waitUntil(
            [&] {
                told = told || w.connectionBar()->text().startsWith(QStringLiteral("Banco não responde desde"));
                return !board.slotOrder(2).isEmpty();
            },
            60000);
        heartbeat.stop();
        EXPECT_TRUE(told) << "the bar said: " << w.connectionBar()->text().toStdString();
        EXPECT_TRUE(staged) << "the board did not go on without the stopped process";
        // the window thread waited at most the bound of its statements (4.5 s), never for the
        // stopped process; on the worker's stall it did not wait at all
        EXPECT_LT(longestGap, c.worker ? 3000 : 10000);
        EXPECT_GT(beats, 0);
        // the next refresh that works takes the bar away
        board.refresh();
        EXPECT_TRUE(BoardFixture::waitUntil([&] { return w.connectionBar()->isHidden(); }, 20000));
    }
}

} // namespace
