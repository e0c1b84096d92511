// A service's failure carries its kind from the connection that met it: whoever shows it picks
// its words by the kind, never by the database's text.
#include "SaleWriter.h"
#include "ServiceFixture.h"

#include "common/db/OwnServer.h"
#include "suite/Suite.h"

using namespace Srv_Ovt05200;
using Platform::DbKind;
using Platform::FailureKind;

namespace {

class FailureKinds : public ServiceTest
{
protected:
    /// Two staged orders of branch 0001, by number.
    QStringList doisPedidos()
    {
        TabLine l1;
        vendas->tab(l1);
        TabLine l2;
        l2.venda = l2.comanda = QStringLiteral("2");
        l2.dsComanda = QStringLiteral("RES 02");
        l2.mesa = QStringLiteral("13");
        l2.cupom = QStringLiteral("101");
        vendas->tab(l2);
        EXPECT_TRUE(importa().isPacket());
        const Platform::DataPacket p = select(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV ORDER BY NRPEDIDOKIV"));
        QStringList nrs;
        for (int row = 0; row < p.rows.size(); ++row)
            nrs << cell(p, row, QStringLiteral("NRPEDIDOKIV"));
        return nrs;
    }
};

// A unique index of the store refuses the write: a constraint, on either database, and the
// order keeps what it had.
TEST_P(FailureKinds, AWriteAConstraintRefusesIsAConstraint)
{
    const QStringList nrs = doisPedidos();
    ASSERT_EQ(nrs.size(), 2);
    ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), nrs[0], QStringLiteral("1"), QStringLiteral("000100")).isEmpty());
    ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), nrs[1], QStringLiteral("1"), QStringLiteral("000200")).isEmpty());
    db->exec(QStringLiteral("CREATE UNIQUE INDEX UQ_PEDIDOKIV_TEMPO ON PEDIDOKIV (CDFILIAL, QTTEMPOPEDKIV)"));

    const Support::ServiceResult r =
        setUpdStatusVenda(QStringLiteral("0001"), nrs[1], QStringLiteral("2"), QStringLiteral("000100"));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failureKind(), FailureKind::Constraint) << r.failureText().toStdString();
    EXPECT_TRUE(r.failureText().startsWith(QStringLiteral("Erro no banco de dados"))) << r.failureText().toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT IDSTATUSPEDKIV FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"),
                         {{QStringLiteral("N"), nrs[1]}}).toString(),
              QStringLiteral("1"));
    // a write that breaks nothing is no failure of any kind
    const Support::ServiceResult ok =
        setUpdStatusVenda(QStringLiteral("0001"), nrs[1], QStringLiteral("2"), QStringLiteral("000300"));
    EXPECT_TRUE(ok.isEmpty()) << (ok.isFailure() ? ok.failureText().toStdString() : "");
    EXPECT_EQ(ok.failureKind(), FailureKind::Other);
}

// The same refusal met straight on a connection: the database's own codes tell it, whatever
// the words of its text.
TEST_P(FailureKinds, TheConnectionTellsAConstraintByItsCode)
{
    db->exec(QStringLiteral("CREATE TABLE KIVTESTECHAVE (ID VARCHAR(10) NOT NULL PRIMARY KEY)"));
    db->exec(QStringLiteral("INSERT INTO KIVTESTECHAVE (ID) VALUES ('1')"));
    const char *const statements[] = {"INSERT INTO KIVTESTECHAVE (ID) VALUES ('1')",
                                      "INSERT INTO KIVTESTECHAVE (ID) VALUES (NULL)"};
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        Platform::Query q(db->connection());
        q.setSql(QLatin1String(sql));
        try {
            q.execute();
            ADD_FAILURE() << "the database took it";
        } catch (const Platform::DatabaseFailure &f) {
            EXPECT_EQ(f.kind(), FailureKind::Constraint) << f.what();
            EXPECT_FALSE(f.connectionLost());
        }
    }
}

