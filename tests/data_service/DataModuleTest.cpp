/*
 * Checks the one shared data module against real databases: its transaction calls, the drawing of
 * order numbers, how it connects and which form of each statement it runs. The tests act on the
 * module's own connection or through the service functions, and check the outcome mostly through
 * the fixture's separate connection, which sees only committed work. The module outlives each
 * test, so a test that points it at another database has to point it back.
 */
#include "ServiceFixture.h"

#include "data_service/StatementCatalog.h"
#include "suite/Suite.h"

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

class DataModule : public ServiceTest
{
protected:
    // Registers as the fixture's connection sees them. The tests compare with a count taken
    // beforehand, so rows already there do not matter.
    int caixas() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM CAIXA")).toInt(); }
};

// Needs no database, hence no fixture. ensureDataModule() comes first because it creates the
// instance that rdmControlePedido() then returns.
TEST(DataModuleInstance, IsCreatedOnceAndKept)
{
    TrdmControlePedido &first = ensureDataModule();
    EXPECT_EQ(rdmControlePedido(), &first);
    EXPECT_EQ(&ensureDataModule(), &first);
    EXPECT_EQ(first.objectName(), QStringLiteral("rdmControlePedido"));
}

TEST_P(DataModule, StartTransWhileActiveKeepsThatTransaction)
{
    TrdmControlePedido &rdm = ensureDataModule();
    const int before = caixas();
    rdm.StartTrans();
    rdm.adcControlePedido.execute(QStringLiteral("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, CDSETOR) VALUES ('0001', '077', '01')"));
    // Neither commits nor nests: had it committed, register 077 would survive the rollback, and
    // had it nested, one rollback would not end the transaction.
    rdm.StartTrans();
    EXPECT_TRUE(rdm.adcControlePedido.inTransaction());
    rdm.RollbackTrans();
    EXPECT_FALSE(rdm.adcControlePedido.inTransaction());
    // the insert belonged to the first transaction and went with it
    EXPECT_EQ(caixas(), before);

    // The module can start afresh after a rollback, and this time the row stays.
    rdm.StartTrans();
    rdm.adcControlePedido.execute(QStringLiteral("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, CDSETOR) VALUES ('0001', '078', '01')"));
    rdm.CommitTrans();
    EXPECT_EQ(caixas(), before + 1);
}

TEST_P(DataModule, CommitAndRollbackWithoutATransactionDoNothing)
{
    TrdmControlePedido &rdm = ensureDataModule();
    // Opened first, so that the two calls meet a live session without a transaction, not a closed
    // connection.
    rdm.adcControlePedido.open();
    const int before = caixas();
    EXPECT_NO_THROW(rdm.CommitTrans());
    EXPECT_NO_THROW(rdm.RollbackTrans());
    rdm.adcControlePedido.execute(QStringLiteral("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, CDSETOR) VALUES ('0001', '079', '01')"));
    EXPECT_NO_THROW(rdm.RollbackTrans());
    EXPECT_FALSE(rdm.adcControlePedido.inTransaction());
    // the statement committed by itself; the rollback had nothing to undo
    EXPECT_EQ(caixas(), before + 1);
}

