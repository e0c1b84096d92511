/*
 * Runs imports of tab and counter sales on both databases and checks which source lines become
 * staged orders and which rows reach the board. A table of cases holds the whole input and
 * outcome: a function writes sales through SaleWriter, an import is made as one register, and the
 * sector, the orders, the lines left over and the board rows are compared with the case. The same
 * loop then checks the marks on the source lines and imports again to see that nothing is staged
 * twice. A new rule of selection or grouping is covered by adding a table entry, not a test.
 */
#include "ServiceFixture.h"

#include "support/Clock.h"

#include <functional>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

// Staged orders and board rows are kept apart because they can differ: an order may be staged by
// an import whose board does not show it (see ProdutoSemSetorQuadroDoSetor).
struct ImportCase
{
    const char *name;
    std::function<void(SaleWriter &)> sales;
    const char *caixa;
    const char *setor;      // the register's sector as getPedido returns it
    QStringList pedidos;    // staged orders (ServiceTest::pedidos)
    int pendentes;          // source lines left unstaged
    QStringList quadro;     // board rows, "NRPEDIDOKIV:CDPRODUTO", sorted
};

// Fields not set here keep TabLine's defaults, which the expected texts rely on (MESA 12, sale 1).
// Lines sharing the default coupon 100 end up in one order per sector, so a case that wants
// separate orders passes other coupons.
TabLine linhaMesa(const QString &linha, const QString &produto, const QString &cupom = QStringLiteral("100"))
{
    TabLine l;
    l.linha = linha;
    l.produto = produto;
    l.cupom = cupom;
    return l;
}

// Moves a line to another sale with its own opening time. It works on a copy, so it can wrap
// linhaMesa directly.
TabLine abertaEm(TabLine l, const QString &venda, const QDateTime &abertura)
{
    l.venda = venda;
    l.abertura = abertura;
    return l;
}

// Register and fiscal coupon stay at CounterLine's defaults, seen in the expected texts as 001 and
// 55: sale 5 reads "VENDA 001-55".
CounterLine balcao(const QString &venda, const QString &linha, const QString &produto)
{
    CounterLine l;
    l.venda = venda;
    l.linha = linha;
    l.produto = produto;
    return l;
}

