// The refresh as one job on one session, without a window: what it reads, writes and asks, and
// what it hands on.

#include "common/board/BoardFixture.h"
#include "board/AtualizacaoQuadro.h"
#include "board/BoardModel.h"
#include "common/db/TestDatabase.h"

#include <gtest/gtest.h>

using KivTest::BoardFixture;
using namespace Cli_Ovt05200;

namespace {

// Builds one line of a tab for the fixture. The table number comes from the last two characters of
// the tab's text, "RES 12" giving "12", so comanda has to end in two digits.
BoardFixture::TabLine linha(BoardFixture &f, int minutos, const QString &produto, const QString &cupom,
                            const QString &comanda)
{
    BoardFixture::TabLine l;
    l.time = f.minutesAgo(minutos);
    l.product = produto;
    l.coupon = cupom;
    l.dsComanda = comanda;
    l.nrMesa = comanda.right(2);
    return l;
}

// The smallest request: branch, register and the fixture's time. The earlier rows, the times on
// screen and the orders already shown removed stay empty, as on a first refresh; tests of a second
// refresh fill them in.
PedidoDeAtualizacao pedidoDe(BoardFixture &f)
{
    PedidoDeAtualizacao p;
    p.stFilial = QLatin1String(BoardFixture::Filial);
    p.stCaixa = QLatin1String(BoardFixture::Caixa);
    p.agora = f.now();
    return p;
}

// Counts the rows of an order by comparing its number as text. QVariantList::value() gives an
// empty variant for an index outside the row, so such a row counts as no match instead of
// crashing.
int linhasDe(const Platform::DataPacket &p, const QString &nr)
{
    const int numero = p.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    return int(std::count_if(p.rows.cbegin(), p.rows.cend(),
                             [&](const QVariantList &row) { return row.value(numero).toString() == nr; }));
}

class RefreshJob : public ::testing::TestWithParam<Platform::DbKind>
{
};

} // namespace

TEST_P(RefreshJob, ReadsWritesTheTimesAsksThePageAndMarksItsLateOrders)
{
    BoardFixture::Options o;
    o.kind = GetParam();
    // A limit of 30 puts the two orders on either side: the one 75 minutes old is late, the one 5
    // minutes old is not.
    o.qtMaxPedKiv = 30;
    BoardFixture f(o);
    const auto velho = f.addTabLine(linha(f, 75, QStringLiteral("X-SALADA"), QStringLiteral("1"), QStringLiteral("RES 12")));
    f.addTabLine(linha(f, 5, QStringLiteral("SUCO"), QStringLiteral("2"), QStringLiteral("RES 14")));
    f.payTab(velho);

    const BoardRead r = atualizaQuadro(pedidoDe(f));
    // Asserted, not just expected: the packet and lists checked below mean nothing after a failed
    // read.
    ASSERT_TRUE(r.lido) << r.falha.toStdString();
    EXPECT_TRUE(r.falha.isEmpty()) << r.falha.toStdString();
    EXPECT_EQ(r.stCdSetor, QStringLiteral("01"));
    EXPECT_TRUE(r.promLida);
    EXPECT_TRUE(r.prodLido);
    const QStringList nrs = f.orderNumbers();
    ASSERT_EQ(nrs.size(), 2);
    EXPECT_EQ(linhasDe(r.pedidos, nrs[0]), 1);
    // the second read carries the times the job stored
    const int tempo = r.pedidos.columnIndex(QStringLiteral("QTTEMPOPEDKIV"));
    QStringList tempos;
    for (const QVariantList &row : r.pedidos.rows)
        tempos << row.value(tempo).toString();
    // Sorted because the order of the rows is not what is tested. The times are hours, minutes and
    // seconds in six digits: 5 minutes is "000500" and 75 minutes, 1 h 15 min, is "011500".
    tempos.sort();
    EXPECT_EQ(tempos, (QStringList{QStringLiteral("000500"), QStringLiteral("011500")}));
    // the page's tabs were asked, each by its own tab
    EXPECT_EQ(r.idPago.value(nrs[0]), QStringLiteral("S"));
    // The unpaid tab must answer "N" in so many words; an order missing from the map would give an
    // empty text.
    EXPECT_EQ(r.idPago.value(nrs[1]), QStringLiteral("N"));
    // the late one is marked in the database as the slot will show it
    EXPECT_EQ(f.pedido(nrs[0]).value(QStringLiteral("IDSTATUSPEDKIV")).toString(), QStringLiteral("3"));
    EXPECT_EQ(f.pedido(nrs[1]).value(QStringLiteral("IDSTATUSPEDKIV")).toString(), QStringLiteral("1"));

    // the times the board on screen shows are stored after the second read
    PedidoDeAtualizacao p = pedidoDe(f);
    p.anterior = r.pedidos;
    p.tempos.columns = {{QStringLiteral("CDFILIAL"), Platform::FieldType::String, 4},
                        {QStringLiteral("NRPEDIDOKIV"), Platform::FieldType::String, 50},
                        {QStringLiteral("QTTEMPOPEDKIV"), Platform::FieldType::String, 10}};
    // The job by itself works out "000500" for this order, so "000700" in the database can only
    // come from these times, written after its own.
    p.tempos.rows = {{QLatin1String(BoardFixture::Filial), nrs[1], QStringLiteral("000700")}};
    const BoardRead segunda = atualizaQuadro(p);
    ASSERT_TRUE(segunda.lido);
    EXPECT_EQ(f.pedido(nrs[1]).value(QStringLiteral("QTTEMPOPEDKIV")).toString(), QStringLiteral("000700"));
    EXPECT_TRUE(segunda.removidos.isEmpty());
}