TEST_P(DataModule, PrxPedidoKivDrawsPerBranchAndPassesFailuresOn)
{
    TrdmControlePedido &rdm = ensureDataModule();
    rdm.adcControlePedido.open();
    // Each branch has its own sequence: 0001 draws 1 and 2, and 0002 still starts at 1. Numbers
    // are padded with zeros to ten digits.
    EXPECT_EQ(rdm.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000001"));
    EXPECT_EQ(rdm.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000002"));
    EXPECT_EQ(rdm.PrxPedidoKiv(QStringLiteral("0002"), 1), QStringLiteral("0000000001"));
    // a failing draw fails the whole import, which is rolled back
    vendas->tab(TabLine());
    // With the table renamed, the draw inside the import fails, and the database's message names
    // the missing table.
    db->exec(QStringLiteral("ALTER TABLE KIVNUMERACAO RENAME TO FORA_KIVNUMERACAO"));
    const auto failed = importa();
    ASSERT_TRUE(failed.isFailure());
    EXPECT_TRUE(failed.failureText().contains(QStringLiteral("KIVNUMERACAO"), Qt::CaseInsensitive)) << failed.failureText().toStdString();
    EXPECT_EQ(pedidos(), QStringList());
    EXPECT_EQ(pendentes(), 1);
    db->exec(QStringLiteral("ALTER TABLE FORA_KIVNUMERACAO RENAME TO KIVNUMERACAO"));
    ASSERT_TRUE(importa().isPacket());
    // The two direct draws used 1 and 2 and the failed import used up none, so this order gets 3.
    EXPECT_EQ(pedidos(), QStringList({"0000000003 C|100|01 MESA 12 01 1: 1001"}));
}

TEST_P(DataModule, ConnectsWithTheConnectionStringOfTheMomentAndSetsUpTheSession)
{
    TrdmControlePedido &rdm = ensureDataModule();
    db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSPEDIDOKIV, DSTIPOPEDKIV, IDSTATUSPEDKIV, DTULTATU) "
                            "VALUES ('0001', '0000000001', 'A', 'MESA', '4', :D)"),
             {{"D", hoje(9)}});
    // Has the module connected to the first database before the string changes.
    ASSERT_TRUE(getPedidoFinalizado(QStringLiteral("0001")).isPacket());
    EXPECT_EQ(getPedidoFinalizado(QStringLiteral("0001")).packet().rows.size(), 0); // the order has no line yet

    auto outro = TestDatabase::create(GetParam());
    outro->exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, NMPRODUTO) VALUES ('1', 'OUTRO BANCO')"));
    outro->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSPEDIDOKIV, DSTIPOPEDKIV, IDSTATUSPEDKIV, DTULTATU) "
                               "VALUES ('0001', '0000000001', 'B', 'MESA', '4', :D)"),
                {{"D", hoje(9)}});
    // The same order exists in both databases but has a line only in this one, so the row count
    // tells which database answered: 0 for the first, 1 for the second.
    outro->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO) "
                               "VALUES ('0001', '0000000001', '0000000001', '1')"));
    outro->useForModule();
    // still connected to the first database until the connection is made again
    EXPECT_EQ(getPedidoFinalizado(QStringLiteral("0001")).packet().rows.size(), 0);
    // Closing is what makes the new string count; the next service call connects with it.
    rdm.adcControlePedido.close();
    const auto result = getPedidoFinalizado(QStringLiteral("0001"));
    ASSERT_TRUE(result.isPacket());
    ASSERT_EQ(result.packet().rows.size(), 1);
    EXPECT_EQ(cell(result.packet(), 0, "NMPRODUTO"), QStringLiteral("OUTRO BANCO"));

    // the session set-up ran after connecting
    Platform::Query q(rdm.adcControlePedido);
    // Both values belong to the session, not to the database file or server, so they show that the
    // set-up ran on this new connection.
    q.setSql(GetParam() == DbKind::SQLite ? QStringLiteral("PRAGMA foreign_keys") : QStringLiteral("SELECT current_setting('application_name')"));
    q.open();
    EXPECT_EQ(q.packet().rows.value(0).value(0).toString(),
              GetParam() == DbKind::SQLite ? QStringLiteral("1") : QStringLiteral("kiv-controle-pedidos"));
    // Closed before outro goes out of scope, so the module keeps no session on that database; the
    // fixture's string is then put back for what follows.
    rdm.adcControlePedido.close();
    db->useForModule();
}

TEST_P(DataModule, EveryStatementRunsInTheFormOfTheDatabaseReached)
{
    TrdmControlePedido &rdm = ensureDataModule();
    vendas->tab(TabLine());
    // The import and the finished orders' query run first, so the module has connected and knows
    // which database it reached before the texts are compared.
    ASSERT_TRUE(importa().isPacket());
    ASSERT_TRUE(getPedidoFinalizado(QStringLiteral("0001")).isPacket());
    const StatementCatalog &catalog = StatementCatalog::instance();
    for (Platform::Query *query : {&rdm.adqPedido, &rdm.adqBuscaDataAtual, &rdm.adqPedidoKiv, &rdm.adqPedidoFinalizado}) {
        SCOPED_TRACE(query->name().toStdString());
        EXPECT_EQ(query->sql(), catalog.form(query->name(), GetParam()));
    }
}

// Runs every TEST_P above once for each database kind; the plain TEST of the instance runs once.
INSTANTIATE_TEST_SUITE_P(Db, DataModule, kBothDatabases, dbKindName);

} // namespace
