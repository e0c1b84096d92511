// The board assembled from a read without a window: which orders take the slots and on which
// page, their rows, their status after the lateness check, their paid flags, the queue behind
// them; and what a refresh writes and asks for the read (lateness marks, the tabs whose paid
// flag it asks), which must agree with what the assembly shows.

#include "board/BoardModel.h"
#include "board/TimeTexts.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace Cli_Ovt05200;
using Platform::DataPacket;
using Platform::FieldType;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// global namespace and not in the anonymous one below. It makes failed comparisons print readable
// text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A fixed clock: ages and order times are derived from it, so results do not depend on when the
// tests run.
const QDateTime kAgora(QDate(2026, 3, 10), QTime(12, 0));

/// One line of the board query.
struct Linha
{
    QString nr;
    QString produto = QStringLiteral("X-SALADA");
    int minutos = 5;          ///< the order's age: its order time and its stored elapsed time
    QString tipo = QStringLiteral("COMANDA");
    QString status = QStringLiteral("1");
    // Kept as text, as the query delivers it, so the lateness cases can also pass an empty or
    // non-numeric maximum.
    QString maximo = QStringLiteral("30");
    QString item = QStringLiteral("1");
    // "C" marks a cancelled line and makes leitura() fill in its cancellation time.
    QString situacao = QStringLiteral("N");
    QString comanda = QStringLiteral("12");
    QString obs;
    QString venda;            ///< NRVENDAREST
    QString linhaDaComanda;   ///< NRPRODCOMVEN
    QString nrSeqVenda, cdCaixa, nrSeqUitVend;
    // Added to the age in minutes, which lets a case sit exactly on a limit or one second past it.
    int segundos = 0;
    double quantidade = 1;
};

// The order here is the order of the values appended in leitura(); a column added or moved in one
// place has to be changed in the other too.
const char *const kColunas[] = {"NRPEDIDOKIV", "DSCHAVEPEDKIV", "DSPEDIDOKIV", "NMPRODUTO", "QTPRODPEKIV",
                                "DTPEDIDOKIV", "IDSTATUSPEDKIV", "CDFILIAL", "CDCAIXA", "NRSEQVENDA",
                                "DSTIPOPEDKIV", "NRMESA", "NRCOMANDA", "DSCOMANDA", "QTTEMPOPEDKIV",
                                "QTMAXPEDKIV", "TXPRODPED", "NRPRODCOMVEN", "NRSEQUITVEND", "IDSITITPEDKIV",
                                "DTCANCITPED", "CDSENHAPED", "NMCONSUMIDOR", "NRITPEDIDOKIV", "NRVENDAREST"};

// Turns the lines into a packet shaped like the board query's result. With no lines it still has
// its columns, which differs from a default DataPacket.
DataPacket leitura(const QList<Linha> &linhas)
{
    DataPacket p;
    for (const char *c : kColunas) {
        const QString nome = QLatin1String(c);
        // The type follows from the name: the quantity is a float, names starting with DT are
        // dates and the rest are text. QTTEMPOPEDKIV and QTMAXPEDKIV therefore stay text.
        const FieldType tipo = nome == QLatin1String("QTPRODPEKIV")   ? FieldType::Float
                               : nome.startsWith(QLatin1String("DT")) ? FieldType::DateTime
                                                                      : FieldType::String;
        p.columns.append({nome, tipo, tipo == FieldType::String ? 50 : 0});
    }
    for (const Linha &l : linhas) {
        // Order time and stored elapsed time come from the same age and agree: 21 minutes and 1
        // second give 11:38:59 and "002101".
        const QDateTime quando = kAgora.addSecs(-(l.minutos * 60 + l.segundos));
        const QString tempo = QStringLiteral("%1%2%3")
                                  .arg(l.minutos / 60, 2, 10, QLatin1Char('0'))
                                  .arg(l.minutos % 60, 2, 10, QLatin1Char('0'))
                                  .arg(l.segundos, 2, 10, QLatin1Char('0'));
        // Values follow kColunas position by position. Only a cancelled line carries a
        // cancellation time; the others get a null value.
        p.rows.append({l.nr, QStringLiteral("C|") + l.comanda, QStringLiteral("MESA - ") + l.comanda, l.produto,
                       l.quantidade, quando, l.status, QStringLiteral("0001"), l.cdCaixa, l.nrSeqVenda, l.tipo,
                       l.comanda, l.comanda, QStringLiteral("RES ") + l.comanda, tempo, l.maximo, l.obs,
                       l.linhaDaComanda, l.nrSeqUitVend, l.situacao,
                       l.situacao == QLatin1String("C") ? QVariant(kAgora) : QVariant(), QString(), QString(), l.item,
                       l.venda});
    }
    return p;
}