// An expected order reads number, key, reference, sector and, after the colon, its products.
// Products 1001 to 1004 belong to sector 01, 2001 to sector 02 and 3001 to none, which gives 0000
// in the key and an empty sector, hence the double space. Numbers follow the text order of the
// keys, not the order of writing: B (counter sale) comes before C (coupon), and C before L (line
// without coupon).
const ImportCase kImportCases[] = {
    {"SemLinhasPendentes", [](SaleWriter &) {}, "001", "01", {}, 0, {}},
    {"UmCupomUmSetor",
     [](SaleWriter &s) {
         s.tab(linhaMesa("1", "1001"));
         s.tab(linhaMesa("2", "1002"));
         s.tab(linhaMesa("3", "1003"));
     },
     "001", "01", {"0000000001 C|100|01 MESA 12 01 1: 1001,1002,1003"}, 0,
     {"0000000001:1001", "0000000001:1002", "0000000001:1003"}},
    {"UmCupomDoisSetoresCaixaSemSetor",
     [](SaleWriter &s) {
         // The line of sector 02 stands between two of sector 01 and must not split them: 1001 and
         // 1002 still share order 1.
         s.tab(linhaMesa("1", "1001"));
         s.tab(linhaMesa("2", "2001"));
         s.tab(linhaMesa("3", "1002"));
     },
     "002", "", {"0000000001 C|100|01 MESA 12 01 1: 1001,1002", "0000000002 C|100|02 MESA 12 02 1: 2001"}, 0,
     {"0000000001:1001", "0000000001:1002", "0000000002:2001"}},
    {"OutroSetorFicaParaOutroQuadro",
     [](SaleWriter &s) {
         // Register 001 works for sector 01, so the line of 2001 stays unmarked and is the 1
         // pending.
         s.tab(linhaMesa("1", "1001"));
         s.tab(linhaMesa("2", "2001"));
     },
     "001", "01", {"0000000001 C|100|01 MESA 12 01 1: 1001"}, 1, {"0000000001:1001"}},
    {"ProdutoSemSetorQuadroDoSetor",
     [](SaleWriter &s) {
         // A product without sector is staged by a sector's board too, but not shown there:
         // nothing is pending, yet the board has just order 2. Order 1 is the one without sector,
         // as 0000 sorts before 01.
         s.tab(linhaMesa("1", "1001"));
         s.tab(linhaMesa("2", "3001"));
     },
     "001", "01", {"0000000001 C|100|0000 MESA 12  1: 3001", "0000000002 C|100|01 MESA 12 01 1: 1001"}, 0,
     {"0000000002:1001"}},
    {"ProdutoSemSetorQuadroDeTodos",
     [](SaleWriter &s) {
         // Same sales as the case above, read by a register without sector, whose board shows both
         // orders.
         s.tab(linhaMesa("1", "1001"));
         s.tab(linhaMesa("2", "3001"));
     },
     "002", "", {"0000000001 C|100|0000 MESA 12  1: 3001", "0000000002 C|100|01 MESA 12 01 1: 1001"}, 0,
     {"0000000001:3001", "0000000002:1001"}},
    // the pending tab lines are read from the unmarked lines by entry date: a line entered before
    // its table opened (a till's clock), or without an entry date, is read all the same; a line of
    // a table opened before the window is not, whenever it was entered
    {"DataDeEntradaDaLinha",
     [](SaleWriter &s) {
         TabLine semData = abertaEm(linhaMesa("1", "1001", "301"), "1", hoje(12));
         semData.semEntrada = true;
         s.tab(semData);
         TabLine antes = abertaEm(linhaMesa("1", "1001", "302"), "2", hoje(0, 30, 0, -2));
         antes.entrada = hoje(23, 0, 0, -3);
         s.tab(antes);
         TabLine depois = abertaEm(linhaMesa("1", "1001", "303"), "3", hoje(23, 0, 0, -3));
         depois.entrada = hoje(10);
         s.tab(depois);
     },
     "001", "01", {"0000000001 C|301|01 MESA 12 01 1: 1001", "0000000002 C|302|01 MESA 12 01 1: 1001"}, 1,
     {"0000000001:1001", "0000000002:1001"}},
    {"JanelaDeTresDias",
     [](SaleWriter &s) {
         // The window runs from midnight two days ago to the last second of today. Both edges are
         // tested from both sides: 201 and 203 are in, 202 is one second too early and 204 one
         // second too late.
         s.tab(abertaEm(linhaMesa("1", "1001", "201"), "1", hoje(0, 0, 0, -2)));
         s.tab(abertaEm(linhaMesa("1", "1001", "202"), "2", hoje(23, 59, 59, -3)));
         s.tab(abertaEm(linhaMesa("1", "1001", "203"), "3", hoje(23, 59, 59)));
         s.tab(abertaEm(linhaMesa("1", "1001", "204"), "4", hoje(0, 0, 0, 1)));
         // The same four instants for counter sales: 5 and 7 are in, 6 and 8 out, which with the
         // two tab lines makes 4 pending.
         for (const auto &[venda, quando] : {std::pair{"5", hoje(0, 0, 0, -2)}, std::pair{"6", hoje(23, 59, 59, -3)},
                                             std::pair{"7", hoje(23, 59, 59)}, std::pair{"8", hoje(0, 0, 0, 1)}}) {
             CounterLine l = balcao(venda, "1", "1002");
             // Without a fiscal coupon the reference ends in the sale number, as in "VENDA 001-5".
             l.cupomFiscal = QVariant();
             l.dataVenda = quando;
             s.counter(l);
         }
     },
     "001", "01",
     {"0000000001 B|001|5|01 VENDA 001-5 01 1: 1002", "0000000002 B|001|7|01 VENDA 001-7 01 1: 1002",
      "0000000003 C|201|01 MESA 12 01 1: 1001", "0000000004 C|203|01 MESA 12 01 1: 1001"},
     4, {"0000000001:1002", "0000000002:1002", "0000000003:1001", "0000000004:1001"}},
    {"VendasNuncaImportadas",
     [](SaleWriter &s) {
         TabLine cancelada = linhaMesa("1", "1001");
         cancelada.situacao = QStringLiteral("6");
         s.tab(cancelada);
         // A null status is not taken for an open line: it keeps the line out just as the
         // cancelled one is.
         TabLine semSituacao = linhaMesa("2", "1001");
         semSituacao.situacao = QVariant();
         s.tab(semSituacao);
         s.tab(linhaMesa("3", "9001"));
         s.tab(linhaMesa("4", "9002"));
         s.tab(linhaMesa("5", "9003"));
         // A delivery is held back by its tab's status, here P and then null in the copy below.
         // With the default status it is staged, as DLV 77 is in TiposEReferencias.
         TabLine entregaPaga = linhaMesa("1", "1001", "300");
         entregaPaga.venda = QStringLiteral("2");
         entregaPaga.dsComanda = QStringLiteral("DLV 7");
         entregaPaga.idStComanda = QStringLiteral("P");
         s.tab(entregaPaga);
         TabLine entregaSemSituacao = entregaPaga;
         entregaSemSituacao.venda = QStringLiteral("3");
         entregaSemSituacao.idStComanda = QVariant();
         s.tab(entregaSemSituacao);
         // A counter sale that carries a tab's number or, in the next one, a tab's description is
         // left out. With 7 tab lines and 4 counter lines written, all 11 stay pending.
         CounterLine naComanda = balcao("1", "1", "1001");
         naComanda.nrComanda = QStringLiteral("12");
         s.counter(naComanda);
         CounterLine naDescricao = balcao("2", "1", "1001");
         naDescricao.dsComanda = QStringLiteral("BALCAO");
         s.counter(naDescricao);
         CounterLine cancelado = balcao("3", "1", "1001");
         cancelado.situacao = QStringLiteral("C");
         s.counter(cancelado);
         CounterLine semSituacaoVenda = balcao("4", "1", "1001");
         semSituacaoVenda.situacao = QVariant();
         s.counter(semSituacaoVenda);
     },
     "001", "01", {}, 11, {}},
    {"ChavesDeCupomEDeVendasNaoColidem",
     [](SaleWriter &s) {
         // joined without separators, all three would be 0001 123 01
         CounterLine caixa1 = balcao("23", "1", "1001");
         // The board reads as register 001, yet sales of registers 1 and 12 are staged: the sale's
         // register goes into the key and does not limit the import. B|12|3 gets the first number
         // because the character 2 sorts before the separator.
         caixa1.caixa = QStringLiteral("1");
         s.counter(caixa1);
         CounterLine caixa12 = balcao("3", "1", "1002");
         caixa12.caixa = QStringLiteral("12");
         s.counter(caixa12);
         s.tab(linhaMesa("1", "1003", "123"));
     },
     "001", "01",
     {"0000000001 B|12|3|01 VENDA 12-55 01 1: 1002", "0000000002 B|1|23|01 VENDA 1-55 01 1: 1001",
      "0000000003 C|123|01 MESA 12 01 1: 1003"},
     0, {"0000000001:1002", "0000000002:1001", "0000000003:1003"}},
    {"LinhaSemCupomEhPedidoProprio",
     [](SaleWriter &s) {
         // no coupon, an empty one and a blank one, on two lines of one tab and on other tables
         TabLine semCupom = linhaMesa("1", "1001");
         semCupom.cupom = QVariant();
         s.tab(semCupom);
         TabLine outraLinha = linhaMesa("2", "1002");
         outraLinha.cupom = QVariant();
         s.tab(outraLinha);
         TabLine vazio = abertaEm(linhaMesa("1", "1003", QStringLiteral("")), "2", hoje(12));
         vazio.mesa = QStringLiteral("13");
         s.tab(vazio);
         TabLine emBranco = abertaEm(linhaMesa("1", "1004", QStringLiteral("  ")), "3", hoje(12));
         emBranco.mesa = QStringLiteral("14");
         s.tab(emBranco);
         // one more line of the first tab without coupon, of a product without sector
         TabLine semSetor = linhaMesa("3", "3001");
         semSetor.cupom = QVariant();
         s.tab(semSetor);
     },
     "001", "01",
     {"0000000001 L|1|1|1|01 MESA 12 01 1: 1001", "0000000002 L|1|1|2|01 MESA 12 01 1: 1002",
      "0000000003 L|1|1|3|0000 MESA 12  1: 3001", "0000000004 L|2|1|1|01 MESA 13 01 1: 1003",
      "0000000005 L|3|1|1|01 MESA 14 01 1: 1004"},
     0, {"0000000001:1001", "0000000002:1002", "0000000004:1003", "0000000005:1004"}},
    {"TiposEReferencias",
     [](SaleWriter &s) {
         // The reference shows table 5, not the 3 of the description: PKR leaves it a MESA, while
         // DLV gives DELIVERY and other text on a numbered tab gives COMANDA with that text.
         TabLine pkr = linhaMesa("1", "1001", "401");
         pkr.venda = QStringLiteral("2");
         pkr.dsComanda = QStringLiteral("PKR 3");
         pkr.mesa = QStringLiteral("5");
         s.tab(pkr);
         TabLine dlv = linhaMesa("1", "1001", "402");
         dlv.venda = QStringLiteral("3");
         dlv.comanda = QStringLiteral("77");
         dlv.dsComanda = QStringLiteral("DLV 77");
         s.tab(dlv);
         TabLine comanda = linhaMesa("1", "1001", "403");
         comanda.venda = QStringLiteral("4");
         comanda.comanda = QStringLiteral("8");
         comanda.dsComanda = QStringLiteral("JOANA");
         s.tab(comanda);
         s.counter(balcao("5", "1", "1002"));
         CounterLine semCupom = balcao("6", "1", "1003");
         semCupom.cupomFiscal = QVariant();
         s.counter(semCupom);
     },
     "001", "01",
     {"0000000001 B|001|5|01 VENDA 001-55 01 1: 1002", "0000000002 B|001|6|01 VENDA 001-6 01 1: 1003",
      "0000000003 C|401|01 MESA 5 01 1: 1001", "0000000004 C|402|01 DELIVERY 77 01 1: 1001",
      "0000000005 C|403|01 COMANDA JOANA 01 1: 1001"},
     0,
     {"0000000001:1002", "0000000002:1003", "0000000003:1001", "0000000004:1001", "0000000005:1001"}},
};