TEST_P(RefreshJob, TellsTheOrdersRemovedWholeAtThePointOfSaleFromThoseFinished)
{
    BoardFixture::Options o;
    o.kind = GetParam();
    // Far above the ages of 20, 10 and 5 minutes, so that lateness plays no part here.
    o.qtMaxPedKiv = 6000;
    BoardFixture f(o);
    const auto removido = f.addTabLine(linha(f, 20, QStringLiteral("X-SALADA"), QStringLiteral("1"), QStringLiteral("RES 12")));
    f.addTabLine(linha(f, 10, QStringLiteral("SUCO"), QStringLiteral("2"), QStringLiteral("RES 14")));
    f.addTabLine(linha(f, 5, QStringLiteral("PUDIM"), QStringLiteral("3"), QStringLiteral("RES 16")));
    const BoardRead primeira = atualizaQuadro(pedidoDe(f));
    ASSERT_TRUE(primeira.lido) << primeira.falha.toStdString();
    const QStringList nrs = f.orderNumbers();
    ASSERT_EQ(nrs.size(), 3);

    // The first order has this single line, so deleting the tab's lines takes the order away
    // whole. The second order instead gets the status of a finished one, and the third stays
    // untouched.
    f.exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE NRVENDAREST = :v"), {{QStringLiteral("v"), removido.nrVendaRest}});
    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :nr"), {{QStringLiteral("nr"), nrs[1]}});

    PedidoDeAtualizacao p = pedidoDe(f);
    p.anterior = primeira.pedidos;
    const BoardRead segunda = atualizaQuadro(p);
    ASSERT_TRUE(segunda.lido) << segunda.falha.toStdString();
    EXPECT_EQ(linhasDe(segunda.pedidos, nrs[0]), 0);
    EXPECT_EQ(linhasDe(segunda.pedidos, nrs[1]), 0);
    // Both orders left the read, so their absence alone cannot tell them apart; the one whose tab
    // lines are gone is named, the finished one is not.
    EXPECT_EQ(segunda.removidos, QStringList{nrs[0]});

    // an order the board already shows removed is not asked about again
    p.jaRemovidos = {nrs[0]};
    // The earlier rows in p still hold the order, so without jaRemovidos it would be reported a
    // second time.
    EXPECT_TRUE(atualizaQuadro(p).removidos.isEmpty());
}

TEST(RefreshJobFailure, AFailedReadHandsOnNoRowsAndTellsTheReportOfTheBar)
{
    BoardFixture f;
    f.addTabLine(BoardFixture::TabLine{});
    // Dropping the table makes the read itself fail, after the fixture has set up its data
    // normally.
    f.exec(QStringLiteral("DROP TABLE ITPEDIDOKIV"));
    const BoardRead r = atualizaQuadro(pedidoDe(f));
    EXPECT_FALSE(r.lido);
    EXPECT_TRUE(r.falha.startsWith(QStringLiteral("Falha em getPedido"))) << r.falha.toStdString();
    EXPECT_EQ(r.falhaLeitura, r.falha);
    EXPECT_TRUE(r.pedidos.rows.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, RefreshJob, kBothDatabases, dbKindName);
