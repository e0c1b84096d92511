// Several boards on one database, each a process or a connection of its own: a bulk finish, a
// cook's finish and a stopped board, each in the middle of another board's import.

#include "OutroQuadro.h"
#include "ServiceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

/// Counter sales waiting for the board: enough that an import of them takes a while.
constexpr int kPendentes = 200;

/// Another board's import: this test program run again (KIV_TESTE_IMPORTADOR, see the
/// concurrency tests), doing vezes imports of branch "0001" on this test's database.
class Importador : public OutroQuadro
{
public:
    explicit Importador(int vezes) : OutroQuadro("KIV_TESTE_IMPORTADOR", QString::number(vezes)) {}
};

/// Committed orders without lines and lines without orders, read in one statement, so that
/// both counts are of one instant.
const char *const kOrfaos =
    "SELECT (SELECT COUNT(*) FROM PEDIDOKIV P WHERE NOT EXISTS (SELECT 1 FROM ITPEDIDOKIV I "
    "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV)) AS PEDIDOS, "
    "(SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE NOT EXISTS (SELECT 1 FROM PEDIDOKIV P "
    "WHERE P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV)) AS LINHAS";

/// A board of its own that keeps reading the staging tables while the others work, and keeps
/// the most orders without lines and lines without orders it ever saw.
class Vigia
{
public:
    explicit Vigia(const QString &connectionString)
        : m_thread([this, connectionString] {
              try {
                  auto connection = TestDatabase::openConnection(connectionString);
                  Platform::Query q(*connection);
                  q.setSql(QLatin1String(kOrfaos));
                  while (!m_fim) {
                      q.open();
                      m_pedidos = qMax(m_pedidos.load(), int(q.value(QStringLiteral("PEDIDOS")).toLongLong()));
                      m_linhas = qMax(m_linhas.load(), int(q.value(QStringLiteral("LINHAS")).toLongLong()));
                      q.close();
                      ++m_leituras;
                      QThread::msleep(2);
                  }
              } catch (const std::exception &e) {
                  m_falha = QString::fromUtf8(e.what());
              }
          })
    {
    }
    ~Vigia() { para(); }
    void para()
    {
        m_fim = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int pedidosSemLinhas() const { return m_pedidos; }
    int linhasSemPedido() const { return m_linhas; }
    int leituras() const { return m_leituras; }
    const QString &falha() const { return m_falha; }

private:
    std::atomic<bool> m_fim{false};
    std::atomic<int> m_pedidos{0}, m_linhas{0}, m_leituras{0};
    QString m_falha;
    std::thread m_thread;
};

class Races : public ServiceTest
{
protected:
    /// One line of counter sale 1 (the order P0 of these tests, whose key sorts before the
    /// others, so an import meets it first).
    void linhaP0(const QString &linha)
    {
        CounterLine l;
        l.linha = linha;
        vendas->counter(l);
    }

    /// kPendentes counter sales of one line each, in one transaction, and the planner told.
    void pendencias()
    {
        db->connection().beginTransaction();
        for (int i = 0; i < kPendentes; ++i) {
            CounterLine v;
            v.venda = QString::number(5000 + i);
            vendas->counter(v);
        }
        db->connection().commit();
        if (db->kind() == DbKind::PostgreSQL)
            db->exec(QStringLiteral("ANALYZE"));
    }

    /// Waits until the importer is inside its import and has written: on PostgreSQL its session
    /// holds the branch's import lock and a transaction number (its first write is the order P0);
    /// on SQLite another writer holds the file. Gives the importer's server process on PostgreSQL.
    bool esperaEscrita(Importador &importador, qlonglong *servidor = nullptr)
    {
        std::unique_ptr<Platform::Connection> sonda;
        if (db->kind() == DbKind::SQLite) {
            sonda = db->newConnection();
            sonda->execute(QStringLiteral("PRAGMA busy_timeout = 0"));
        }
        const QDeadlineTimer prazo(60000);
        while (!prazo.hasExpired() && importador.running()) {
            if (db->kind() == DbKind::PostgreSQL) {
                const QVariant pid = db->scalar(QStringLiteral(
                    "SELECT a.pid FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                    "WHERE l.locktype = 'advisory' AND l.granted AND a.backend_xid IS NOT NULL "
                    "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"));
                if (!pid.isNull()) {
                    if (servidor)
                        *servidor = pid.toLongLong();
                    return true;
                }
            } else {
                try {
                    sonda->execute(QStringLiteral("BEGIN IMMEDIATE"));
                    sonda->execute(QStringLiteral("ROLLBACK"));
                } catch (const Platform::DatabaseFailure &) {
                    return true;
                }
            }
            QThread::msleep(1);
        }
        return false;
    }

