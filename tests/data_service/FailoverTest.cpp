// Two servers named in one connection string, as after a failover: the board's session goes to
// the one that takes writes, and leaves one that turned read-only under it.
#include "ServiceFixture.h"

#include "common/db/OwnServer.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"

using namespace Srv_Ovt05200;

namespace {

class Failover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString log;
        ASSERT_TRUE(first.start(&log)) << log.toStdString();
        ASSERT_TRUE(second.start(&log)) << log.toStdString();
        for (OwnServer *server : {&first, &second}) {
            auto setup = TestDatabase::openConnection(server->connectionString());
            Suite::createSchema(*setup);
            Suite::writeDemoData(*setup);
        }
    }
    void TearDown() override
    {
        ensureDataModule().adcControlePedido.close();
        qunsetenv("KIV_CONEXAO");
    }
    /// Both servers, the first one first.
    QString both(const QString &more = {}) const
    {
        return QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1,127.0.0.1;Port=%1,%2;Database=postgres;User ID=kiv%3")
            .arg(first.port())
            .arg(second.port())
            .arg(more);
    }
    /// The port of the server the connection's session is on.
    static int serverPort(Platform::Connection &connection)
    {
        Platform::Query q(connection);
        q.setSql(QStringLiteral("SELECT inet_server_port() AS PORTA"));
        q.open();
        return q.value(QStringLiteral("PORTA")).toInt();
    }
    OwnServer first, second;
};

TEST_F(Failover, TheSessionGoesToTheServerThatTakesWrites)
{
    first.set(QStringLiteral("default_transaction_read_only"), QStringLiteral("on"));
    struct Case
    {
        const char *name;
        QString conexao;
        int port; // 0: no session to be had
    };
    const Case cases[] = {
        {"several hosts: read-write unless told", both(), second.port()},
        {"read-write asked for", both(QStringLiteral(";target_session_attrs=read-write")), second.port()},
        // any server would do for libpq; one that takes only reads is still the wrong one
        {"any", both(QStringLiteral(";target_session_attrs=any")), 0},
        {"one host that takes only reads", first.connectionString(), 0},
        {"a standby asked for", both(QStringLiteral(";target_session_attrs=read-only")), first.port()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.port == 0) {
            try {
                TestDatabase::openConnection(c.conexao);
                ADD_FAILURE() << "connected to a server that takes only reads";
            } catch (const Platform::DatabaseFailure &f) {
                EXPECT_TRUE(f.connectionLost());
                EXPECT_TRUE(f.message().contains(QStringLiteral("só leitura"))) << f.what();
            }
            continue;
        }
        auto connection = TestDatabase::openConnection(c.conexao);
        EXPECT_EQ(serverPort(*connection), c.port);
    }
}

// The roles change under a running board: its next refresh meets "read-only transaction"
// (25006), takes it as the wrong server, connects again and goes on on the other one, without
// a failure reaching the board; and back again.
TEST_F(Failover, ARefreshOnAServerTurnedReadOnlyGoesOnOnTheOther)
{
    qputenv("KIV_CONEXAO", both().toUtf8());
    Platform::Connection &conexao = ensureDataModule().adcControlePedido;
    conexao.close();
    const auto refresh = [] {
        QString setor;
        return getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
    };
    ASSERT_TRUE(refresh().isPacket());
    ASSERT_EQ(serverPort(conexao), first.port());

    struct Step
    {
        OwnServer *readOnly, *writable;
    };
    for (const Step &step : {Step{&first, &second}, Step{&second, &first}}) {
        step.writable->set(QStringLiteral("default_transaction_read_only"), QStringLiteral("off"));
        step.readOnly->set(QStringLiteral("default_transaction_read_only"), QStringLiteral("on"));
        const auto result = refresh();
        EXPECT_TRUE(result.isPacket()) << (result.isFailure() ? result.failureText().toStdString() : "");
        EXPECT_EQ(serverPort(conexao), step.writable->port());
    }
}

} // namespace
