/*
 * Checks what the import copies from the sale tables (ITCOMANDAVEN, VENDA, ITEMVENDA) into the
 * staged orders PEDIDOKIV and their lines ITPEDIDOKIV. A test usually writes source lines through
 * vendas, bends them with plain SQL, calls importa() and then compares the stored rows, the keys,
 * the lines still pending and the returned packet. One call passes through several stages: it
 * stages and marks the source lines and commits, takes the packet for the board, then cleans up
 * staged lines whose source is gone. Several tests therefore need two calls to see one change
 * through. The tests share the fixture's db and vendas, and loops that count orders from 1 again
 * start each turn with recria().
 */
#include "ServiceFixture.h"

#include "support/Clock.h"
#include "support/TextHelpers.h"

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

// The helpers lean on the database's own clock, because the elapsed time stored with an order is
// reckoned to that clock and not to the one of the test process.
class ImportDetail : public ServiceTest
{
protected:
    // Both queries give local time in whole seconds, so two readings, one before and one after an
    // import, enclose the moment it used. PostgreSQL rounds to the second where SQLite drops the
    // fraction, so a reading may run slightly ahead of the true time.
    QDateTime relogioDoBanco()
    {
        const auto p = select(db->kind() == DbKind::SQLite ? QStringLiteral("SELECT datetime('now','localtime') AS DTAGORA")
                                                           : QStringLiteral("SELECT localtimestamp(0) AS DTAGORA"));
        return p.rows[0][0].toDateTime();
    }
    // Rebuilds the stored form of an elapsed time from the service's own subtraction: the part
    // before the colon brought to two places, the two characters after it, then "00". The text
    // must hold a colon; without one left(-1) would take the whole of it as the hours.
    static QString tempo(const QDateTime &from, const QDateTime &to)
    {
        const QString t = Support::SubtDataHoraKiv(from, to);
        const int colon = t.indexOf(QLatin1Char(':'));
        return Support::Ajusta(t.left(colon), 2) + t.mid(colon + 1, 2) + QStringLiteral("00");
    }
    // Compares chosen columns of the one row the query must return; columns left out of the list
    // are not checked. An ASSERT here ends only this helper, so the calling test goes on to its
    // next row.
    void expectRow(const QString &sql, const QList<std::pair<const char *, QVariant>> &expected)
    {
        const auto packet = select(sql);
        ASSERT_EQ(packet.rows.size(), 1) << sql.toStdString();
        for (const auto &[column, value] : expected) {
            SCOPED_TRACE(column);
            const int index = packet.columnIndex(QLatin1String(column));
            ASSERT_GE(index, 0);
            const QVariant actual = packet.rows[0][index];
            // The type of the expected value chooses the comparison. QVariant() asks for an SQL
            // NULL, while "" asks for a stored empty text, so the two cannot stand in for each
            // other in a list.
            if (value.isNull()) {
                EXPECT_TRUE(actual.isNull()) << actual.toString().toStdString();
            } else if (value.metaType().id() == QMetaType::Double) {
                // Compared as numbers, so 2.5 matches however many decimals the driver returns it
                // with.
                EXPECT_DOUBLE_EQ(actual.toDouble(), value.toDouble());
            } else if (value.metaType().id() == QMetaType::QDateTime) {
                // Converting both sides lets a date that SQLite hands back as text match a
                // QDateTime.
                EXPECT_EQ(actual.toDateTime(), value.toDateTime());
            } else {
                // an empty text is stored as an empty text, not as null
                EXPECT_FALSE(actual.isNull());
                EXPECT_EQ(actual.toString(), value.toString());
            }
        }
    }
};

