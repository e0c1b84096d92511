// A board holds one server session: its refresh, its change probe, its heartbeat and the cook's
// commands all run on its worker's, and the window's thread opens none. A server's connection
// slots then take as many boards.
#include "common/board/BoardFixture.h"
#include "common/db/TestDatabase.h"

#include "board/BoardKeys.h"
#include "board/SlotWidget.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Worker.h"
#include "platform/ui/ToolkitKeySender.h"
#include "platform/ui/ToolkitKeys.h"

#include <gtest/gtest.h>

using KivTest::BoardFixture;
namespace Key = Platform::ToolkitKey;

namespace {

TEST(OneSession, TheBoardsRefreshProbeHeartbeatAndCommandsShareTheWorkersSession)
{
    BoardFixture::Options o;
    o.kind = Platform::DbKind::PostgreSQL;
    BoardFixture board(o);
    board.addTabLine({});
    BoardFixture::TabLine outra;
    outra.dsComanda = QStringLiteral("RES 14");
    outra.coupon = QStringLiteral("2");
    board.addTabLine(outra);
    board.start();
    auto &w = board.window();
    const qint64 pid = w.worker()->run([] { return backendOf(Srv_Ovt05200::rdmControlePedido()->adcControlePedido); });
    ASSERT_GT(pid, 0);

    // a refresh, probes, a hold and its end, the finished list: everything the board asks
    board.refresh();
    const QString held = board.slotOrder(1);
    for (const int key : {Key::Numpad0 + 6, Key::Numpad0, Key::Numpad0, Key::Numpad0 + 9})
        Platform::sendToolkitKey(QApplication::focusWidget() ? QApplication::focusWidget() : &w, key);
    ASSERT_TRUE(board.settle());
    EXPECT_EQ(board.pedido(held).value(QStringLiteral("IDSTATUSPEDKIV")).toString(), QStringLiteral("1"))
        << "the hold and its end did not both run";
    EXPECT_TRUE(w.findChild<QWidget *>(QStringLiteral("panProd"))->isVisible()) << "the finished list did not open";
    // a few seconds of the probe, which asks every second
    BoardFixture::waitUntil([] { return false; }, 2500);

    // the board's sessions on its database: the sessions named as the suite's board, the test's
    // own connection aside
    const auto sessions = board.rows(QStringLiteral("SELECT pid, application_name FROM pg_stat_activity "
                                                    "WHERE application_name LIKE 'kiv%' AND datname = current_database() AND pid <> pg_backend_pid()"));
    QStringList names;
    for (const auto &s : sessions)
        names << s.value(QStringLiteral("APPLICATION_NAME")).toString() + QLatin1Char('=') + s.value(QStringLiteral("PID")).toString();
    ASSERT_EQ(sessions.size(), 1) << names.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(sessions[0].value(QStringLiteral("PID")).toLongLong(), pid);
    EXPECT_EQ(sessions[0].value(QStringLiteral("APPLICATION_NAME")).toString(),
              QStringLiteral("kiv-quadro filial 0001 caixa 001 setor 01"));
}

} // namespace
