// Boards that lock the same orders at the same moment, each a process or a connection of its own
// on the real PostgreSQL server, with a trigger that holds one of them in the middle of its
// transaction: they lock the orders in one order (branch, order number) and never deadlock; a
// transaction the server still ends as a deadlock victim is run again once; the server ends the
// work of a board killed while its statement runs.

#include "OutroQuadro.h"
#include "ServiceFixture.h"

#include "platform/dataset/ClientDataSet.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

// Re-run as another board: KIV_TESTE_QUADRO=finaliza runs the bulk finish of branch "0001",
// KIV_TESTE_QUADRO=espera puts order 0000000001 on hold, on the database of KIV_CONEXAO, and
// exits before any test; the exit code is 1 when the call failed. (KIV_TESTE_IMPORTADOR, in the
// concurrency tests, makes it an importing board.)
class OutroQuadroFilho : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const QString acao = qEnvironmentVariable("KIV_TESTE_QUADRO");
        if (acao.isEmpty())
            return;
        Support::ServiceResult result;
        if (acao == QLatin1String("finaliza"))
            result = setFinalizaPedidos(QStringLiteral("0001"), QString());
        else
            result = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("2"),
                                       QStringLiteral("000100"));
        if (result.isFailure())
            std::fprintf(stderr, "%s\n", qPrintable(result.failureText()));
        if (TrdmControlePedido *rdm = rdmControlePedido())
            rdm->adcControlePedido.close();
        std::fflush(stderr);
        ::_exit(result.isFailure() ? 1 : 0);
    }
};

[[maybe_unused]] ::testing::Environment *const kOutroQuadroFilho = ::testing::AddGlobalTestEnvironment(new OutroQuadroFilho);

class Deadlocks : public ServiceTest
{
protected:
    /// A counter sale of one line of product 1001 (sector "01").
    void venda(const QString &numero, const QString &linha)
    {
        CounterLine l;
        l.venda = numero;
        l.linha = linha;
        vendas->counter(l);
    }

    /// A trigger that holds the session running the statement for a while (bounded) when the
    /// condition holds, in the middle of its transaction.
    void seguraQuando(const QString &event, const QString &table, const QString &condition, double segundos)
    {
        db->exec(QStringLiteral("CREATE FUNCTION SEGURA() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN PERFORM pg_sleep(%1); IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; "
                                "RETURN NEW; END $$").arg(segundos));
        db->exec(QStringLiteral("CREATE TRIGGER SEGURA BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION SEGURA()")
                     .arg(event, table, condition));
    }

    /// The server process of another session of this database that waits (wait event type
    /// Lock, or the trigger's PgSleep), 0 when none came to it within 30 seconds.
    qlonglong esperaSessao(const char *evento, OutroQuadro *quadro = nullptr)
    {
        const QDeadlineTimer prazo(30000);
        while (!prazo.hasExpired() && (!quadro || quadro->running())) {
            const QVariant pid = db->scalar(QStringLiteral(
                "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
                "AND (wait_event = :E OR wait_event_type = :E) ORDER BY backend_start DESC LIMIT 1"),
                {{"E", QLatin1String(evento)}});
            if (!pid.isNull())
                return pid.toLongLong();
            QThread::msleep(1);
        }
        return 0;
    }