// Stages one tab order and one counter order with telling values in the optional columns. Each
// kind leaves the other's reference columns as empty text: the tab line has no CDCAIXA or
// NRSEQVENDA, the counter line no NRVENDAREST or NRCOMANDA.
TEST_P(ImportDetail, StagedOrderAndLinesCarryTheSaleColumns)
{
    const QDateTime entrada = hoje(0, 5);
    TabLine mesa;
    mesa.entrada = entrada;
    mesa.abertura = hoje(0, 1);
    mesa.quantidade = 2.5;
    mesa.nota = QStringLiteral("sem cebola");
    mesa.senha = QStringLiteral("S12");
    mesa.cliente = QStringLiteral("000001");
    mesa.consumidor = QStringLiteral("000001");
    vendas->tab(mesa);
    CounterLine balcao;
    balcao.venda = QStringLiteral("9");
    balcao.abertura = hoje(0, 7);
    balcao.produto = QStringLiteral("1002");
    balcao.observacao = QStringLiteral("bem passado");
    balcao.senha = QStringLiteral("B7");
    vendas->counter(balcao);
    // Gives the counter sale a table number, which its order must carry in NRMESA. The tab order's
    // NRMESA is expected empty all the same, with its table shown in DSPEDIDOKIV.
    db->exec(QStringLiteral("UPDATE VENDA SET NRMESA = '4'"));

    // The minute can turn while the import runs. For an order of 00:05 and a clock passing from
    // 12:14 to 12:15, the stored time may be 120900 or 121000, so the result is held against both
    // readings.
    const QDateTime antes = relogioDoBanco();
    ASSERT_TRUE(importa().isPacket());
    const QDateTime depois = relogioDoBanco();

    // the counter key B|001|9|01 sorts before the coupon key C|100|01
    expectRow(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000002'"),
              {{"CDFILIAL", "0001"}, {"NRPEDIDOKIVAUX", "0000000002"}, {"NRPEDIDOKIVMSDE", "0000000002"},
               {"DSPEDIDOKIV", "12"}, {"DSCHAVEPEDKIV", "C|100|01"}, {"DTPEDIDOKIV", entrada},
               {"IDSTATUSPEDKIV", "1"}, {"DSTIPOPEDKIV", "MESA"}, {"NRMESA", ""}, {"NRCOMANDA", "1"},
               {"DSCOMANDA", "RES 01"}, {"QTMAXPEDKIV", "30"}, {"CDSETOR", "01"}, {"CDLOJA", "001"},
               {"CDSENHAPED", "S12"}, {"NMCONSUMIDOR", "MARIA DA SILVA"}, {"DTULTATU", QVariant()}});
    expectRow(QStringLiteral("SELECT * FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = '0000000002'"),
              {{"NRITPEDIDOKIV", "0000000001"}, {"CDPRODUTO", "1001"}, {"QTPRODPEKIV", 2.5}, {"CDCAIXA", ""},
               {"NRSEQVENDA", ""}, {"NRSEQUITVEND", ""}, {"NRVENDAREST", "1"}, {"NRCOMANDA", "1"},
               {"NRPRODCOMVEN", "1"}, {"TXPRODPED", "sem cebola"}, {"IDSITITPEDKIV", QVariant()}});
    expectRow(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000001'"),
              {{"DSPEDIDOKIV", "001-55"}, {"DSCHAVEPEDKIV", "B|001|9|01"}, {"DTPEDIDOKIV", hoje(0, 7)},
               {"DSTIPOPEDKIV", "VENDA"}, {"NRMESA", "4"}, {"NRCOMANDA", ""}, {"DSCOMANDA", ""},
               {"CDSENHAPED", "B7"}, {"NMCONSUMIDOR", ""}});
    expectRow(QStringLiteral("SELECT * FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = '0000000001'"),
              {{"CDPRODUTO", "1002"}, {"QTPRODPEKIV", 1.0}, {"CDCAIXA", "001"}, {"NRSEQVENDA", "9"},
               {"NRSEQUITVEND", "1"}, {"NRVENDAREST", ""}, {"NRCOMANDA", ""}, {"NRPRODCOMVEN", ""},
               {"TXPRODPED", "bem passado"}});

    // elapsed time from the order to the database clock, hours, minutes and "00"
    const QString staged = db->scalar(QStringLiteral("SELECT QTTEMPOPEDKIV FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000002'")).toString();
    EXPECT_TRUE(staged == tempo(entrada, antes) || staged == tempo(entrada, depois))
        << staged.toStdString() << " between " << tempo(entrada, antes).toStdString() << " and "
        << tempo(entrada, depois).toStdString();
}

