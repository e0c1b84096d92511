// The board against a server that goes away under it, on a server of the test's own: a restart
// (fast and immediate) or sessions ended by pg_terminate_backend. The red bar comes with the
// change probe, the first finish after it works, and the next sale reaches the slots without
// the refresh timer, which here would tick only every ten minutes.
#include "common/board/BoardFixture.h"
#include "common/board/BoardParts.h"
#include "common/db/OwnServer.h"
#include "common/db/TestDatabase.h"

#include "board/ConnectionBar.h"
#include "board/VigiaPedidos.h"
#include "platform/Failure.h"
#include "platform/db/Connection.h"

#include <QTimer>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

using KivTest::BoardFixture;
using Platform::DbKind;

namespace {

/// Points the test databases at another server while it lives.
class TestServerScope
{
public:
    explicit TestServerScope(const QString &connectionString) : m_old(qgetenv("KIV_TEST_PG"))
    {
        qputenv("KIV_TEST_PG", connectionString.toUtf8());
    }
    ~TestServerScope() { qputenv("KIV_TEST_PG", m_old); }

private:
    QByteArray m_old;
};

BoardFixture::Options postgres()
{
    BoardFixture::Options o;
    o.kind = DbKind::PostgreSQL;
    return o;
}

BoardFixture::TabLine venda(int n)
{
    BoardFixture::TabLine line;
    line.dsComanda = QStringLiteral("RES %1").arg(20 + n);
    line.coupon = QString::number(n);
    line.product = n % 2 ? QStringLiteral("PICANHA") : QStringLiteral("X-SALADA");
    return line;
}

TEST(SessionRecovery, BackWithoutTheTimerAfterTheServerWentAway)
{
    OwnServer server;
    QString log;
    ASSERT_TRUE(server.start(&log)) << log.toStdString();
    const TestServerScope scope(server.connectionString());

    struct Case
    {
        const char *name;
        const char *stop; // how the server stops; empty: the board's sessions are ended instead
    };
    const Case cases[] = {{"restart -m fast", "fast"}, {"restart -m immediate", "immediate"}, {"pg_terminate_backend", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture board(postgres());
        board.addTabLine(venda(1));
        board.start();
        auto &w = board.window();
        w.refreshTimer()->setInterval(600000);
        w.refreshTimer()->start();
        int ticks = 0;
        QObject::connect(w.refreshTimer(), &QTimer::timeout, [&] { ++ticks; });
        const QString first = board.slotOrder(1);
        ASSERT_FALSE(first.isEmpty());

        if (*c.stop) {
            ASSERT_TRUE(server.stop(QString::fromLatin1(c.stop), &log)) << log.toStdString();
            // the probe finds the session gone and says so, with no refresh to wait for
            EXPECT_TRUE(BoardFixture::waitUntil([&] { return !w.connectionBar()->isHidden(); }, 10000));
            EXPECT_TRUE(w.connectionBar()->text().startsWith(QStringLiteral("Sem conexão com o banco desde"))) << w.connectionBar()->text().toStdString();
            ASSERT_TRUE(server.startAgain(&log)) << log.toStdString();
        } else {
            board.db().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                           "WHERE application_name = 'kiv-controle-pedidos' AND pid <> pg_backend_pid()"));
        }
        board.db().connection().close();

        // the cook's first finish meets the ended command session: it connects anew and works
        board.dialogs().answers = {true};
        w.AlteraStatusPedido(QStringLiteral("13"), first);
        EXPECT_TRUE(board.settle());
        EXPECT_EQ(board.pedido(first).value(QStringLiteral("IDSTATUSPEDKIV")).toString(), QStringLiteral("4"));
        EXPECT_TRUE(board.dialogTexts().contains(QStringLiteral("Pedido finalizado com sucesso.")))
            << board.dialogTexts().join(QStringLiteral(" | ")).toStdString();

        // and a sale made now reaches the slots by the probe
        board.addTabLine(venda(2));
        EXPECT_TRUE(BoardFixture::waitUntil([&] { return !board.slotOrder(1).isEmpty(); }, 20000));
        EXPECT_TRUE(BoardFixture::waitUntil([&] { return w.connectionBar()->isHidden(); }, 10000));
        EXPECT_EQ(ticks, 0);
    }
}

// A board opened while its server gives no session (down, or every connection slot taken, as
// with the 49th board on a default server) stays on screen with the red bar, tries again by
// itself, and shows the orders once a session can be had.
TEST(SessionRecovery, ABoardOpenedWithoutASessionWaitsOnScreen)
{
    struct Case
    {
        const char *name;
        bool full; // every slot taken; else the server is stopped
    };
    for (const Case &c : {Case{"server down", false}, Case{"every connection slot taken", true}}) {
        SCOPED_TRACE(c.name);
        OwnServer server;
        QString log;
        // six slots, none kept for superusers: the test's own sessions can fill them
        ASSERT_TRUE(server.start(&log, QStringLiteral("-c max_connections=6 -c superuser_reserved_connections=0")))
            << log.toStdString();
        const TestServerScope scope(server.connectionString());
        BoardFixture board(postgres());
        board.addTabLine(venda(1));
        std::vector<std::unique_ptr<Platform::Connection>> taken;
        if (c.full) {
            try {
                for (;;)
                    taken.push_back(board.db().newConnection());
            } catch (const Platform::Failure &) {
                // the server is full
            }
            ASSERT_FALSE(taken.empty());
        } else {
            ASSERT_TRUE(server.stop(QStringLiteral("fast"), &log)) << log.toStdString();
        }

        board.start();
        auto &w = board.window();
        w.refreshTimer()->setInterval(600000);
        w.refreshTimer()->start();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.connectionBar()->isHidden());
        EXPECT_TRUE(board.dialogTexts().isEmpty()) << board.dialogTexts().join(QStringLiteral(" | ")).toStdString();

        if (c.full) {
            taken.clear();
        } else {
            ASSERT_TRUE(server.startAgain(&log)) << log.toStdString();
            board.db().connection().close();
        }
        EXPECT_TRUE(BoardFixture::waitUntil([&] { return !board.slotOrder(1).isEmpty(); }, 30000));
        EXPECT_TRUE(w.connectionBar()->isHidden());
        // the footer has the sector the first read brought
        EXPECT_TRUE(lblRodape(w)->caption().contains(QStringLiteral("Setor: 01"))) << lblRodape(w)->caption().toStdString();
        EXPECT_TRUE(w.isVisible());
    }
}

} // namespace