    /// Deadlocks the server found in this database so far, once every other session has ended
    /// (a session hands its counts over when it ends).
    int deadlocks()
    {
        if (TrdmControlePedido *rdm = rdmControlePedido())
            rdm->adcControlePedido.close();
        const QDeadlineTimer prazo(10000);
        while (!prazo.hasExpired()
               && db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND pid <> pg_backend_pid()")).toInt() > 0)
            QThread::msleep(10);
        return db->scalar(QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()")).toInt();
    }

    /// The refresh's grouped elapsed-time write of orders 1 and 2, as another board gives it.
    bool gravaTempos()
    {
        Platform::ClientDataSet tempos;
        for (const char *field : {"CDFILIAL", "NRPEDIDOKIV", "QTTEMPOPEDKIV"})
            tempos.addFieldDef(QLatin1String(field), Platform::FieldType::String, 10);
        tempos.createDataSet();
        for (const char *numero : {"0000000001", "0000000002"}) {
            tempos.append();
            tempos.fieldByName(QStringLiteral("CDFILIAL")).setAsString(QStringLiteral("0001"));
            tempos.fieldByName(QStringLiteral("NRPEDIDOKIV")).setAsString(QLatin1String(numero));
            tempos.fieldByName(QStringLiteral("QTTEMPOPEDKIV")).setAsString(QStringLiteral("000700"));
            tempos.post();
        }
        return GravaTimer(tempos);
    }

    /// Both orders with both their lines, nothing left pending.
    void tudoImportado()
    {
        for (const char *numero : {"0000000001", "0000000002"})
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = :N"),
                                 {{"N", QLatin1String(numero)}}).toInt(), 2) << numero;
        EXPECT_EQ(pendentes(), 0);
    }
};