TEST_P(ImportDetail, RemovedTabLineLeavesTheBoardOneCallLater)
{
    TabLine l1 = TabLine(), l2 = TabLine();
    l2.linha = QStringLiteral("2");
    l2.produto = QStringLiteral("1002");
    vendas->tab(l1);
    vendas->tab(l2);
    TabLine outraVenda;
    outraVenda.venda = QStringLiteral("2");
    outraVenda.cupom = QStringLiteral("101");
    vendas->tab(outraVenda);
    vendas->counter(CounterLine());
    ASSERT_TRUE(importa().isPacket());
    ASSERT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV")).toInt(), 4);

    // Only the source line is deleted. The import has to find the staged copy by itself, through
    // the sale and line numbers that ITPEDIDOKIV keeps.
    db->exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE NRVENDAREST = '1' AND NRPRODCOMVEN = '2'"));
    // Turns a packet into sorted "order:product" texts, so the comparison does not depend on the
    // order of the packet's rows.
    auto products = [](const Support::ServiceResult &r) {
        QStringList out;
        for (int i = 0; i < r.packet().rows.size(); ++i)
            out << cell(r.packet(), i, "NRPEDIDOKIV") + QLatin1Char(':') + cell(r.packet(), i, "CDPRODUTO");
        out.sort();
        return out;
    };
    const auto first = importa();
    ASSERT_TRUE(first.isPacket());
    // the packet was taken before the clean-up
    EXPECT_EQ(products(first), QStringList({"0000000001:1001", "0000000002:1001", "0000000002:1002", "0000000003:1001"}));
    // The table has already lost the line although the packet above still shows it; the next
    // call's packet is the first one without it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRVENDAREST = '1' AND NRPRODCOMVEN = '2'")).toInt(), 0);
    const auto second = importa();
    ASSERT_TRUE(second.isPacket());
    EXPECT_EQ(products(second), QStringList({"0000000001:1001", "0000000002:1001", "0000000003:1001"}));

    // an order that loses its last line goes with it, in the same transaction: none stays open
    // that no board can show or finish; the others keep theirs
    db->exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE NRVENDAREST = '2'"));
    ASSERT_TRUE(importa().isPacket());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRVENDAREST = '2'")).toInt(), 0);
    QStringList numeros;
    const auto restantes = select(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV ORDER BY NRPEDIDOKIV"));
    for (int i = 0; i < restantes.rows.size(); ++i)
        numeros << cell(restantes, i, "NRPEDIDOKIV");
    // the counter sale's order and sale 1's, which kept a line
    EXPECT_EQ(numeros, QStringList({"0000000001", "0000000002"}));
    // Matches by branch and number over the whole table, so an order left without lines would be
    // counted whichever sale it came from.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV P WHERE NOT EXISTS (SELECT 1 FROM ITPEDIDOKIV I "
                                        "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV)")).toInt(), 0);

    // the same when the clean-up fails at the order: its line stays as well, for the next call
    db->exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE NRVENDAREST = '1'"));
    // The trigger refuses only the deletion of order 0000000002, which has just lost its last
    // source line. Nothing refuses the deletion of its staged line, so finding that line
    // afterwards shows that both deletions stand or fall together.
    falhaQuando(QStringLiteral("DELETE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("OLD.NRPEDIDOKIV = '0000000002'"));
    EXPECT_TRUE(importa().isFailure());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRVENDAREST = '1'")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt(), 2);
}

// Three orders are staged by one import and the second is made to fail, so work already done for
// the first has to be undone too.
TEST_P(ImportDetail, FailureInTheMiddleOfTheRowsLeavesNothing)
{
    for (const char *cupom : {"100", "101", "102"}) {
        TabLine l;
        l.cupom = QLatin1String(cupom);
        // The three lines belong to one sale, so the coupon also serves as line number to keep
        // them apart.
        l.linha = QLatin1String(cupom);
        // Derives the product from the coupon's last digit plus one, padded to two places: coupon
        // 101 gives 1, then 2, then "02", so product 1002, the one the trigger looks for.
        l.produto = QStringLiteral("10%1").arg(QLatin1String(cupom).right(1).toInt() + 1, 2, 10, QLatin1Char('0'));
        vendas->tab(l);
    }
    // the second order's mark fails
    falhaQuando(QStringLiteral("UPDATE"), QStringLiteral("ITCOMANDAVEN"), QStringLiteral("NEW.CDPRODUTO = '1002'"));
    QString setor;
    const auto result = importa(QStringLiteral("001"), &setor);
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failureText().contains(QStringLiteral("falha injetada"))) << result.failureText().toStdString();
    // The sector comes back through the reference even though the import failed, so a failed
    // result does not mean the argument was left untouched.
    EXPECT_EQ(setor, QStringLiteral("01"));
    EXPECT_EQ(pedidos(), QStringList());
    // All three lines still count as pending, including the one of the first order, whose mark was
    // not refused. That is what lets a later call stage them again.
    EXPECT_EQ(pendentes(), 3);

    // SQLite drops a trigger by its name alone, PostgreSQL also needs the table it sits on. With
    // the trigger gone, the same three lines go through on the next call without being written
    // anew.
    db->exec(QStringLiteral("DROP TRIGGER FALHA_INJETADA%1").arg(db->kind() == DbKind::SQLite ? QString() : QStringLiteral(" ON ITCOMANDAVEN")));
    ASSERT_TRUE(importa().isPacket());
    EXPECT_EQ(pedidos().size(), 3);
    EXPECT_EQ(pendentes(), 0);
}

// Sets up work for both halves of one call: a new sale to stage and a removed line to clean up.
// Only the clean-up is made to fail.
TEST_P(ImportDetail, FailureInTheCleanUpKeepsTheStagedRowsAndGivesItsText)
{
    TabLine l1, l2;
    l2.linha = QStringLiteral("2");
    vendas->tab(l1);
    vendas->tab(l2);
    ASSERT_TRUE(importa().isPacket());
    db->exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE NRPRODCOMVEN = '2'"));
    TabLine nova;
    nova.venda = QStringLiteral("2");
    nova.cupom = QStringLiteral("200");
    vendas->tab(nova);
    // The condition is true for any row, so the first staged line the clean-up tries to delete
    // raises the error, whichever it is.
    falhaQuando(QStringLiteral("DELETE"), QStringLiteral("ITPEDIDOKIV"), QStringLiteral("1 = 1"));
    const auto result = importa();
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failureText().contains(QStringLiteral("falha injetada")));
    // the import had been committed before the clean-up
    EXPECT_EQ(pedidos().size(), 2);
    // The new sale's line stays marked as taken, so the failed result does not cause it to be
    // staged twice by the next call.
    EXPECT_EQ(pendentes(), 0);
}

// Without NRPRODCOMVEN a staged line cannot be matched to one source line, so the clean-up can
// only judge it by its sale.
TEST_P(ImportDetail, CleanUpTakesALineWithoutNumberOnlyFromASaleWithNoTabLines)
{
    // staged lines without a tab line number, as another writer may leave them
    db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, IDSTATUSPEDKIV) "
                            "VALUES ('0001', '0000000090', 'K90', '1')"));
    for (const char *venda : {"1", "2"})
        db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, NRVENDAREST, NRCOMANDA) "
                                "VALUES ('0001', '0000000090', :I, '1001', :V, '1')"),
                 {{"I", QStringLiteral("000000000%1").arg(QLatin1String(venda))}, {"V", QLatin1String(venda)}});
    // Gives sale 1 a tab line in the source while sale 2 has none, which is the only difference
    // between the two staged lines that the clean-up can go by.
    TabLine aindaNaVenda;
    aindaNaVenda.venda = QStringLiteral("1");
    vendas->tab(aindaNaVenda);
    ASSERT_TRUE(importa().isPacket());
    // the sale that still has tab lines keeps it; the one without any loses it
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = '0000000090' AND NRVENDAREST = '1'")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = '0000000090' AND NRVENDAREST = '2'")).toInt(), 0);
}

