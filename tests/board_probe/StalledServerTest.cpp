// A server process that stops answering (SIGSTOP of one of the board's backends): its kernel
// still acknowledges, so nothing ends the statement from the server's side. The board gives up
// on it, says "Banco não responde" on the top bar, keeps its window thread running and goes on
// on a new session, while the stopped one is still stopped.
#include "common/board/BoardFixture.h"
#include "common/db/TestDatabase.h"

#include "board/ConnectionBar.h"
#include "board/SlotWidget.h"
#include "board/TClickLabel.h"
#include "platform/ui/ToolkitKeySender.h"
#include "platform/ui/ToolkitKeys.h"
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
    BoardFixture::Options o;
    o.kind = DbKind::PostgreSQL;
    BoardFixture board(o);
    board.addTabLine({});
    board.start();
    auto &w = board.window();
    w.refreshTimer()->setInterval(600000);
    w.refreshTimer()->start();
    ASSERT_FALSE(board.slotOrder(1).isEmpty());

    // the board's one session, the worker's
    const qint64 pid = w.worker()->run([] { return backendOf(Srv_Ovt05200::rdmControlePedido()->adcControlePedido); });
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
    // a sale: the probe on the worker, or the refresh it starts, meets the stopped process
    BoardFixture::TabLine line;
    line.dsComanda = QStringLiteral("RES 31");
    line.coupon = QStringLiteral("2");
    board.addTabLine(line);

    // While the worker waits on the stopped process, the clock runs and the keys move.
    ASSERT_TRUE(BoardFixture::waitUntil(
        [&] { return w.connectionBar()->text().startsWith(QStringLiteral("Banco não responde desde")); }, 30000))
        << "the bar said: " << w.connectionBar()->text().toStdString();
    const QString clockBefore = w.slot(1).lblTimerCol()->caption();
    board.setNow(board.now().addSecs(180));
    BoardFixture::tick(w.slot(1).timCol());
    EXPECT_NE(w.slot(1).lblTimerCol()->caption(), clockBefore) << "the slot clock stood still";
    const bool selectedBefore = w.slot(1).selecionado();
    Platform::sendToolkitKey(&w, Platform::ToolkitKey::Numpad0 + 6);
    EXPECT_NE(w.slot(1).selecionado(), selectedBefore) << "a move waited for the stopped process";

    const bool staged = BoardFixture::waitUntil([&] { return !board.slotOrder(2).isEmpty(); }, 60000);
    heartbeat.stop();
    EXPECT_TRUE(staged) << "the board did not go on without the stopped process";
    // the window's thread never waited for the stopped process
    EXPECT_LT(longestGap, 3000);
    EXPECT_GT(beats, 0);
    // the next refresh that works takes the bar away
    board.refresh();
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return w.connectionBar()->isHidden(); }, 20000));
}

} // namespace