// A suite name of its own, so that the instantiation at the end applies to these tests and not to
// others built on ServiceTest.
class ImportCases : public ServiceTest
{
};

// The cases are looped over inside one test per database, so SCOPED_TRACE is what names the
// failing case. A failed EXPECT lets the loop go on; a failed ASSERT ends it, and the cases after
// it do not run.
TEST_P(ImportCases, StagesWhatThePartsSelect)
{
    for (const ImportCase &c : kImportCases) {
        SCOPED_TRACE(c.name);
        // Must come before the sales are written: every case expects its numbers to start at
        // 0000000001 and counts pending lines over the whole database.
        recria();
        c.sales(*vendas);
        // Starts with a value no case expects, so an import that leaves the sector unset fails
        // even where the expected sector is empty.
        QString setor = QStringLiteral("antes");
        const auto result = importa(QLatin1String(c.caixa), &setor);
        ASSERT_TRUE(result.isPacket()) << (result.isFailure() ? result.failureText().toStdString() : "empty");
        EXPECT_EQ(setor, QLatin1String(c.setor));
        EXPECT_EQ(pedidos(), c.pedidos);
        EXPECT_EQ(pendentes(), c.pendentes);
        QStringList quadro;
        for (int i = 0; i < result.packet().rows.size(); ++i)
            quadro << cell(result.packet(), i, "NRPEDIDOKIV") + QLatin1Char(':') + cell(result.packet(), i, "CDPRODUTO");
        // The order of the packet's rows is not checked here. Numbers are padded with zeros, so
        // text order is also number order.
        quadro.sort();
        EXPECT_EQ(quadro, c.quadro);
        // staged lines carry their order's number on the source line
        EXPECT_EQ(db->scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE NOT EXISTS (SELECT 1 FROM ITCOMANDAVEN T "
                      "WHERE T.CDFILIAL = I.CDFILIAL AND T.NRVENDAREST = I.NRVENDAREST AND T.NRCOMANDA = I.NRCOMANDA "
                      "AND T.NRPRODCOMVEN = I.NRPRODCOMVEN AND T.NRPEDIDOKIV = I.NRPEDIDOKIV AND T.CDFILIALPED = I.CDFILIAL) "
                      "AND NOT EXISTS (SELECT 1 FROM ITEMVENDA V WHERE V.CDFILIAL = I.CDFILIAL AND V.CDCAIXA = I.CDCAIXA "
                      "AND V.NRSEQVENDA = I.NRSEQVENDA AND V.NRSEQUITVEND = I.NRSEQUITVEND AND V.NRPEDIDOKIV = I.NRPEDIDOKIV "
                      "AND V.CDFILIALPED = I.CDFILIAL)")).toInt(), 0);
        // a second import finds nothing new
        const QStringList before = pedidos();
        ASSERT_TRUE(importa(QLatin1String(c.caixa)).isPacket());
        EXPECT_EQ(pedidos(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ImportCases, kBothDatabases, dbKindName);

} // namespace