// The same removed line is looked at twice, first under a finished order and then after the order
// is reopened, so the order's status alone decides whether it is cleaned up.
TEST_P(ImportDetail, CleanUpLeavesFinishedOrdersAsTheyWereFinished)
{
    TabLine l1 = TabLine(), l2 = TabLine();
    l2.linha = QStringLiteral("2");
    l2.produto = QStringLiteral("1002");
    vendas->tab(l1);
    vendas->tab(l2);
    ASSERT_TRUE(importa().isPacket());
    // Sets the finished status straight in the table, before the source line is deleted, so that
    // no clean-up sees the order open while the line is missing.
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4'"));
    db->exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE NRPRODCOMVEN = '2'"));
    const QString removida = QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRPRODCOMVEN = '2'");

    // the finished order keeps the lines it was finished with (the recovery list shows them)
    ASSERT_TRUE(importa().isPacket());
    EXPECT_EQ(db->scalar(removida).toInt(), 1);
    // brought back to the board, the removed line leaves it at the next clean-up
    ASSERT_TRUE(setStatusPedidoRec(QStringLiteral("0001"), QStringLiteral("0000000001")).isEmpty());
    ASSERT_TRUE(importa().isPacket());
    EXPECT_EQ(db->scalar(removida).toInt(), 0);
}

// A product is skipped because a column of LOJA names it, not because it has no sector: once the
// column is NULL the same product is staged like any other.
TEST_P(ImportDetail, CouvertAndConsumptionProductsAreLeftOnlyWhereTheStoreNamesThem)
{
    // the demonstration store names 9001, 9002 and 9003, products without sector
    const struct { const char *loja; QStringList staged; } cases[] = {
        {"CDPRODCOUVER = NULL, CDPRODCONSUM = NULL, CDPRODCONSUF = NULL", {"9001", "9002", "9003"}},
        {"CDPRODCONSUM = NULL", {"9002"}},
        {"CDPRODCONSUF = NULL", {"9003"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loja);
        // Each case must start from the store's original settings. Without this the NULLs of the
        // first case would still hold in the second, and 9001 and 9003 would be staged there as
        // well.
        recria();
        db->exec(QStringLiteral("UPDATE LOJA SET %1").arg(QLatin1String(c.loja)));
        TabLine l1, l2;
        l1.produto = QStringLiteral("9001");
        l2.linha = QStringLiteral("2");
        l2.produto = QStringLiteral("9002");
        vendas->tab(l1);
        vendas->tab(l2);
        CounterLine v;
        v.produto = QStringLiteral("9003");
        vendas->counter(v);
        ASSERT_TRUE(importa().isPacket());
        const auto staged = select(QStringLiteral("SELECT CDPRODUTO FROM ITPEDIDOKIV ORDER BY CDPRODUTO"));
        QStringList produtos;
        for (int i = 0; i < staged.rows.size(); ++i)
            produtos << cell(staged, i, "CDPRODUTO");
        EXPECT_EQ(produtos, c.staged);
        // A skipped line is not marked and stays pending, over tab and counter lines alike. In the
        // second case one of the three is staged, so two remain.
        EXPECT_EQ(pendentes(), 3 - c.staged.size());
    }
}

// a session's prepared statements are visible on PostgreSQL
class PreparedOnce : public ImportDetail
{
};

// Runs two imports over different sales and compares the names of the session's prepared
// statements. The same names after the second show that it reused those of the first.
TEST_P(PreparedOnce, TheImportsStatementsArePreparedOnceAndReused)
{
    TrdmControlePedido &rdm = ensureDataModule();
    auto preparados = [&rdm] {
        // Asks on the module's own connection, because pg_prepared_statements lists only the
        // statements of the session that reads it.
        Platform::Query q(rdm.adcControlePedido);
        // The last condition leaves out this lookup itself, whose text holds all the searched
        // fragments and would otherwise match when it is prepared.
        q.setSql(QStringLiteral("SELECT name, statement FROM pg_prepared_statements WHERE (statement LIKE '%INSERT INTO ITPEDIDOKIV%' "
                                "OR statement LIKE '%UPDATE ITCOMANDAVEN%' "
                                "OR statement LIKE '%INSERT INTO PEDIDOKIV%' OR statement LIKE '%KIVNUMERACAO%') "
                                "AND statement NOT LIKE '%pg_prepared_statements%' ORDER BY name"));
        QStringList names;
        const auto p = q.packet();
        for (const auto &row : p.rows)
            names << row[0].toString();
        return names;
    };
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 3; ++c) {
            TabLine l;
            // Sales 1, 2 and 3 in the first round and 11, 12 and 13 in the second, so the second
            // import has new orders to stage and really runs its statements again.
            l.venda = QString::number(round * 10 + c + 1);
            l.cupom = QString::number(round * 10 + c + 1);
            vendas->tab(l);
            l.linha = QStringLiteral("2");
            vendas->tab(l);
        }
        ASSERT_TRUE(importa().isPacket());
        // Declared inside the loop, it has to be static to carry the names from round 0 into round
        // 1.
        static QStringList first;
        if (round == 0) {
            // the order numbering's draw too: one statement of the session, not one per order
            first = preparados();
            // Four fragments are searched for and four statements expected, though the round
            // staged three orders of two lines each; one statement per order or line would give
            // more.
            EXPECT_EQ(first.size(), 4);
        } else {
            EXPECT_EQ(preparados(), first);
        }
    }
}