// Ten digits padded with zeros, so 7 becomes "0000000007".
QString numero(int n)
{
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

SlotLayouts layouts()
{
    // Arial is mapped to a named substitute and sized in pixels, so that text widths, and with
    // them the row breaks, vary less between machines.
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    SlotLayouts l;
    // Slots are numbered from 1 to 8, as in Montagem::vistas.
    for (int n = 1; n <= 8; ++n)
        l[n] = {font, 208};
    return l;
}

// Shortcut with defaults for what a test does not care about. The two component packets come last
// here but directly after the read in MontaMenu.
Montagem monta(const DataPacket &p, const QHash<QString, QString> &idPago = {}, int pagina = 1,
               const QString &seguido = {}, const DataPacket &prom = {}, const DataPacket &prod = {})
{
    return MontaMenu(p, prom, prod, idPago, pagina, seguido, layouts());
}

QStringList textos(const SlotView &slot)
{
    QStringList t;
    for (const SlotRow &r : slot.linhas)
        t << r.dados;
    return t;
}

QList<int> indices(const SlotView &slot)
{
    QList<int> t;
    for (const SlotRow &r : slot.linhas)
        t << r.indice;
    return t;
}

/// Orders 1..n, order k k minutes old (the oldest first takes slot 1).
QList<Linha> pedidos(int n)
{
    QList<Linha> linhas;
    for (int k = 1; k <= n; ++k) {
        Linha l;
        l.nr = numero(k);
        // Ages fall by one minute per order: for n = 9 order 1 is 18 minutes old and order 9 is
        // 10. The distinct ages fix the slot order, and up to n = 12 the oldest has 21 minutes,
        // which the default maximum of 30 does not yet mark.
        l.minutos = 10 + n - k;
        // Each order gets its own tab, so paid flags and tab lookups can be told apart.
        l.comanda = QString::number(k);
        linhas << l;
    }
    return linhas;
}

} // namespace

TEST(BoardAssemblyWithoutWindow, NoReadLeavesEverySlotEmptyAndWritesNothing)
{
    // Covers both a packet without columns and one with columns but no rows; the assembly must not
    // rely on finding a column.
    for (const DataPacket &p : {DataPacket(), leitura({})}) {
        const Montagem m = monta(p);
        for (int n = 1; n <= 8; ++n)
            EXPECT_FALSE(m.vistas[n].ocupado) << n;
        EXPECT_TRUE(m.marcas.isEmpty());
        EXPECT_TRUE(m.quadro.rows.isEmpty());
        EXPECT_EQ(m.fila.count(), 0);
        // An empty board still counts as one page, not zero.
        EXPECT_EQ(m.pagina.paginas, 1);
    }
}