    int linhasDoPedido(const QString &nr)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE CDFILIAL = '0001' AND NRPEDIDOKIV = :N"),
                          {{"N", nr}}).toInt();
    }
    QString statusDoPedido(const QString &nr)
    {
        return db->scalar(QStringLiteral("SELECT IDSTATUSPEDKIV FROM PEDIDOKIV WHERE CDFILIAL = '0001' AND NRPEDIDOKIV = :N"),
                          {{"N", nr}}).toString();
    }
    /// Every source line staged exactly once, in the order its mark names.
    void cadaLinhaUmaVez()
    {
        EXPECT_EQ(pendentes(), 0);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV")).toInt(),
                  db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMVENDA")).toInt());
        EXPECT_EQ(db->scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM ITEMVENDA V WHERE (SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE I.CDFILIAL = V.CDFILIAL "
                      "AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA AND I.NRSEQUITVEND = V.NRSEQUITVEND "
                      "AND I.NRPEDIDOKIV = V.NRPEDIDOKIV) <> 1")).toInt(), 0);
    }
};

// The bulk finish takes the branch's import lock, so it runs before or after another board's
// import and never between its statements: with P0 finished (the import brings it back for its
// new line) or in progress, no board ever sees an order without lines or a line without order.
TEST_P(Races, BulkFinishDuringAnImportLeavesNoOrderWithoutLinesNorLineWithoutOrder)
{
    for (const bool p0Finalizado : {true, false}) {
        SCOPED_TRACE(p0Finalizado ? "P0 finalizado" : "P0 em andamento");
        recria();
        linhaP0(QStringLiteral("1"));
        ASSERT_TRUE(importa().isPacket());
        if (p0Finalizado) {
            ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("4"),
                                          QStringLiteral("000500")).isEmpty());
        }
        linhaP0(QStringLiteral("2"));
        pendencias();

        Vigia vigia(db->connectionString());
        Importador importador(1);
        ASSERT_TRUE(esperaEscrita(importador));
        const auto finaliza = setFinalizaPedidos(QStringLiteral("0001"), QString());
        EXPECT_EQ(importador.fim(), 0);
        vigia.para();

        EXPECT_TRUE(vigia.falha().isEmpty()) << vigia.falha().toStdString();
        EXPECT_GT(vigia.leituras(), 0);
        EXPECT_EQ(vigia.pedidosSemLinhas(), 0);
        EXPECT_EQ(vigia.linhasSemPedido(), 0);
        const auto orfaos = select(QLatin1String(kOrfaos));
        EXPECT_EQ(cell(orfaos, 0, "PEDIDOS"), QStringLiteral("0"));
        EXPECT_EQ(cell(orfaos, 0, "LINHAS"), QStringLiteral("0"));
        EXPECT_EQ(pendentes(), 0);
        // it waited for the import and removed everything, or its wait ended (the failure text)
        // and it removed nothing
        const int pedidos = db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt();
        if (finaliza.isFailure()) {
            EXPECT_TRUE(finaliza.failureText().contains(QStringLiteral("lock"), Qt::CaseInsensitive))
                << finaliza.failureText().toStdString();
            EXPECT_EQ(pedidos, kPendentes + 1);
        } else {
            EXPECT_EQ(pedidos, 0);
        }
    }
}

// A cook finishes (or holds) P0 while another board's import adds a line to it: the change waits
// for the import and, seeing a line the board did not show, leaves P0 in progress; the next read
// shows both lines and the cook's next finish of them goes through.
TEST_P(Races, ALineJoiningWhileTheCookFinishesComesBackToTheBoard)
{
    for (const char *status : {"4", "2"}) {
        SCOPED_TRACE(status);
        recria();
        linhaP0(QStringLiteral("1"));
        ASSERT_TRUE(importa().isPacket());
        linhaP0(QStringLiteral("2"));
        pendencias();

        Importador importador(1);
        ASSERT_TRUE(esperaEscrita(importador));
        const auto result = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QLatin1String(status),
                                              QStringLiteral("000500"), QStringLiteral("0000000001"));
        bool novosItens = result.alteracao() == Alteracao::NovosItens;
        EXPECT_EQ(importador.fim(), 0);

        // never changed with a line the cook did not see
        EXPECT_EQ(linhasDoPedido(QStringLiteral("0000000001")), 2);
        EXPECT_EQ(statusDoPedido(QStringLiteral("0000000001")), QStringLiteral("1"));
        if (result.isFailure()) {
            EXPECT_TRUE(result.failureText().contains(QStringLiteral("lock"), Qt::CaseInsensitive))
                << result.failureText().toStdString();
        } else {
            EXPECT_TRUE(novosItens);
        }
        cadaLinhaUmaVez();

        const auto lido = importa();
        ASSERT_TRUE(lido.isPacket());
        QStringList linhasP0;
        for (int i = 0; i < lido.packet().rows.size(); ++i)
            if (cell(lido.packet(), i, "NRPEDIDOKIV") == QLatin1String("0000000001"))
                linhasP0 << cell(lido.packet(), i, "NRITPEDIDOKIV");
        linhasP0.sort();
        ASSERT_EQ(linhasP0, QStringList({"0000000001", "0000000002"}));
        const auto visto = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QLatin1String(status),
                                             QStringLiteral("000600"), linhasP0.last());
        EXPECT_TRUE(visto.isEmpty());
        EXPECT_FALSE(visto.alteracao() == Alteracao::NovosItens);
        EXPECT_TRUE(visto.alterou());
        EXPECT_EQ(statusDoPedido(QStringLiteral("0000000001")), QLatin1String(status));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, Races, kBothDatabases, dbKindName);