struct AddOnCase
{
    const char *status;        // of the staged order when the add-on line arrives
    const char *statusDepois;
    bool dtUltAtuAgora;        // DTULTATU set to now
};

// An order's key is made of coupon and sector, so a later line of coupon 100 in sector 01 must
// join C|100|01, while product 3001 gets the key C|100|0000 and with it an order of its own.
TEST_P(ImportDetail, AddOnLinesJoinTheOrderOfTheirKey)
{
    // An open order keeps its status and its DTULTATU when a line joins it. Only status 4 goes
    // back to 1 and has the date renewed, since a finished order would otherwise hide the new
    // line.
    const AddOnCase cases[] = {{"1", "1", false}, {"2", "2", false}, {"3", "3", false}, {"4", "1", true}};
    for (const AddOnCase &c : cases) {
        SCOPED_TRACE(c.status);
        recria();
        TabLine l1, l2;
        l2.linha = QStringLiteral("2");
        l2.produto = QStringLiteral("1002");
        vendas->tab(l1);
        vendas->tab(l2);
        ASSERT_TRUE(importa().isPacket());
        ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QLatin1String(c.status),
                                      QStringLiteral("001000")).isEmpty());
        // Read after the status change, which may itself touch the column, so that the later
        // comparison shows only what the import did.
        const QVariant dtAntes = db->scalar(QStringLiteral("SELECT DTULTATU FROM PEDIDOKIV"));

        // a later line of the same coupon and sector, and one of another sector
        TabLine l3;
        l3.linha = QStringLiteral("3");
        l3.produto = QStringLiteral("1003");
        vendas->tab(l3);
        TabLine l4;
        l4.linha = QStringLiteral("4");
        l4.produto = QStringLiteral("3001");
        vendas->tab(l4);
        const QDateTime agora(QDate::currentDate(), QTime(9, 30));
        // DTULTATU is taken from the application's clock, not the database's. Pinning it to 09:30
        // allows an exact comparison, and the end of the loop body releases it for the next case.
        Support::Clock::setNow(agora);
        const auto result = importa();
        ASSERT_TRUE(result.isPacket());

        // The newer order comes first in the list, in step with the keys: C|100|0000 sorts before
        // C|100|01.
        EXPECT_EQ(pedidos(), QStringList({"0000000002 C|100|0000 MESA 12  1: 3001",
                                          QStringLiteral("0000000001 C|100|01 MESA 12 01 %1: 1001,1002,1003").arg(QLatin1String(c.statusDepois))}));
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT NRPEDIDOKIV FROM ITCOMANDAVEN WHERE NRPRODCOMVEN = '3'")).toString(),
                  QStringLiteral("0000000001"));
        // Line numbers run on within the order: two lines were staged before, so the added one is
        // 0000000003 and not 0000000001 again.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV WHERE NRPRODCOMVEN = '3'")).toString(),
                  QStringLiteral("0000000003"));
        const QVariant dtDepois = db->scalar(QStringLiteral("SELECT DTULTATU FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000001'"));
        if (c.dtUltAtuAgora)
            EXPECT_EQ(dtDepois.toDateTime(), agora);
        else
            EXPECT_EQ(dtDepois.toDateTime(), dtAntes.toDateTime());
        // the lines reach the board unless the order is finished
        int linhasNoQuadro = 0;
        for (int i = 0; i < result.packet().rows.size(); ++i)
            linhasNoQuadro += cell(result.packet(), i, "NRPEDIDOKIV") == QLatin1String("0000000001");
        // Counts all three lines in the case of status 4 too, because the import has reopened the
        // order before the packet is taken.
        EXPECT_EQ(linhasNoQuadro, 3);
        Support::Clock::setNow({});
    }
}

// The import writes what it gathered with one statement per table: its round trips do not grow
// with the lines and orders it stages (a backlog of hundreds of orders costs a few statements).
TEST_P(ImportDetail, StatementsOfAnImportDoNotGrowWithItsLines)
{
    // Builds a fresh store of the given size and returns how many statements one import runs.
    // Every tab line is paired with a counter line, so both sources grow together.
    const auto statementsOfImport = [&](int pedidos, int linhas) {
        recria();
        for (int p = 1; p <= pedidos; ++p) {
            for (int l = 1; l <= linhas; ++l) {
                TabLine mesa;
                mesa.venda = QString::number(p);
                mesa.cupom = QString::number(100 + p);
                mesa.linha = QString::number(l);
                vendas->tab(mesa);
                CounterLine balcao;
                balcao.venda = QString::number(p);
                balcao.linha = QString::number(l);
                vendas->counter(balcao);
            }
        }
        int statements = 0;
        // Set only once the source rows are written, so that the set-up is not counted.
        Platform::Query::setTrace([&](const QString &, const QVariantList &) { ++statements; });
        const auto result = importa();
        // Has to be cleared before the checks below, whose own queries would otherwise be counted,
        // and before the function returns, because the callback holds a reference to the local
        // counter.
        Platform::Query::setTrace({});
        EXPECT_TRUE(result.isPacket());
        EXPECT_EQ(result.packet().rows.size(), 2 * pedidos * linhas);
        EXPECT_EQ(pendentes(), 0);
        return statements;
    };
    const int pequena = statementsOfImport(1, 1);
    // Compares an import of 2 lines in 2 orders with one of 72 lines in 24 orders. The test fixes
    // no number, so a further statement per import is fine as long as it does not depend on the
    // amount.
    EXPECT_EQ(statementsOfImport(12, 3), pequena);
}

