// The board's change watcher on the real window, offscreen, against real databases: sales
// written by another connection reach the slots without the refresh timer, and lines the board
// never stages start no refresh.
#include "common/board/BoardFixture.h"
#include "common/db/TestDatabase.h"

#include "board/VigiaPedidos.h"
#include "platform/db/Query.h"

#include <QAtomicInt>
#include <QTimer>
#include <gtest/gtest.h>

using KivTest::BoardFixture;
using Platform::DbKind;

namespace {

/// Counts the board's imports (each begins by reading the register's sector) from now on.
class ImportCounter
{
public:
    ImportCounter()
    {
        Platform::Query::setTrace([this](const QString &sql, const QVariantList &) {
            if (sql.contains(QLatin1String("FROM CAIXA")))
                m_count.fetchAndAddRelaxed(1);
        });
    }
    ~ImportCounter() { Platform::Query::setTrace({}); }
    int count() const { return m_count.loadRelaxed(); }

private:
    QAtomicInt m_count;
};

class ChangeWatch : public ::testing::TestWithParam<DbKind>
{
protected:
    BoardFixture::Options options() const
    {
        BoardFixture::Options o;
        o.kind = GetParam();
        return o;
    }
    /// Starts the board, and counts the refresh timer's ticks from then on.
    void start(BoardFixture &board)
    {
        board.start();
        QObject::connect(board.window().refreshTimer(), &QTimer::timeout, [this] { ++m_timerTicks; });
    }
    /// Runs the event loop for ms, as the board runs live.
    static void runFor(int ms)
    {
        BoardFixture::waitUntil([] { return false; }, ms);
    }
    int m_timerTicks = 0;
};

// Well before the 15-second timer would have ticked, the sale is on a slot.
TEST_P(ChangeWatch, ASaleOfAnotherConnectionReachesTheSlotsWithoutTheTimer)
{
    BoardFixture board(options());
    start(board);
    ASSERT_TRUE(board.slotOrder(1).isEmpty());
    const int before = board.window().changeWatch()->atualizacoes();

    board.addTabLine({});
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return !board.slotOrder(1).isEmpty(); }, 10000));
    EXPECT_EQ(m_timerTicks, 0);
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), before + 1);
    EXPECT_TRUE(board.slotRows(1).join(QLatin1Char('|')).contains(QLatin1String("X-SALADA")));

    // and the next one, onto the next slot
    BoardFixture::TabLine second;
    second.dsComanda = QStringLiteral("RES 14");
    second.coupon = QStringLiteral("2");
    second.product = QStringLiteral("PICANHA");
    board.addTabLine(second);
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return !board.slotOrder(2).isEmpty(); }, 10000));
    EXPECT_EQ(m_timerTicks, 0);
}

// Another board of the sector finishing an order: the probe sees the board's rows change.
TEST_P(ChangeWatch, AnOrderFinishedElsewhereLeavesTheBoard)
{
    BoardFixture board(options());
    board.addTabLine({});
    start(board);
    const QString order = board.slotOrder(1);
    ASSERT_FALSE(order.isEmpty());
    board.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N"), {{"N", order}});
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return board.slotOrder(1).isEmpty(); }, 10000));
    EXPECT_EQ(m_timerTicks, 0);
}

// A tab line deleted at the point of sale: the probe sees it (SQLite's data version and a count
// of staged lines whose tab line is gone; PostgreSQL's trigger on the delete), and the refresh it
// starts shows the line cancelled, well before the timer.
TEST_P(ChangeWatch, ALineRemovedAtThePointOfSaleShowsCancelledWithoutTheTimer)
{
    BoardFixture board(options());
    board.addTabLine({});
    BoardFixture::TabLine suco;
    suco.product = QStringLiteral("SUCO");
    const BoardFixture::TabLineRef ref = board.addTabLine(suco);
    start(board);
    ASSERT_EQ(board.slotStates(1).size(), 2);
    const int before = board.window().changeWatch()->atualizacoes();

    board.exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE CDFILIAL = '0001' AND NRVENDAREST = :V AND NRPRODCOMVEN = :L"),
               {{"V", ref.nrVendaRest}, {"L", ref.nrProdComVen}});
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return board.slotStates(1).contains(QStringLiteral("C")); }, 10000))
        << board.slotRows(1).join('|').toStdString();
    EXPECT_EQ(m_timerTicks, 0);
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), before + 1);
    EXPECT_EQ(board.rows(QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV")).size(), 1);
    // and nothing more to do: no further refresh while the line shows removed
    runFor(2500);
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), before + 1);
}