// Order 1 is sale 20's, order 2 sale 10's: by key the import meets order 2 first. A new line of
// each, and another board's grouped write (order 1, then order 2) while the import is held
// inside order 2: with the orders locked by key, the two waited for each other and the server
// ended one of them. Locked at once in number order, one waits for the other.
TEST_P(Deadlocks, ImportAndGroupedWritesLockOrdersInOneOrder)
{
    venda(QStringLiteral("20"), QStringLiteral("1"));
    ASSERT_TRUE(importa().isPacket());
    venda(QStringLiteral("10"), QStringLiteral("1"));
    ASSERT_TRUE(importa().isPacket());
    ASSERT_EQ(db->scalar(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV WHERE DSCHAVEPEDKIV LIKE '%|10|%'")).toString(),
              QStringLiteral("0000000002"));
    venda(QStringLiteral("20"), QStringLiteral("2"));
    venda(QStringLiteral("10"), QStringLiteral("2"));
    const int antes = deadlocks();

    seguraQuando(QStringLiteral("INSERT"), QStringLiteral("ITPEDIDOKIV"), QStringLiteral("NEW.NRPEDIDOKIV = '0000000002'"), 1.5);
    OutroQuadro importador("KIV_TESTE_IMPORTADOR", QStringLiteral("1"));
    ASSERT_NE(esperaSessao("PgSleep", &importador), 0);
    EXPECT_TRUE(gravaTempos());
    EXPECT_EQ(importador.fim(), 0);

    EXPECT_EQ(deadlocks() - antes, 0);
    tudoImportado();
}

// The bulk finish deletes order 2 first (order 1 was rewritten, so its row now lies after order
// 2's) while another board's grouped write holds order 1 and waits for order 2: a delete that
// locks rows as it finds them deadlocked with it. Locked first in number order, one waits.
TEST_P(Deadlocks, BulkFinishAndGroupedWritesLockOrdersInOneOrder)
{
    venda(QStringLiteral("10"), QStringLiteral("1"));
    venda(QStringLiteral("20"), QStringLiteral("1"));
    ASSERT_TRUE(importa().isPacket());
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '000200' WHERE NRPEDIDOKIV = '0000000001'"));
    db->exec(QStringLiteral("ANALYZE PEDIDOKIV"));
    const int antes = deadlocks();

    seguraQuando(QStringLiteral("DELETE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("OLD.NRPEDIDOKIV = '0000000002'"), 1.5);
    OutroQuadro finaliza("KIV_TESTE_QUADRO", QStringLiteral("finaliza"));
    ASSERT_NE(esperaSessao("PgSleep", &finaliza), 0);
    EXPECT_TRUE(gravaTempos());
    EXPECT_EQ(finaliza.fim(), 0);

    EXPECT_EQ(deadlocks() - antes, 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV")).toInt(), 0);
}

// A session outside the boards holds order 2 and then asks for order 1 while an import, which
// has order 1, waits for order 2: the server ends the import as the deadlock victim (the other
// session waits longer before it looks). The import is run again, whole, and stages everything.
TEST_P(Deadlocks, ATransactionEndedAsDeadlockVictimRunsOnceMore)
{
    venda(QStringLiteral("10"), QStringLiteral("1"));
    venda(QStringLiteral("20"), QStringLiteral("1"));
    ASSERT_TRUE(importa().isPacket());
    venda(QStringLiteral("10"), QStringLiteral("2"));
    venda(QStringLiteral("20"), QStringLiteral("2"));
    const int antes = deadlocks();

    auto outra = db->newConnection();
    outra->execute(QStringLiteral("SET deadlock_timeout = '20s'"));
    outra->beginTransaction();
    outra->execute(QStringLiteral("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '000300' WHERE NRPEDIDOKIV = '0000000002'"));
    OutroQuadro importador("KIV_TESTE_IMPORTADOR", QStringLiteral("1"));
    ASSERT_NE(esperaSessao("Lock", &importador), 0);
    // waits until the server has ended the import
    outra->execute(QStringLiteral("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '000300' WHERE NRPEDIDOKIV = '0000000001'"));
    outra->commit();
    outra.reset();
    EXPECT_EQ(importador.fim(), 0);

    EXPECT_EQ(deadlocks() - antes, 1);
    tudoImportado();
}

// A board killed while its statement runs (held in a trigger for 20 seconds): the server sees
// the connection gone and ends the statement and the session within seconds, rolling it back.
TEST_P(Deadlocks, TheServerEndsTheWorkOfABoardKilledInItsStatement)
{
    vendas->counter(CounterLine());
    ASSERT_TRUE(importa().isPacket());
    seguraQuando(QStringLiteral("UPDATE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("NEW.IDSTATUSPEDKIV = '2'"), 20);
    OutroQuadro quadro("KIV_TESTE_QUADRO", QStringLiteral("espera"));
    const qlonglong servidor = esperaSessao("PgSleep", &quadro);
    ASSERT_NE(servidor, 0);
    ASSERT_EQ(::kill(pid_t(quadro.pid()), SIGKILL), 0);
    quadro.fim();

    const QDeadlineTimer prazo(10000);
    bool encerrada = false;
    while (!encerrada && !prazo.hasExpired()) {
        encerrada = db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P"), {{"P", servidor}})
                        .toInt() == 0;
        QThread::msleep(20);
    }
    EXPECT_TRUE(encerrada) << "the killed board's statement still runs on the server";
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT IDSTATUSPEDKIV FROM PEDIDOKIV")).toString(), QStringLiteral("1"));
}

// A statement the server ends at the time-out is a failure like any other: its text is shown, the
// connection stays, and the next call works.
TEST_P(Deadlocks, AStatementEndedByTheTimeOutIsAnOrdinaryFailure)
{
    vendas->counter(CounterLine());
    ASSERT_TRUE(importa().isPacket());
    // the module's own bound is far above a second; this session's is made short
    ensureDataModule().adcControlePedido.execute(QStringLiteral("SET statement_timeout = 200"));
    seguraQuando(QStringLiteral("UPDATE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("NEW.IDSTATUSPEDKIV = '2'"), 2);
    const auto result = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("2"),
                                          QStringLiteral("000100"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failureText().startsWith(QStringLiteral("Erro no banco de dados")));
    EXPECT_TRUE(result.failureText().contains(QStringLiteral("statement timeout"))) << result.failureText().toStdString();
    EXPECT_TRUE(ensureDataModule().adcControlePedido.connected());

    db->exec(QStringLiteral("DROP TRIGGER SEGURA ON PEDIDOKIV"));
    EXPECT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("2"),
                                  QStringLiteral("000100")).isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT IDSTATUSPEDKIV FROM PEDIDOKIV")).toString(), QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(Db, Deadlocks, ::testing::Values(DbKind::PostgreSQL), dbKindName);

} // namespace