// Takes the three key forms to their widest. The longest is the one for a line without coupon: a
// letter, four bars and four parts of ten characters make 45, within the limit of 50.
TEST_P(ImportDetail, KeysOfTheWidestNumbersFitTheirColumn)
{
    // every part as wide as the suite's columns let it be
    db->exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, NMPRODUTO) VALUES ('P10', 'PRATO LARGO')"));
    db->exec(QStringLiteral("INSERT INTO PRODLOJA (CDPRODUTO, CDLOJA, CDSETOR) VALUES ('P10', '001', 'SETOR00010')"));
    TabLine semCupom;
    semCupom.venda = QStringLiteral("9999999991");
    semCupom.comanda = QStringLiteral("9999999992");
    semCupom.linha = QStringLiteral("9999999993");
    // Without a coupon the key is built from sale, tab and line number, so such a line gets an
    // order to itself.
    semCupom.cupom = QVariant();
    semCupom.produto = QStringLiteral("P10");
    vendas->tab(semCupom);
    // Shares sale and tab with the first line and differs in line number and coupon, yet its key
    // holds only the coupon and the sector.
    TabLine cupom = semCupom;
    cupom.linha = QStringLiteral("9999999994");
    cupom.cupom = QStringLiteral("9999999995");
    vendas->tab(cupom);
    CounterLine balcao;
    balcao.caixa = QStringLiteral("9999999996");
    balcao.venda = QStringLiteral("9999999997");
    balcao.produto = QStringLiteral("P10");
    vendas->counter(balcao);
    ASSERT_TRUE(importa(QStringLiteral("002")).isPacket());

    const auto keys = select(QStringLiteral("SELECT DSCHAVEPEDKIV FROM PEDIDOKIV ORDER BY DSCHAVEPEDKIV"));
    QStringList chaves;
    for (int i = 0; i < keys.rows.size(); ++i) {
        chaves << cell(keys, i, "DSCHAVEPEDKIV");
        EXPECT_LE(chaves.last().size(), 50) << chaves.last().toStdString();
    }
    EXPECT_EQ(chaves, QStringList({"B|9999999996|9999999997|SETOR00010", "C|9999999995|SETOR00010",
                                   "L|9999999991|9999999992|9999999993|SETOR00010"}));
    EXPECT_EQ(pendentes(), 0);
}

// Orders staged before the keys took their present form keep their key and their lines; a
// later line of their coupon or counter sale finds no order of the new key and begins one of
// its own, with the same reference, shown beside the first.
TEST_P(ImportDetail, AnOrderStagedUnderTheOldKeyFormKeepsItsLinesAndAnAddOnStartsAnOrder)
{
    TabLine l1;
    vendas->tab(l1);
    ASSERT_TRUE(importa().isPacket());
    // Overwrites the key with one that begins with a digit. The import's own keys begin with a
    // letter and a bar, so its lookup cannot meet this one.
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET DSCHAVEPEDKIV = '000110001'"));
    TabLine l2;
    l2.linha = QStringLiteral("2");
    l2.produto = QStringLiteral("1002");
    vendas->tab(l2);

    const auto result = importa();
    ASSERT_TRUE(result.isPacket());
    // The first order keeps its old key and its single line: the import neither rewrites the key
    // nor moves the line to the new order.
    EXPECT_EQ(pedidos(), QStringList({"0000000001 000110001 MESA 12 01 1: 1001", "0000000002 C|100|01 MESA 12 01 1: 1002"}));
    EXPECT_EQ(pendentes(), 0);
    QStringList quadro;
    for (int i = 0; i < result.packet().rows.size(); ++i)
        quadro << cell(result.packet(), i, "NRPEDIDOKIV") + QLatin1Char(':') + cell(result.packet(), i, "CDPRODUTO");
    EXPECT_EQ(quadro, QStringList({"0000000001:1001", "0000000002:1002"}));
}