TEST(BoardAssemblyWithoutWindow, TheEightOldestTakeTheSlotsInOrderAndTheNinthWaitsInTheQueue)
{
    const Montagem m = monta(leitura(pedidos(9)));
    for (int n = 1; n <= 8; ++n) {
        ASSERT_TRUE(m.vistas[n].ocupado) << n;
        EXPECT_EQ(m.vistas[n].stNrPedidoKiv, numero(n));
        EXPECT_EQ(m.vistas[n].cabecalho.value(0), QStringLiteral("Nr.Pedido: ") + numero(n));
        EXPECT_EQ(m.vistas[n].cabecalho.value(1), QStringLiteral("Comanda: MESA - %1").arg(n));
    }
    EXPECT_EQ(m.fila.count(), 1);
    // Nine orders at eight slots per page need two pages; the ninth is the one counted in the
    // queue above.
    EXPECT_EQ(m.pagina.paginas, 2);
    // The board's packet holds the lines of the orders on screen. Each order has one line here, so
    // eight rows.
    EXPECT_EQ(m.quadro.rows.size(), 8);
    const int posicao = m.quadro.columnIndex(QStringLiteral("POSICAO"));
    const int nr = m.quadro.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    // Order k sits in slot k in this setup, so the position turned into an order number must give
    // the row's own order.
    for (const QVariantList &row : m.quadro.rows)
        EXPECT_EQ(numero(row[posicao].toInt()), row[nr].toString());
}

