#include "ServiceFixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

class ChangeProbe : public ServiceTest
{
protected:
    /// The probe of the board of register 001 (sector "01") today.
    Support::ServiceResult sonda(bool forca, const QString &setor = QStringLiteral("01"))
    {
        ensureDataModule().adcControlePedido.open();
        return getMudancaPedidos(QStringLiteral("0001"), setor, QDate::currentDate(), forca);
    }
    /// The probe, unforced, until it reads (PostgreSQL's notifications come a moment after the
    /// commit), and the last of what it reads then.
    Support::ServiceResult sondaAteLer()
    {
        QElapsedTimer waited;
        waited.start();
        Support::ServiceResult r = sonda(false);
        while (r.isEmpty() && waited.elapsed() < 5000) {
            QThread::msleep(10);
            r = sonda(false);
        }
        // a change of several statements notifies once per statement: the later ones are taken too
        QThread::msleep(200);
        for (Support::ServiceResult later = sonda(false); later.isPacket(); later = sonda(false))
            r = later;
        return r;
    }
    qlonglong numero(const Support::ServiceResult &r, const char *column)
    {
        EXPECT_TRUE(r.isPacket()) << (r.isFailure() ? r.failureText().toStdString() : "nothing");
        return r.isPacket() ? cell(r.packet(), 0, QLatin1String(column)).toLongLong() : -1;
    }
    int staged() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV")).toInt(); }
};

// What the probe counts as pending is what the next import stages, line for line.
TEST_P(ChangeProbe, CountsThePendingLinesTheImportWouldStage)
{
    struct Case
    {
        const char *name;
        std::function<void(SaleWriter &)> write;
        int lines;
    };
    const Case cases[] = {
        {"table line of the sector", [](SaleWriter &v) { v.tab(TabLine{}); }, 1},
        {"line of another sector", [](SaleWriter &v) { TabLine t; t.produto = QStringLiteral("2001"); v.tab(t); }, 0},
        {"product without sector",
         [](SaleWriter &v) { TabLine t; t.produto = QStringLiteral("3001"); v.tab(t); }, 1},
        {"table opened three days ago",
         [](SaleWriter &v) { TabLine t; t.abertura = hoje(12, 0, 0, -3); v.tab(t); }, 0},
        {"table opened two days ago",
         [](SaleWriter &v) { TabLine t; t.abertura = hoje(12, 0, 0, -2); v.tab(t); }, 1},
        {"line in situation 6", [](SaleWriter &v) { TabLine t; t.situacao = QStringLiteral("6"); v.tab(t); }, 0},
        {"delivery tab not released",
         [](SaleWriter &v) {
             TabLine t;
             t.dsComanda = QStringLiteral("DLV 7");
             t.idStComanda = QStringLiteral("P");
             v.tab(t);
         },
         0},
        {"plain tab", [](SaleWriter &v) { TabLine t; t.dsComanda = QStringLiteral("JOAO"); v.tab(t); }, 1},
        {"counter sale", [](SaleWriter &v) { v.counter(CounterLine{}); }, 1},
        {"cancelled counter sale",
         [](SaleWriter &v) { CounterLine c; c.situacao = QStringLiteral("C"); v.counter(c); }, 0},
        {"counter sale of a tab",
         [](SaleWriter &v) { CounterLine c; c.nrComanda = QStringLiteral("9"); v.counter(c); }, 0},
        {"counter sale of four days ago",
         [](SaleWriter &v) { CounterLine c; c.abertura = hoje(12, 0, 0, -4); v.counter(c); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recria();
        c.write(*vendas);
        EXPECT_EQ(numero(sonda(true), "PENDENTES"), c.lines);
        ASSERT_FALSE(importa().isFailure());
        EXPECT_EQ(staged(), c.lines);
        EXPECT_EQ(numero(sonda(true), "PENDENTES"), 0);
    }
}

// The summary of the board's rows is that of the rows the board query gives.
TEST_P(ChangeProbe, SummarisesTheBoardQuerysRows)
{
    TabLine a;
    vendas->tab(a);
    a.linha = QStringLiteral("2");
    vendas->tab(a);
    CounterLine b;
    vendas->counter(b);
    TabLine bar;
    bar.venda = QStringLiteral("5");
    bar.cupom = QStringLiteral("500");
    bar.produto = QStringLiteral("2001");
    vendas->tab(bar);
    const Support::ServiceResult board = importa();
    ASSERT_TRUE(board.isPacket());
    ASSERT_EQ(board.packet().rows.size(), 3);

    const Support::ServiceResult r = sonda(true);
    EXPECT_EQ(numero(r, "PENDENTES"), 0);
    EXPECT_EQ(numero(r, "LINHAS"), 3);
    QString highest;
    for (int i = 0; i < 3; ++i)
        highest = qMax(highest, cell(board.packet(), i, "NRPEDIDOKIV"));
    EXPECT_EQ(cell(r.packet(), 0, "ULTIMOPEDIDO"), highest);
    EXPECT_EQ(numero(r, "ESPERA"), 0);
    EXPECT_EQ(numero(r, "CANCELADOS"), 0);

    // an order put on hold, a line cancelled, an order finished
    const QString tab = cell(board.packet(), 0, "DSTIPOPEDKIV") == QLatin1String("VENDA")
                            ? cell(board.packet(), 1, "NRPEDIDOKIV") : cell(board.packet(), 0, "NRPEDIDOKIV");
    ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), tab, QStringLiteral("2"), QStringLiteral("000100")).isEmpty());
    db->exec(QStringLiteral("UPDATE ITPEDIDOKIV SET IDSITITPEDKIV = 'C' WHERE NRPEDIDOKIV = :N AND NRITPEDIDOKIV = '0000000001'"),
             {{"N", tab}});
    EXPECT_EQ(numero(sonda(true), "ESPERA"), 2);
    EXPECT_EQ(numero(sonda(true), "CANCELADOS"), 1);
    ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), tab, QStringLiteral("4"), QStringLiteral("000100")).isEmpty());
    EXPECT_EQ(numero(sonda(true), "LINHAS"), 1);
    EXPECT_EQ(numero(sonda(true), "ESPERA"), 0);
}