// Every staged order has a clock: a line's date that is missing or that the till wrote in a form
// the import cannot read counts from the table's opening, a counter sale without one from the
// staging; an ISO date is read as a date.
TEST_P(ImportDetail, EveryStagedOrderHasAClock)
{
    const bool sqlite = db->kind() == DbKind::SQLite;
    // Names the source the staged date must come from: the line's own date, the table's opening,
    // the other line of the coupon, or the moment of staging.
    enum Desde { Propria, Abertura, OutraLinha, Agora };
    struct Case
    {
        const char *name;
        // SQLite columns accept text or a BLOB where a date belongs, so the malformed forms can
        // only be stored there. PostgreSQL would refuse them, but it can hold a date before
        // Christ.
        bool onSqlite, onPostgres;
        const char *entrada;      // SQL for DTHRINCOMVEN of the first tab line; "" for the counter sale
        bool segundaLinha;        // a second line of the coupon, dated 00:04
        Desde desde;
    };
    const Case cases[] = {
        {"null entry date", true, true, "NULL", false, Abertura},
        {"ISO form", true, false, "REPLACE(DTHRINCOMVEN, ' ', 'T')", false, Propria},
        {"ISO form with milliseconds", true, false, "REPLACE(DTHRINCOMVEN, ' ', 'T') || '.250'", false, Propria},
        {"unreadable text", true, false, "'ontem as 10h'", false, Abertura},
        {"a BLOB", true, false, "X'00FF'", false, Abertura},
        {"a date before Christ", false, true, "TIMESTAMP '2026-01-04 10:00:00 BC'", false, Abertura},
        {"null first line, dated second", true, true, "NULL", true, OutraLinha},
        {"counter sale without opening", true, true, "", false, Agora},
    };
    // Counts only the cases that run on this database. Each gets its own sale and coupon (100 plus
    // the number), so all can gather in one store without being mixed up.
    int sale = 0;
    for (const Case &c : cases) {
        if (!(sqlite ? c.onSqlite : c.onPostgres))
            continue;
        SCOPED_TRACE(c.name);
        ++sale;
        const QDateTime abertura = hoje(0, 1);
        const QDateTime propria = hoje(0, 2);
        const QString venda = QString::number(sale);
        if (*c.entrada) {
            TabLine l;
            l.venda = venda;
            l.cupom = QString::number(100 + sale);
            l.abertura = abertura;
            l.entrada = propria;
            vendas->tab(l);
            if (c.segundaLinha) {
                l.linha = QStringLiteral("2");
                l.entrada = hoje(0, 4);
                vendas->tab(l);
            }
            db->exec(QStringLiteral("UPDATE ITCOMANDAVEN SET DTHRINCOMVEN = %1 WHERE NRVENDAREST = :V AND NRPRODCOMVEN = '1'")
                         .arg(QLatin1String(c.entrada)),
                     {{"V", venda}});
        } else {
            CounterLine l;
            l.venda = venda;
            l.abertura = abertura;
            vendas->counter(l);
            db->exec(QStringLiteral("UPDATE VENDA SET DTABERVENDA = NULL WHERE NRSEQVENDA = :V"), {{"V", venda}});
        }
        const QDateTime antes = relogioDoBanco();
        const Support::ServiceResult r = importa();
        ASSERT_TRUE(r.isPacket()) << r.failureText().toStdString();
        const QDateTime depois = relogioDoBanco();

        // The bar before the percent sign closes the number: the pattern B|001|1|% for sale 1 does
        // not match the key of a sale 11.
        const auto p = select(QStringLiteral("SELECT DTPEDIDOKIV, QTTEMPOPEDKIV FROM PEDIDOKIV WHERE DSCHAVEPEDKIV LIKE :K"),
                              {{"K", *c.entrada ? QStringLiteral("C|%1|%").arg(100 + sale) : QStringLiteral("B|001|%1|%").arg(venda)}});
        ASSERT_EQ(p.rows.size(), 1);
        const QDateTime staged = p.rows[0][0].toDateTime();
        const QString tempoStaged = p.rows[0][1].toString();
        ASSERT_TRUE(staged.isValid()) << p.rows[0][0].toString().toStdString();
        // There is no exact date to expect here, only a span. The second allowed on either side
        // covers readings that are rounded or cut to whole seconds, and an order dated at its
        // staging has an elapsed time of zero.
        if (c.desde == Agora) {
            EXPECT_GE(staged, antes.addSecs(-1));
            EXPECT_LE(staged, depois.addSecs(1));
            EXPECT_EQ(tempoStaged, QStringLiteral("000000"));
            continue;
        }
        const QDateTime esperado = c.desde == Abertura ? abertura : c.desde == OutraLinha ? hoje(0, 4) : propria;
        // Qt::ISODate writes no milliseconds, so the case with .250 also matches its entry time of
        // whole seconds.
        EXPECT_EQ(staged.toString(Qt::ISODate), esperado.toString(Qt::ISODate));
        EXPECT_TRUE(tempoStaged == tempo(esperado, antes) || tempoStaged == tempo(esperado, depois)) << tempoStaged.toStdString();
    }
}