// Another session holds the order's row (PostgreSQL) or the file's write lock (SQLite) beyond
// the session's lock time-out.
TEST_P(FailureKinds, AWaitForAnotherSessionsLockIsALockTimeOut)
{
    const QStringList nrs = doisPedidos();
    ASSERT_FALSE(nrs.isEmpty());
    auto outra = db->newConnection();
    if (db->kind() == DbKind::PostgreSQL)
        outra->execute(QStringLiteral("SET idle_in_transaction_session_timeout = '20s'"));
    outra->beginTransaction();
    outra->execute(QStringLiteral("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '000100'"));
    const Support::ServiceResult r =
        setUpdStatusVenda(QStringLiteral("0001"), nrs[0], QStringLiteral("2"), QStringLiteral("000200"));
    outra->rollback();
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failureKind(), FailureKind::LockTimeout) << r.failureText().toStdString();
    EXPECT_TRUE(Platform::isBusy(r.failureKind()));
}

INSTANTIATE_TEST_SUITE_P(Db, FailureKinds, kBothDatabases, dbKindName);

// No server to be had: a lost session, whatever the driver's words.
TEST(FailureKindsOnPostgreSQL, AnUnreachableServerIsALostSession)
{
    ensureDataModule().adcControlePedido.close();
    qputenv("KIV_CONEXAO", QByteArray("Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv"));
    const Support::ServiceResult r = getPedidoFinalizado(QStringLiteral("0001"));
    qunsetenv("KIV_CONEXAO");
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failureKind(), FailureKind::LostSession) << r.failureText().toStdString();
}

// The server ends the board's session in the middle of a group of writes, which cannot be run
// again by itself: the write fails as a lost session, and the next call connects anew.
TEST(FailureKindsOnPostgreSQL, ASessionTheServerEndedIsALostSession)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    Suite::writeDemoData(db->connection());
    db->useForModule();
    Platform::Connection &conexao = ensureDataModule().adcControlePedido;
    conexao.close();
    const auto escreve = [] {
        return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("000100"));
    };
    ASSERT_TRUE(escreve().isEmpty());
    {
        GrupoEscritas grupo;
        ASSERT_TRUE(grupo.inicio().isEmpty());
        const qint64 pid = backendOf(conexao);
        ASSERT_TRUE(db->scalar(QStringLiteral("SELECT pg_terminate_backend(:P, 10000)"), {{QStringLiteral("P"), pid}}).toBool());
        const Support::ServiceResult r = escreve();
        ASSERT_TRUE(r.isFailure());
        EXPECT_EQ(r.failureKind(), FailureKind::LostSession) << r.failureText().toStdString();
        EXPECT_FALSE(conexao.connected());
    }
    EXPECT_TRUE(escreve().isEmpty());
    conexao.close();
}

// The only server turns read-only under the board (default_transaction_read_only, as a
// failover can leave it): every write, and every new session, fails as a read-only server until
// it takes writes again.
TEST(FailureKindsOnPostgreSQL, AServerThatTakesOnlyReadsIsReadOnly)
{
    OwnServer server;
    QString log;
    ASSERT_TRUE(server.start(&log)) << log.toStdString();
    {
        auto setup = TestDatabase::openConnection(server.connectionString());
        Suite::createSchema(*setup);
        Suite::writeDemoData(*setup);
    }
    qputenv("KIV_CONEXAO", server.connectionString().toUtf8());
    Platform::Connection &conexao = ensureDataModule().adcControlePedido;
    conexao.close();
    const auto escreve = [] {
        return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("000100"));
    };
    ASSERT_TRUE(escreve().isEmpty());

    server.set(QStringLiteral("default_transaction_read_only"), QStringLiteral("on"));
    const Support::ServiceResult naSessaoAberta = escreve();
    ASSERT_TRUE(naSessaoAberta.isFailure());
    EXPECT_EQ(naSessaoAberta.failureKind(), FailureKind::ReadOnly) << naSessaoAberta.failureText().toStdString();
    conexao.close();
    QString setor;
    const Support::ServiceResult aoConectar = getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
    ASSERT_TRUE(aoConectar.isFailure());
    EXPECT_EQ(aoConectar.failureKind(), FailureKind::ReadOnly) << aoConectar.failureText().toStdString();
    EXPECT_TRUE(aoConectar.failureText().contains(QStringLiteral("só leitura"))) << aoConectar.failureText().toStdString();

    server.set(QStringLiteral("default_transaction_read_only"), QStringLiteral("off"));
    EXPECT_TRUE(escreve().isEmpty());
    conexao.close();
    qunsetenv("KIV_CONEXAO");
}

} // namespace