// Lines of another sector and lines older than the import's three days stay pending for good:
// the probe sees the sale tables change, looks, and starts no refresh, now or later.
TEST_P(ChangeWatch, LinesTheBoardNeverStagesStartNoRefresh)
{
    BoardFixture board(options());
    start(board);
    int looked = 0;
    QObject::connect(board.window().changeWatch(), &Cli_Ovt05200::VigiaPedidos::sondou,
                     [&](qint64, bool consultou) { looked += consultou ? 1 : 0; });
    ImportCounter imports;

    BoardFixture::TabLine bar;
    bar.dsComanda = QStringLiteral("RES 20");
    bar.product = QStringLiteral("CAIPIRINHA");
    bar.setor = QStringLiteral("02");
    board.addTabLine(bar);
    BoardFixture::TabLine old;
    old.dsComanda = QStringLiteral("RES 21");
    old.coupon = QStringLiteral("9");
    old.time = board.now().addDays(-4);
    board.addTabLine(old);
    BoardFixture::CounterSale sale;
    sale.time = board.now().addDays(-3);
    board.addCounterSale(sale);

    runFor(4000);
    EXPECT_GE(looked, 1);
    EXPECT_EQ(imports.count(), 0);
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), 0);
    EXPECT_TRUE(board.slotOrder(1).isEmpty());
    // still pending: the tables hold what the probe found
    EXPECT_EQ(board.rows(QStringLiteral("SELECT NRPEDIDOKIV FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NULL")).size(), 2);
}

// A change the refresh cannot take in (here its import fails at every try) starts one refresh,
// not one a second; the next change starts the next one.
TEST_P(ChangeWatch, ARefreshThatCannotTakeTheChangeInIsNotRepeated)
{
    BoardFixture board(options());
    start(board);
    if (GetParam() == DbKind::SQLite) {
        board.db().exec(QStringLiteral("CREATE TRIGGER FALHA_INJETADA BEFORE INSERT ON PEDIDOKIV "
                                  "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END"));
    } else {
        board.db().exec(QStringLiteral("CREATE FUNCTION FALHA_INJETADA() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'falha injetada'; END $$"));
        board.db().exec(QStringLiteral("CREATE TRIGGER FALHA_INJETADA BEFORE INSERT ON PEDIDOKIV "
                                  "FOR EACH ROW EXECUTE FUNCTION FALHA_INJETADA()"));
    }
    ImportCounter imports;
    board.addTabLine({});
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return board.window().changeWatch()->atualizacoes() == 1; }, 10000));
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return !board.window().refreshing(); }, 10000));
    EXPECT_FALSE(board.window().refreshFailure().isEmpty());
    const int afterFirst = imports.count();
    EXPECT_GE(afterFirst, 1);

    runFor(4000);
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), 1);
    EXPECT_EQ(imports.count(), afterFirst);

    // On SQLite the driver reports every failed statement as a lost connection: the probe, which
    // never connects, waits for the timer's refresh to connect again.
    if (GetParam() == DbKind::SQLite)
        return;
    BoardFixture::TabLine next;
    next.dsComanda = QStringLiteral("RES 30");
    next.coupon = QStringLiteral("3");
    board.addTabLine(next);
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return board.window().changeWatch()->atualizacoes() == 2; }, 10000));
    EXPECT_EQ(m_timerTicks, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeWatch, kBothDatabases, dbKindName);

// A PostgreSQL database without the suite's triggers (made before them): the probe reads the
// tables every second, and the sale comes all the same.
TEST(ChangeWatchWithoutTriggers, TheProbeReadsEverySecondAndTheSaleComes)
{
    BoardFixture::Options o;
    o.kind = DbKind::PostgreSQL;
    BoardFixture board(o);
    board.db().exec(QStringLiteral("DROP FUNCTION KIV_AVISA_PEDIDOS() CASCADE"));
    board.start();
    int probes = 0, looked = 0;
    QObject::connect(board.window().changeWatch(), &Cli_Ovt05200::VigiaPedidos::sondou, [&](qint64, bool consultou) {
        ++probes;
        looked += consultou ? 1 : 0;
    });
    BoardFixture::waitUntil([&] { return probes >= 3; }, 10000);
    EXPECT_EQ(looked, probes);
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), 0);

    board.addTabLine({});
    EXPECT_TRUE(BoardFixture::waitUntil([&] { return !board.slotOrder(1).isEmpty(); }, 10000));
    EXPECT_EQ(board.window().changeWatch()->atualizacoes(), 1);
}

} // namespace