// What the till wrote is what the board stages: every byte of the note (its first 2000
// characters), and a line without quantity stays without one.
TEST_P(ImportDetail, HostileValuesAreStagedAsTheTillWroteThem)
{
    const bool sqlite = db->kind() == DbKind::SQLite;
    // The letter takes two bytes in UTF-8, which tells a limit in characters from one in bytes:
    // the expected 2000 characters are 4000 bytes long.
    const QString acentos = QString(2500, QChar(0x00E3));
    struct Case
    {
        const char *name;
        bool onSqlite, onPostgres;
        bool balcao;            // a counter sale's line, else a tab line
        const char *nota;       // SQL for the source note, with :T bound to texto
        QString texto;
        QByteArray esperado;    // the staged note's bytes
        // The source quantity is set to NULL, and the staged one must be NULL as well rather than
        // 0 or 1.
        bool semQuantidade;
    };
    const Case cases[] = {
        {"NUL inside", true, false, false, ":T", QStringLiteral("sem") + QChar(0) + QStringLiteral("sal"), QByteArray("sem\0sal", 7), false},
        {"NUL in a counter note", true, false, true, ":T", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QByteArray("a\0b", 3), false},
        {"bytes that are not UTF-8", true, false, false, "CAST(X'61FF62' AS TEXT)", {}, QByteArray("a\xFF" "b"), false},
        {"a BLOB", true, false, false, "X'6F6C61'", {}, QByteArray("ola"), false},
        {"2500 accented characters", true, false, false, ":T", acentos, acentos.left(2000).toUtf8(), false},
        {"2000 accented characters", true, true, false, ":T", acentos.left(2000), acentos.left(2000).toUtf8(), false},
        {"quotes, escapes and markup", true, true, false, ":T", QStringLiteral("\"'\\n\\u0000</script>\u2028😀"),
         QStringLiteral("\"'\\n\\u0000</script>\u2028😀").toUtf8(), false},
        {"no note", true, true, true, "NULL", {}, QByteArray(""), false},
        {"no quantity", true, true, false, ":T", QStringLiteral("x"), QByteArray("x"), true},
    };
    int sale = 0;
    // Remembers for each case the key its order will have. The pointers stay valid because the
    // array of cases lives until the end of the test.
    QList<std::pair<const Case *, QString>> staged;
    for (const Case &c : cases) {
        if (!(sqlite ? c.onSqlite : c.onPostgres))
            continue;
        const QString venda = QString::number(++sale);
        if (c.balcao) {
            CounterLine l;
            l.venda = venda;
            vendas->counter(l);
            // The value for :T is passed only when the case's SQL holds that placeholder; cases
            // with a literal note bind the sale number alone.
            db->exec(QStringLiteral("UPDATE ITEMVENDA SET DSOBSITEMVENDA = %1 WHERE NRSEQVENDA = :V").arg(QLatin1String(c.nota)),
                     QString(c.nota).contains(QLatin1String(":T")) ? QVariantMap{{"V", venda}, {"T", c.texto}} : QVariantMap{{"V", venda}});
            staged << std::pair{&c, QStringLiteral("B|001|%1|01").arg(venda)};
        } else {
            TabLine l;
            l.venda = venda;
            l.cupom = QString::number(100 + sale);
            vendas->tab(l);
            db->exec(QStringLiteral("UPDATE ITCOMANDAVEN SET TXPRODCOMVEN = %1%2 WHERE NRVENDAREST = :V")
                         .arg(QLatin1String(c.nota), c.semQuantidade ? QStringLiteral(", QTPRODCOMVEN = NULL") : QString()),
                     QString(c.nota).contains(QLatin1String(":T")) ? QVariantMap{{"V", venda}, {"T", c.texto}} : QVariantMap{{"V", venda}});
            staged << std::pair{&c, QStringLiteral("C|%1|01").arg(100 + sale)};
        }
    }
    // One import takes all the cases together, so an odd value must neither stop the call nor
    // spill over into the lines staged beside it.
    const Support::ServiceResult r = importa();
    ASSERT_TRUE(r.isPacket()) << r.failureText().toStdString();

    for (const auto &[c, chave] : staged) {
        SCOPED_TRACE(c->name);
        // Reads the note as hexadecimal, because a NUL or a byte outside UTF-8 might not survive
        // being fetched as text. The note with a NUL inside, for instance, must come back as
        // 73656D0073616C.
        const QString bytes = sqlite ? QStringLiteral("hex(CAST(I.TXPRODPED AS BLOB))")
                                     : QStringLiteral("encode(convert_to(I.TXPRODPED, 'UTF8'), 'hex')");
        const auto p = select(QStringLiteral("SELECT %1 AS BYTES, I.TXPRODPED IS NULL AS NULA, I.QTPRODPEKIV FROM ITPEDIDOKIV I "
                                             "JOIN PEDIDOKIV P ON P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV "
                                             "WHERE P.DSCHAVEPEDKIV = :K").arg(bytes),
                              {{"K", chave}});
        ASSERT_EQ(p.rows.size(), 1);
        // Both sides are put in capitals because SQLite's hex() writes capital digits, while
        // PostgreSQL's encode() and QByteArray::toHex() write small ones.
        EXPECT_EQ(p.rows[0][0].toString().toUpper().toStdString(), c->esperado.toHex().toUpper().toStdString());
        EXPECT_FALSE(p.rows[0][1].toBool()) << "an empty note is staged as an empty text";
        EXPECT_EQ(p.rows[0][2].isNull(), c->semQuantidade) << p.rows[0][2].toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ImportDetail, kBothDatabases, dbKindName);
// A suite of its own lets this test run on PostgreSQL alone, since pg_prepared_statements does not
// exist in SQLite, while it still uses the helpers of ImportDetail.
INSTANTIATE_TEST_SUITE_P(Db, PreparedOnce, ::testing::Values(DbKind::PostgreSQL), dbKindName);

} // namespace