// Without being forced, the probe reads the tables only when the database tells of a change
// that another session made: SQLite's data version, PostgreSQL's notifications of the suite's
// triggers, for this branch.
TEST_P(ChangeProbe, ReadsOnlyWhenAnotherSessionChangedSomething)
{
    EXPECT_TRUE(sonda(false).isPacket()); // a new session: it cannot know what came before
    EXPECT_TRUE(sonda(false).isEmpty());

    vendas->tab(TabLine{}); // the point of sale, on a connection of its own
    EXPECT_EQ(numero(sondaAteLer(), "PENDENTES"), 1);
    EXPECT_TRUE(sonda(false).isEmpty());

    // the board's own import, on the probe's connection, tells it nothing
    ASSERT_TRUE(importa().isPacket());
    EXPECT_TRUE(sonda(false).isEmpty());
    EXPECT_EQ(numero(sonda(true), "LINHAS"), 1);

    // another board finishing the order, on another connection
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4'"));
    EXPECT_EQ(numero(sondaAteLer(), "LINHAS"), 0);
    EXPECT_TRUE(sonda(false).isEmpty());

    if (GetParam() == DbKind::PostgreSQL) {
        // a sale of another branch concerns other boards
        db->exec(QStringLiteral("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, CDLOJA, DTHRABERMESA) "
                                "VALUES ('0002', '1', '001', CURRENT_TIMESTAMP)"));
        QThread::msleep(300); // its notification has arrived by now
        EXPECT_TRUE(sonda(false).isEmpty());
    }
}

// A PostgreSQL database made before the triggers (or without them): the probe asks the tables
// every time, and the sale is seen all the same.
TEST_P(ChangeProbe, WithoutTheTriggersAsksEveryTime)
{
    if (GetParam() != DbKind::PostgreSQL)
        GTEST_SKIP() << "the triggers are PostgreSQL's";
    db->exec(QStringLiteral("DROP FUNCTION KIV_AVISA_PEDIDOS() CASCADE"));
    ensureDataModule().adcControlePedido.close();
    EXPECT_EQ(numero(sonda(false), "PENDENTES"), 0);
    EXPECT_EQ(numero(sonda(false), "PENDENTES"), 0);
    vendas->tab(TabLine{});
    EXPECT_EQ(numero(sonda(false), "PENDENTES"), 1);
}

// Without a session the probe connects at once (the board is back as soon as the database is),
// and a database it cannot reach gives the failure text.
TEST_P(ChangeProbe, WithoutASessionConnectsOrGivesTheFailure)
{
    Platform::Connection &c = ensureDataModule().adcControlePedido;
    c.close();
    const Support::ServiceResult r = getMudancaPedidos(QStringLiteral("0001"), QStringLiteral("01"), QDate::currentDate(), true);
    EXPECT_TRUE(r.isPacket()) << (r.isFailure() ? r.failureText().toStdString() : "");
    EXPECT_TRUE(c.connected());

    c.close();
    const QByteArray conexao = qgetenv("KIV_CONEXAO");
    qputenv("KIV_CONEXAO", GetParam() == Platform::DbKind::SQLite
                               ? QByteArray("Provider=SQLite;Data Source=/nonexistent/kiv/kiv.db")
                               : QByteArray("Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv"));
    const Support::ServiceResult unreachable =
        getMudancaPedidos(QStringLiteral("0001"), QStringLiteral("01"), QDate::currentDate(), true);
    qputenv("KIV_CONEXAO", conexao);
    EXPECT_TRUE(unreachable.isFailure());
    EXPECT_FALSE(c.connected());
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeProbe, kBothDatabases, dbKindName);

} // namespace