class PostgresRaces : public Races
{
};

// The other order of the same race: the cook's finish has P0 locked (and written) when another
// board's import comes to add a line to it. The import waits for the finish to commit, reads P0
// as finished and brings it back in progress with the line.
TEST_P(PostgresRaces, AFinishThatHoldsTheOrderIsWaitedForAndTheNewLineBringsItBack)
{
    linhaP0(QStringLiteral("1"));
    ASSERT_TRUE(importa().isPacket());
    linhaP0(QStringLiteral("2"));
    pendencias();

    auto cozinheiro = db->newConnection();
    // should the import not wait, this session must outlive the look for its waiting
    cozinheiro->execute(QStringLiteral("SET idle_in_transaction_session_timeout = '60s'"));
    cozinheiro->beginTransaction();
    cozinheiro->execute(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE CDFILIAL = '0001' "
                                       "AND NRPEDIDOKIV = '0000000001'"));
    Importador importador(1);
    // the importer waits for the order's row
    const QDeadlineTimer prazo(30000);
    bool espera = false;
    while (!espera && !prazo.hasExpired() && importador.running()) {
        espera = db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                           "AND datname = current_database()")).toInt() > 0;
        QThread::msleep(1);
    }
    EXPECT_TRUE(espera) << "the import did not wait for the order being finished";
    cozinheiro->commit();
    EXPECT_EQ(importador.fim(), 0);

    EXPECT_EQ(linhasDoPedido(QStringLiteral("0000000001")), 2);
    EXPECT_EQ(statusDoPedido(QStringLiteral("0000000001")), QStringLiteral("1"));
    cadaLinhaUmaVez();
}

INSTANTIATE_TEST_SUITE_P(Db, PostgresRaces, ::testing::Values(DbKind::PostgreSQL), dbKindName);

class StoppedBoard : public Races
{
};

// A board stopped in the middle of its import (kill -STOP) holds the branch's import lock in an
// idle transaction: the server ends its session within seconds, another board then imports
// everything, and the stopped board, once it goes on, finds its session ended and runs the import
// once more on a new one, having lost nothing and staged nothing twice.
TEST_P(StoppedBoard, LosesTheImportLockWithinSecondsAndNothingElse)
{
    pendencias();
    Importador importador(2);
    qlonglong servidor = 0;
    ASSERT_TRUE(esperaEscrita(importador, &servidor));
    ASSERT_EQ(::kill(pid_t(importador.pid()), SIGSTOP), 0);

    const QDeadlineTimer prazo(30000);
    bool encerrada = false;
    while (!encerrada && !prazo.hasExpired()) {
        encerrada = db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P"), {{"P", servidor}})
                        .toInt() == 0;
        QThread::msleep(50);
    }
    EXPECT_TRUE(encerrada) << "the stopped board's session still holds the import lock";

    const auto result = importa();
    EXPECT_TRUE(result.isPacket()) << (result.isFailure() ? result.failureText().toStdString() : "");
    EXPECT_EQ(pendentes(), 0);

    ASSERT_EQ(::kill(pid_t(importador.pid()), SIGCONT), 0);
    // the import that found its session ended ran again on a new one: no call failed
    EXPECT_EQ(importador.fim(), 0);
    cadaLinhaUmaVez();
    const auto orfaos = select(QLatin1String(kOrfaos));
    EXPECT_EQ(cell(orfaos, 0, "PEDIDOS"), QStringLiteral("0"));
    EXPECT_EQ(cell(orfaos, 0, "LINHAS"), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Db, StoppedBoard, ::testing::Values(DbKind::PostgreSQL), dbKindName);

} // namespace
