#include "SaleWriter.h"
#include "ServiceFixture.h"

#include "common/db/OwnServer.h"
#include "suite/Suite.h"
#include "platform/db/Retry.h"
#include "support/ConnectionString.h"


using namespace Srv_Ovt05200;

namespace {

TEST(ConnectionRecovery, AfterARestartTheFirstCallConnectsAnewAndWorks)
{
    OwnServer server;
    QString log;
    ASSERT_TRUE(server.start(&log)) << log.toStdString();
    {
        Platform::Connection setup;
        setup.setSettings(Support::parseConnectionString(server.connectionString()));
        setup.open();
        Suite::createSchema(setup);
        Suite::writeDemoData(setup);
    }

    struct Case
    {
        const char *name;
        std::function<bool()> works;  // the call, true when it gave its ordinary result
        bool newPort;                 // the server comes back elsewhere and the connection string says so
    };
    const Case cases[] = {
        {"getPedido", [] { QString s; return getPedido(s, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isPacket(); }, false},
        {"setUpdStatusVenda", [] { return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("000100")).isEmpty(); }, false},
        {"getPedidoFinalizado", [] { return getPedidoFinalizado(QStringLiteral("0001")).isPacket(); }, true},
        {"getIdPago", [] { const QString r = getIdPago(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("X")); return r == QLatin1String("N"); }, true},
    };
    // the native driver, and ODBC, which keeps a lost session's handle open and says so only
    // through its state
    for (const bool odbc : {false, true}) {
        SCOPED_TRACE(odbc ? "ODBC" : "PostgreSQL");
        const auto conexao = [&] { return odbc ? server.odbcConnectionString() : server.connectionString(); };
        qputenv("KIV_CONEXAO", conexao().toUtf8());
        ensureDataModule().adcControlePedido.close();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(c.works());
            ASSERT_TRUE(c.newPort ? server.restartElsewhere(&log) : server.restartOn(server.port(), &log))
                << log.toStdString();
            if (c.newPort)
                qputenv("KIV_CONEXAO", conexao().toUtf8());
            // the call that meets the session the restart ended connects anew and runs once more
            const quint64 retries = Platform::lostSessionRetries();
            EXPECT_TRUE(c.works());
            EXPECT_EQ(Platform::lostSessionRetries(), retries + 1);
            EXPECT_TRUE(ensureDataModule().adcControlePedido.connected());
        }
        // a server still down: the failure text is the database's, in our sentence, and the call
        // after it is back connects anew
        ASSERT_TRUE(server.stop(QStringLiteral("fast"), &log)) << log.toStdString();
        const auto failed = getPedidoFinalizado(QStringLiteral("0001"));
        ASSERT_TRUE(failed.isFailure());
        EXPECT_TRUE(failed.failureText().startsWith(QStringLiteral("Erro no banco de dados"))) << failed.failureText().toStdString();
        ASSERT_TRUE(server.startAgain(&log)) << log.toStdString();
        EXPECT_TRUE(getPedidoFinalizado(QStringLiteral("0001")).isPacket());
    }

    ensureDataModule().adcControlePedido.close();
    qunsetenv("KIV_CONEXAO");
}

} // namespace