TEST(BoardAssemblyWithoutWindow, RowsAreNumberedAcrossTheBoardAndCancelledLinesComeLast)
{
    QList<Linha> linhas;
    for (const char *produto : {"X-SALADA", "SUCO", "PUDIM"}) {
        Linha l;
        l.nr = numero(1);
        l.minutos = 20;
        l.produto = QLatin1String(produto);
        l.item = QString::number(linhas.size() + 1);
        // The cancelled product is the middle one of three, so its place at the end can come only
        // from the reordering.
        l.situacao = l.produto == QLatin1String("SUCO") ? QStringLiteral("C") : QStringLiteral("N");
        linhas << l;
    }
    Linha segundo;
    segundo.nr = numero(2);
    segundo.minutos = 10;
    segundo.obs = QStringLiteral("sem cebola");
    linhas << segundo;
    const Montagem m = monta(leitura(linhas));

    const QStringList primeiro = textos(m.vistas[1]);
    // Three products plus the row with the cancellation time make four.
    ASSERT_EQ(primeiro.size(), 4);
    EXPECT_EQ(primeiro[0], QStringLiteral("1  X-SALADA"));
    EXPECT_EQ(primeiro[1], QStringLiteral("1  PUDIM"));
    // the cancelled line after the live ones, with its cancellation time under it
    EXPECT_EQ(primeiro[2], QStringLiteral("1  SUCO"));
    EXPECT_EQ(m.vistas[1].linhas[2].idStatus, QStringLiteral("C"));
    EXPECT_EQ(m.vistas[1].linhas[3].idStatus, QStringLiteral("C"));
    EXPECT_EQ(indices(m.vistas[1]), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(textos(m.vistas[2]), (QStringList{QStringLiteral("1  X-SALADA"), QStringLiteral("    obs: sem cebola")}));
    // Numbering continues from the slot before: slot 1 ends at 4, so slot 2 starts at 5. The note
    // under a product has an index of its own.
    EXPECT_EQ(indices(m.vistas[2]), (QList<int>{5, 6}));
    for (const SlotRow &r : m.vistas[2].linhas)
        EXPECT_EQ(r.stNrPedidoKiv, numero(2));
}

TEST(BoardAssemblyWithoutWindow, ATextLongerThanTheSlotIsCutAtAWordIntoRowsOfOneIndex)
{
    Linha l;
    l.nr = numero(1);
    l.produto = QString::fromUtf8("FILÉ À PARMEGIANA GRATINADO COM ARROZ");
    SlotLayouts estreito = layouts();
    // The width fits exactly the first three words with their quantity, so the break must fall
    // before GRATINADO. Measuring with the slot's own font keeps this true whatever font is
    // installed.
    estreito[1].textWidth = QFontMetrics(estreito[1].font).horizontalAdvance(QStringLiteral("1  FILÉ À PARMEGIANA"));
    const Montagem m = MontaMenu(leitura({l}), {}, {}, {}, 1, {}, estreito);
    ASSERT_GE(m.vistas[1].linhas.size(), 2);
    EXPECT_EQ(m.vistas[1].linhas[0].dados, QString::fromUtf8("1  FILÉ À PARMEGIANA"));
    // Rows cut from one text share its index, unlike a note, and each of them has to fit the
    // slot's width.
    for (const SlotRow &r : m.vistas[1].linhas) {
        EXPECT_EQ(r.indice, 1);
        EXPECT_LE(QFontMetrics(estreito[1].font).horizontalAdvance(r.dados), estreito[1].textWidth);
    }
}

struct AtrasoCase
{
    const char *name;
    QString maximo;
    int minutos, segundos;
    QString status; ///< the status shown; the one read ("1") when nothing is marked
};

// Prints the case by its name in failure messages instead of as raw bytes.
void PrintTo(const AtrasoCase &c, std::ostream *os) { *os << c.name; }

class Lateness : public ::testing::TestWithParam<AtrasoCase>
{
};

// The assembly and marcasDeAtraso() each work out lateness from the same read; this test holds
// them to the same result, so a changed limit has to reach both.
TEST_P(Lateness, TheSlotShowsWhatTheRefreshWrites)
{
    const AtrasoCase &c = GetParam();
    Linha l;
    l.nr = numero(1);
    l.maximo = c.maximo;
    l.minutos = c.minutos;
    l.segundos = c.segundos;
    // The order gets a second line that differs in its item number, because marks are counted per
    // line and not per order.
    const DataPacket p = leitura({l, [&] { Linha outra = l; outra.item = QStringLiteral("2"); return outra; }()});
    const Montagem m = monta(p);
    EXPECT_EQ(m.vistas[1].stStatus, c.status);
    // the refresh writes on the worker what the assembly marks: one per line
    const QList<Srv_Ovt05200::TempoPedido> marcas = marcasDeAtraso(p, paginaDaLeitura(p, 1, {}));
    ASSERT_EQ(marcas.size(), m.marcas.size());
    // Status "1" is what the read already had, so there must be nothing to write.
    if (c.status == QLatin1String("1")) {
        EXPECT_TRUE(marcas.isEmpty());
        return;
    }
    ASSERT_EQ(marcas.size(), 2);
    for (const auto &marca : marcas) {
        EXPECT_EQ(marca.stNrPedidoKiv, numero(1));
        EXPECT_EQ(marca.stStatus, c.status);
    }
}

// Both limits are strict. Of 30 minutes, 70 percent is 21:00, which stays "1", while 21:01 is "5";
// 30:00 is still "5" and 30:01 is "3". A maximum that is zero, negative, empty or not a number
// switches the check off, even at 500 minutes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lateness,
    ::testing::Values(AtrasoCase{"SeventyPercentIsNotYetAttention", "30", 21, 0, "1"},
                      AtrasoCase{"PastSeventyPercentIsAttention", "30", 21, 1, "5"},
                      AtrasoCase{"TheMaximumItselfIsAttention", "30", 30, 0, "5"},
                      AtrasoCase{"PastTheMaximumIsLate", "30", 30, 1, "3"},
                      AtrasoCase{"AnHourIsTheMaximumOfSixty", "60", 60, 0, "5"},
                      AtrasoCase{"PastAnHourIsLate", "60", 60, 1, "3"},
                      AtrasoCase{"ZeroMarksNothing", "0", 500, 0, "1"},
                      AtrasoCase{"EmptyMarksNothing", "", 500, 0, "1"},
                      AtrasoCase{"NegativeMarksNothing", "-5", 500, 0, "1"},
                      AtrasoCase{"NoNumberMarksNothing", "abc", 500, 0, "1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardAssemblyWithoutWindow, APaidTabIsPaidACounterSaleAlwaysAndATabNeverAskedIsNot)
{
    QList<Linha> linhas = pedidos(3);
    linhas[1].tipo = QStringLiteral("VENDA");
    const DataPacket p = leitura(linhas);
    // Only order 1 has a flag in the map: order 2 counts as paid for being a counter sale, and
    // order 3, missing from the map, falls back to "N".
    const Montagem m = monta(p, {{numero(1), QStringLiteral("S")}});
    EXPECT_EQ(m.vistas[1].stPago, QStringLiteral("S"));
    EXPECT_EQ(m.vistas[2].stPago, QStringLiteral("S"));
    EXPECT_EQ(m.vistas[3].stPago, QStringLiteral("N"));

    // the refresh asks for the tabs only, each by its own tab
    const QList<ComandaDaPagina> comandas = comandasDaPagina(p, paginaDaLeitura(p, 1, {}));
    // Orders 1 and 3 are tabs; the counter sale between them is left out because its flag needs no
    // lookup.
    ASSERT_EQ(comandas.size(), 2);
    EXPECT_EQ(comandas[0].stNrPedidoKiv, numero(1));
    EXPECT_EQ(comandas[0].stNrComanda, QStringLiteral("1"));
    EXPECT_EQ(comandas[0].stDsComanda, QStringLiteral("RES 1"));
    EXPECT_EQ(comandas[1].stNrPedidoKiv, numero(3));
}

TEST(BoardAssemblyWithoutWindow, TheSelectionTakesItsPageAndThePastFirstPageIsStillCheckedForLateness)
{
    QList<Linha> linhas = pedidos(12);
    // the oldest, on the first page, is past its maximum
    linhas[0].minutos = 45;
    const DataPacket p = leitura(linhas);
    // Page 1 is asked for, but the followed order 10 wins: it is the tenth oldest, so page 2 is
    // shown and eight orders are skipped.
    const Montagem m = monta(p, {}, 1, numero(10));
    EXPECT_EQ(m.pagina.pagina, 2);
    EXPECT_EQ(m.pagina.pular, 8);
    EXPECT_EQ(m.vistas[1].stNrPedidoKiv, numero(9));
    // Page 2 holds orders 9 to 12 in slots 1 to 4, which leaves slot 5 free.
    EXPECT_EQ(m.vistas[4].stNrPedidoKiv, numero(12));
    EXPECT_FALSE(m.vistas[5].ocupado);
    EXPECT_TRUE(m.atrasouForaDaTela);
    // the queue counts every open order off the screen, the first page's too
    EXPECT_EQ(m.fila.count(), 8);
    EXPECT_EQ(m.fila.level(kAgora), QueueSummary::Level::Late);

    const PaginaDaLeitura pagina = paginaDaLeitura(p, 1, numero(10));
    EXPECT_EQ(pagina.daPagina(), (QStringList{numero(9), numero(10), numero(11), numero(12)}));
    const auto marcas = marcasDeAtraso(p, pagina);
    // Order 1, 45 minutes old against 30, is marked although it is off the screen. The other
    // eleven are between 10 and 20 minutes old and get no mark.
    ASSERT_EQ(marcas.size(), 1);
    EXPECT_EQ(marcas[0].stNrPedidoKiv, numero(1));
    EXPECT_EQ(marcas[0].stStatus, QStringLiteral("3"));
    // nothing of the first page is asked for: it is not on screen
    for (const ComandaDaPagina &c : comandasDaPagina(p, pagina))
        EXPECT_TRUE(pagina.daPagina().contains(c.stNrPedidoKiv)) << c.stNrPedidoKiv.toStdString();

    // a page the orders no longer reach is the last one
    EXPECT_EQ(paginaDaLeitura(p, 5, {}).pagina, 2);
    EXPECT_EQ(paginaDaLeitura(leitura(pedidos(3)), 2, {}).pagina, 1);
}

TEST(BoardAssemblyWithoutWindow, ComponentsOfATabLineWithTheirQuantityAndOfACounterSaleOnceAfterItsLines)
{
    Linha tab;
    tab.nr = numero(1);
    tab.minutos = 20;
    tab.produto = QStringLiteral("COMBO");
    tab.venda = QStringLiteral("V1");
    // Sale, tab and line number together link this line to its components; the tab is the default
    // "12" used in the component rows below.
    tab.linhaDaComanda = QStringLiteral("001");
    Linha balcao;
    balcao.nr = numero(2);
    balcao.minutos = 10;
    balcao.tipo = QStringLiteral("VENDA");
    balcao.produto = QStringLiteral("X-BURGUER");
    balcao.cdCaixa = QStringLiteral("001");
    balcao.nrSeqVenda = QStringLiteral("55");
    balcao.nrSeqUitVend = QStringLiteral("1");
    Linha suco = balcao;
    suco.produto = QStringLiteral("SUCO");
    suco.item = QStringLiteral("2");
    suco.nrSeqUitVend = QStringLiteral("2");

    DataPacket prom;
    for (const char *c : {"NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "NMPRODUTO", "TXPRODCOMVENEST"})
        prom.columns.append({QLatin1String(c), FieldType::String, 50});
    prom.columns.append({QStringLiteral("QTPROCOMEST"), FieldType::Float, 0});
    // Two rows must not show up: the component named like the product itself, and QUEIJO, which
    // belongs to another sale.
    prom.rows = {{"V1", "12", "001", "PÃO", "", 2.0},
                 {"V1", "12", "001", "COMBO", "", 1.0},
                 {"V1", "12", "001", "CARNE", "mal passada", 1.0},
                 {"V2", "12", "001", "QUEIJO", "", 1.0}};
    DataPacket prod;
    for (const char *c : {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "NMPRODUTO"})
        prod.columns.append({QLatin1String(c), FieldType::String, 50});
    // OVO differs from BACON in the register alone, so a match that ignored CDCAIXA would list
    // both.
    prod.rows = {{"0001", "001", "55", "1", "BACON"}, {"0001", "002", "55", "1", "OVO"}};

    const Montagem m = monta(leitura({tab, balcao, suco}), {}, 1, {}, prom, prod);
    const QStringList combo = textos(m.vistas[1]);
    // The product, two components, the note of the second and an empty closing row make five.
    ASSERT_EQ(combo.size(), 5);
    EXPECT_EQ(combo[0], QStringLiteral("1  COMBO"));
    EXPECT_EQ(combo[1], QString::fromUtf8("    2  PÃO"));
    EXPECT_EQ(combo[2], QStringLiteral("    1  CARNE"));
    EXPECT_TRUE(combo[3].endsWith(QStringLiteral("obs: mal passada")));
    EXPECT_EQ(combo[4], QString());
    // the sale's components after its lines, its own register only
    EXPECT_EQ(textos(m.vistas[2]), (QStringList{QStringLiteral("1  X-BURGUER"), QStringLiteral("1  SUCO"),
                                               QStringLiteral("    BACON"), QString()}));
}

TEST(BoardAssemblyWithoutWindow, TheSlotClockStartsFromTheStoredTimeAndRunsUnlessOnHold)
{
    QList<Linha> linhas = pedidos(2);
    linhas[1].status = QStringLiteral("2");
    const Montagem m = monta(leitura(linhas));
    // Order 1 of two is 11 minutes old, stored as "001100"; the order time lies the same 11
    // minutes before the fixed clock.
    EXPECT_EQ(m.vistas[1].stTempoPedKiv, QStringLiteral("001100"));
    EXPECT_EQ(elapsedLabel(m.vistas[1].stTempoPedKiv), QStringLiteral("00h:11min"));
    EXPECT_EQ(m.vistas[1].dtPedido, kAgora.addSecs(-11 * 60));
    EXPECT_TRUE(m.vistas[1].relogioCorre());
    EXPECT_FALSE(m.vistas[2].relogioCorre());
}

TEST(BoardModel, KeepsTheShownElapsedTimeAsANumberAndStoresItAsTheSixDigitText)
{
    EXPECT_EQ(minutosDoTempo(QStringLiteral("011500")), 75);
    // The last four digits are minutes and seconds and whatever precedes them is hours, so seven
    // digits read as 123 hours and 5 minutes.
    EXPECT_EQ(minutosDoTempo(QStringLiteral("1230500")), 123 * 60 + 5);
    // -1 stands for no usable time, which keeps it apart from a real zero; on the way back to text
    // it becomes "000000".
    EXPECT_EQ(minutosDoTempo(QString()), -1);
    EXPECT_EQ(minutosDoTempo(QStringLiteral("ab1500")), -1);
    EXPECT_EQ(tempoDosMinutos(75), QStringLiteral("011500"));
    EXPECT_EQ(tempoDosMinutos(125), QStringLiteral("020500"));
    EXPECT_EQ(tempoDosMinutos(123 * 60 + 5), QStringLiteral("1230500"));
    EXPECT_EQ(tempoDosMinutos(-1), QStringLiteral("000000"));

    BoardModel model;
    EXPECT_EQ(model.tempoMostrado(numero(1)), -1);
    model.mostraTempo(numero(1), 12);
    model.mostraTempo(numero(2), 130);
    EXPECT_EQ(model.tempoParaGravar(numero(1)), QStringLiteral("001200"));
    // Only the orders listed keep their time, so order 1 goes back to -1 while order 2 keeps 130
    // minutes, stored as "021000".
    model.mantemTempos({numero(2)});
    EXPECT_EQ(model.tempoMostrado(numero(1)), -1);
    EXPECT_EQ(model.tempoParaGravar(numero(2)), QStringLiteral("021000"));
}

TEST(BoardModel, AReadReplacesTheLastAndForgetsThePaidFlagsOfOrdersGone)
{
    BoardModel model;
    EXPECT_FALSE(model.temLeitura());
    BoardRead primeira;
    primeira.lido = true;
    primeira.pedidos = leitura(pedidos(3));
    primeira.idPago = {{numero(1), QStringLiteral("S")}, {numero(2), QStringLiteral("N")}};
    model.recebe(primeira);
    EXPECT_TRUE(model.temLeitura());
    EXPECT_EQ(model.idPago().value(numero(1)), QStringLiteral("S"));

    // a failed refresh leaves the last good read as it is
    BoardRead falhou;
    // Only the failure text is set and lido is left at its default, so recebe() must not take the
    // empty packet for a board without orders.
    falhou.falha = QStringLiteral("Sem conexão");
    model.recebe(falhou);
    EXPECT_EQ(model.leitura().pedidos.rows.size(), 3);

    // order 1 finished elsewhere; order 3's flag asked now, order 2's kept from before
    BoardRead segunda;
    segunda.lido = true;
    // mid(1) drops order 1 and leaves orders 2 and 3 in the new read.
    segunda.pedidos = leitura(pedidos(3).mid(1));
    segunda.idPago = {{numero(3), QStringLiteral("S")}};
    model.recebe(segunda);
    EXPECT_FALSE(model.idPago().contains(numero(1)));
    // Flags are merged: the new read brings order 3's, order 2's survives because the order is
    // still there, and order 1's went with its order.
    EXPECT_EQ(model.idPago().value(numero(2)), QStringLiteral("N"));
    EXPECT_EQ(model.idPago().value(numero(3)), QStringLiteral("S"));

    model.segue(numero(3));
    // Both orders fit on the first page, so following order 3 moves nothing: order 2, the older,
    // takes slot 1 and order 3 takes slot 2 with the flag kept in the model.
    const Montagem m = model.monta(model.leitura().pedidos, layouts());
    EXPECT_EQ(m.vistas[1].stNrPedidoKiv, numero(2));
    EXPECT_EQ(m.vistas[2].stPago, QStringLiteral("S"));
}
