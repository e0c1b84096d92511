// The eight slots filled from the staged orders: which orders, their display rows, lateness,
// and how each slot looks.

#include "common/board/BoardFixture.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"
#include "board/AtualizacaoQuadro.h"
#include "board/ConnectionBar.h"

#include "board/ColorRef.h"

#include "data_service/ServiceFunctions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/DateTimeText.h"
#include "platform/ui/ComponentFinder.h"
#include "support/Mensagem.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <gtest/gtest.h>

using KivTest::BoardFixture;
using Cli_Ovt05200::colorRef;

namespace {

// Reads the status stored in the database, not the board's copy, so a test can tell a write from a
// change that is merely displayed.
QString pedidoStatus(BoardFixture &f, const QString &nr)
{
    return f.pedido(nr).value(QStringLiteral("IDSTATUSPEDKIV")).toString();
}

// The coupon decides which order a line joins: lines with the same coupon share an order and so a
// slot, while another coupon opens another order. The default of "1" puts repeated calls into one
// order.
BoardFixture::TabLine tabLine(const QString &product, const QString &coupon = QStringLiteral("1"))
{
    BoardFixture::TabLine line;
    line.product = product;
    line.coupon = coupon;
    return line;
}

// --- which orders get a slot -------------------------------------------------------------------

TEST(BoardAssembly, NoStagedOrderLeavesEverySlotHiddenAndTheTablesEmpty)
{
    BoardFixture f;
    f.start();
    auto &w = f.window();

    EXPECT_EQ(w.sector(), "01");
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_TRUE(w.boardTable()->isEmpty());
    EXPECT_TRUE(w.headerLines().isEmpty());
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // A hidden slot must also be at rest: no rows, no header text and a stopped clock, since a
        // timer left running would go on counting for an order that is not there.
        EXPECT_TRUE(w.slot(n).cdsPedidosGrid()->isEmpty());
        EXPECT_FALSE(w.slot(n).scbCol()->isVisible());
        EXPECT_FALSE(w.slot(n).imgCol()->isVisible());
        EXPECT_FALSE(w.slot(n).lblTimerCol()->isVisible());
        EXPECT_FALSE(w.slot(n).timCol()->isActive());
        EXPECT_TRUE(w.slot(n).memCabecalho()->toPlainText().isEmpty());
    }

    // A refresh after an empty board has no shown time to store.
    f.refresh();
    EXPECT_TRUE(w.timerTable()->isEmpty());
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

TEST(BoardAssembly, EightLowestOrdersTakeTheSlotsAndTheNinthMovesInWhenOneIsFinished)
{
    BoardFixture f;
    // A coupon of its own for each line makes nine separate orders, one more than there are slots.
    for (int i = 1; i <= 9; ++i)
        f.addTabLine(tabLine(QStringLiteral("PRATO %1").arg(i), QString::number(i)));
    f.start();
    auto &w = f.window();

    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 9);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(f.slotOrder(n), orders[n - 1]);
        EXPECT_EQ(f.slotHeader(n).value(0), "Nr.Pedido: " + orders[n - 1]);
        EXPECT_TRUE(w.slot(n).scbCol()->isVisible());
    }
    // The ninth order is missing from the board's table altogether, not just hidden in it.
    EXPECT_FALSE(w.boardTable()->locate(QStringLiteral("NRPEDIDOKIV"), orders[8]));

    // Finishes the third order. The orders behind it close the gap: slots 1 and 2 stay as they
    // are, slots 3 to 7 take orders 4 to 8, and the ninth appears in slot 8.
    f.exec("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N", {{"N", orders[2]}});
    f.refresh();

    QStringList expected = orders;
    expected.removeAt(2);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(f.slotOrder(n), expected[n - 1]);
        EXPECT_EQ(f.slotHeader(n).value(0), "Nr.Pedido: " + expected[n - 1]);
    }
}

// The line number does not restart with a slot: three lines in slot 1 take 1 to 3, so the one line
// in slot 2 is number 4. A quantity of 2 is still a single row with a single number.
TEST(BoardAssembly, LineNumbersRunOnOverTheSlots)
{
    BoardFixture f;
    BoardFixture::TabLine first = tabLine(QStringLiteral("X-SALADA"));
    first.quantity = 2;
    f.addTabLine(first);
    f.addTabLine(tabLine(QStringLiteral("X-BACON")));
    f.addTabLine(tabLine(QStringLiteral("X-EGG")));
    f.addTabLine(tabLine(QStringLiteral("MISTO"), QStringLiteral("2")));
    f.start();

    EXPECT_EQ(f.slotRows(1), QStringList({"2  X-SALADA", "1  X-BACON", "1  X-EGG"}));
    EXPECT_EQ(f.slotIndices(1), QList<int>({1, 2, 3}));
    EXPECT_EQ(f.slotRows(2), QStringList({"1  MISTO"}));
    EXPECT_EQ(f.slotIndices(2), QList<int>({4}));
}

// --- the display rows of a line ----------------------------------------------------------------

struct RowsCase
{
    const char *name;
    QString product;
    // A null note adds no row, but a note of blanks does: "   " becomes "    obs:    ", the prefix
    // followed by the three blanks.
    QString note;
    QStringList rows;
};

void PrintTo(const RowsCase &c, std::ostream *os) { *os << c.name; }

class LineRows : public ::testing::TestWithParam<RowsCase>
{
};

// A continued name is indented by four spaces. A continued note takes thirteen, although its
// prefix "    obs: " has nine characters: the font is proportional and a space is narrower than
// the letters, so the widths are matched in pixels and not by counting characters.
TEST_P(LineRows, AreCutAtWordsWhereTheyStopFittingTheSlot)
{
    const RowsCase &c = GetParam();
    BoardFixture f;
    BoardFixture::TabLine line = tabLine(c.product);
    line.note = c.note;
    f.addTabLine(line);
    f.start();

    EXPECT_EQ(f.slotRows(1), c.rows);
    // every row shows whole in the slot
    auto *grid = f.window().slot(1).dbgPedido();
    // Measured with the grid's own font, so the expected cuts above are also checked against the
    // real width. On a machine with another font this tells a changed width apart from a wrong
    // cut.
    for (const QString &row : f.slotRows(1))
        EXPECT_LE(QFontMetrics(grid->font()).horizontalAdvance(row), grid->textWidth()) << row.toStdString();
}

// The slot's grid shows 208 pixels of text in Arial bold 16 (Liberation Sans): "1  FILÉ À
// PARMEGIANA" and "    obs: molho à parte" fit whole, where 20 characters cut them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineRows,
    ::testing::Values(
        RowsCase{"NameThatFitsIsWhole", QString::fromUtf8("FILÉ À PARMEGIANA"), {},
                 {QString::fromUtf8("1  FILÉ À PARMEGIANA")}},
        RowsCase{"CharactersNotBytes", QString::fromUtf8("FEIJÃO TROPEIRO Ç"), {},
                 {QString::fromUtf8("1  FEIJÃO TROPEIRO Ç")}},
        RowsCase{"LongNameContinuesUnderTheName", "BATATA FRITA GRANDE COM CHEDDAR", {},
                 {"1  BATATA FRITA GRANDE", "    COM CHEDDAR"}},
        RowsCase{"ObservationThatFitsIsWhole", "X-SALADA", QString::fromUtf8("molho à parte"),
                 {"1  X-SALADA", QString::fromUtf8("    obs: molho à parte")}},
        RowsCase{"LongObservationContinuesAfterObs", "X-SALADA",
                 QString::fromUtf8("molho à parte e sem croutons"),
                 {"1  X-SALADA", QString::fromUtf8("    obs: molho à parte e"),
                  QStringLiteral(" ").repeated(13) + "sem croutons"}},
        RowsCase{"BlankObservation", "X-SALADA", "   ", {"1  X-SALADA", "    obs:    "}},
        RowsCase{"NoObservation", "X-SALADA", {}, {"1  X-SALADA"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The name and the note are two texts, each too long for one row. Both rows of the name carry
// number 1 and both rows of the note carry number 2, so the number belongs to the text and not to
// the row or the ordered line.
TEST(BoardAssembly, RowsOfOneTextShareTheirLineNumber)
{
    BoardFixture f;
    BoardFixture::TabLine line = tabLine(QStringLiteral("BATATA FRITA GRANDE COM CHEDDAR"));
    line.note = QStringLiteral("bem passado, sem picles e sem cebola");
    f.addTabLine(line);
    f.start();

    EXPECT_EQ(f.slotRows(1).size(), 4);
    EXPECT_EQ(f.slotIndices(1), QList<int>({1, 1, 2, 2}));
}

TEST(BoardAssembly, CancelledLineShowsItsCancellationTimeAndEveryRowCarriesItsState)
{
    BoardFixture f;
    BoardFixture::TabLine cancelled = tabLine(QStringLiteral("X-SALADA"));
    cancelled.note = QStringLiteral("sem cebola");
    f.addTabLine(cancelled);
    f.addTabLine(tabLine(QStringLiteral("SUCO")));
    f.start();
    const QString nr = f.orderNumbers().value(0);
    const QDateTime when = f.minutesAgo(3);
    f.cancelStagedLine(nr, QStringLiteral("0000000001"), when);
    // Gives the live line an explicit state, as a line staged by the fixture has an empty one;
    // with "N" against "C" the states of the rows can be told apart below.
    f.exec("UPDATE ITPEDIDOKIV SET IDSITITPEDKIV = 'N' WHERE NRITPEDIDOKIV = '0000000002'");

    f.refresh();

    const QString whenText = Platform::DateTimeText::format(when);
    // These two guards keep the row comparison meaningful: an empty time would match a blank row,
    // and one over 20 characters might be cut into two rows.
    ASSERT_FALSE(whenText.isEmpty());
    ASSERT_LE(whenText.size(), 20);
    // after the live line, which it cannot push out of view
    EXPECT_EQ(f.slotRows(1), QStringList({"1  SUCO", "1  X-SALADA", whenText, "    obs: sem cebola"}));
    // The time and the note have no state of their own. They repeat the "C" of the line they
    // belong to, which lets the drawing grey a cancelled line as a block.
    EXPECT_EQ(f.slotStates(1), QStringList({"N", "C", "C", "C"}));
}

TEST(BoardAssembly, TabComponentsSkipTheLinesOwnNameAndEndWithABlankRow)
{
    BoardFixture f;
    const auto combo = f.addTabLine(tabLine(QStringLiteral("COMBO KIDS")));
    // A component named like its line is left out, as the line already shows that name. The other
    // two are listed with their quantity, indented by four spaces.
    f.addTabComponent(combo, QStringLiteral("COMBO KIDS"));
    f.addTabComponent(combo, QStringLiteral("BATATA P"));
    f.addTabComponent(combo, QStringLiteral("SUCO"), QString::fromUtf8("sem açúcar"));
    const auto solo = f.addTabLine(tabLine(QStringLiteral("COMBO CASAL"), QStringLiteral("2")));
    f.addTabComponent(solo, QStringLiteral("COMBO CASAL"));
    f.start();

    const QStringList rows = f.slotRows(1);
    // One row for the line, two for the components, one for the note of SUCO and the blank one
    // that closes the list.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.mid(0, 3), QStringList({"1  COMBO KIDS", "    1  BATATA P", "    1  SUCO"}));
    // the component's note starts under the component's name, after its quantity
    const QString nota = rows[3];
    EXPECT_EQ(nota.trimmed(), QString::fromUtf8("obs: sem açúcar"));
    const QFontMetrics metrics(f.window().slot(1).dbgPedido()->font());
    // The text left of the first 'o' of "obs:" is pure indentation. Its width is compared with
    // that of "    1  ", and since the indentation is built from whole spaces it can miss by a
    // fraction of one, so the tolerance is the width of a space.
    EXPECT_NEAR(metrics.horizontalAdvance(nota.left(nota.indexOf(QLatin1Char('o')))),
                metrics.horizontalAdvance(QStringLiteral("    1  ")), metrics.horizontalAdvance(QLatin1Char(' ')));
    EXPECT_EQ(rows[4], QString());
    // Unlike the rows of a text that was cut, each of these is a text of its own, the blank one
    // included, so each takes a new number.
    EXPECT_EQ(f.slotIndices(1), QList<int>({1, 2, 3, 4, 5}));
    // Every component bore the line's own name: no component row, the blank row all the same.
    EXPECT_EQ(f.slotRows(2), QStringList({"1  COMBO CASAL", ""}));
}

// Components of a counter sale are listed without a quantity, "    BATATA" where a tab shows "
// 1  BATATA P". The one named like the line is skipped here too, although it was added last, so
// the order of the components plays no part.
TEST(BoardAssembly, CounterSaleComponentsHaveNoObservationRows)
{
    BoardFixture f;
    BoardFixture::CounterSale sale;
    sale.time = f.minutesAgo(5);
    sale.items = {BoardFixture::CounterItem{QStringLiteral("COMBO"), 1, {}, QStringLiteral("01")}};
    const auto ref = f.addCounterSale(sale);
    f.addCounterComponent(ref, QStringLiteral("BATATA"));
    f.addCounterComponent(ref, QStringLiteral("COMBO"));
    f.start();

    EXPECT_EQ(f.slotRows(1), QStringList({"1  COMBO", "    BATATA", ""}));
}

TEST(BoardAssembly, CounterSaleComponentsAreThoseOfTheLinesOwnRegister)
{
    // Runs on both databases because the match between a component and its register is made on
    // stored data, and either one could pair the rows differently.
    for (const Platform::DbKind kind : {Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL}) {
        SCOPED_TRACE(int(kind));
        BoardFixture::Options o;
        o.kind = kind;
        BoardFixture f(o);
        // two registers number their sales alike: the same sale and item on each
        BoardFixture::CounterSale sale;
        sale.time = f.minutesAgo(5);
        sale.items = {BoardFixture::CounterItem{QStringLiteral("COMBO"), 1, {}, QStringLiteral("01")}};
        const auto primeiro = f.addCounterSale(sale);
        // Reuses the same sale on register 002. The fixture numbers it separately, so the updates
        // below force the first sale's number on it, in the item and the sale alike.
        sale.caixa = QStringLiteral("002");
        auto segundo = f.addCounterSale(sale);
        for (const char *table : {"ITEMVENDA", "VENDA"})
            f.exec(QStringLiteral("UPDATE %1 SET NRSEQVENDA = :A WHERE CDCAIXA = '002'").arg(QLatin1String(table)),
                   {{"A", primeiro.nrSeqVenda}});
        // The handle must follow the renumbered rows, or SALADA would be stored under a sale
        // number that no longer exists on register 002.
        segundo.nrSeqVenda = primeiro.nrSeqVenda;
        f.addCounterComponent(primeiro, QStringLiteral("BATATA"));
        f.addCounterComponent(segundo, QStringLiteral("SALADA"));
        f.start();

        ASSERT_EQ(f.orderNumbers().size(), 2);
        // Sale and item numbers are now equal on both registers. A lookup that ignored the
        // register would list BATATA and SALADA under both orders.
        EXPECT_EQ(f.slotRows(1), QStringList({"1  COMBO", "    BATATA", ""}));
        EXPECT_EQ(f.slotRows(2), QStringList({"1  COMBO", "    SALADA", ""}));
    }
}

// --- lateness ------------------------------------------------------------------------------------

struct LateCase
{
    const char *name;
    // Minutes as the text the database holds; a comma or a point may mark decimals, and text that
    // is no number is allowed as a case.
    QString maximum;
    // Digits in the form HHMMSS, so "002101" is 21 minutes and 1 second.
    QString elapsed;
    QString before;
    QString after;
    // Tells two cases apart that leave the status unchanged: an order already at attention is
    // written again (5 to 5), while a late one is not (3 to 3).
    bool written;
};

void PrintTo(const LateCase &c, std::ostream *os) { *os << c.name; }

class Lateness : public ::testing::TestWithParam<LateCase>
{
};

// The assembly of one order whose elapsed time and maximum are the case's: the board row, the
// staged order and its stored elapsed time tell what the check did.
TEST_P(Lateness, MarksAttentionAndLateAndStoresTheNewStatus)
{
    const LateCase &c = GetParam();
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.addTabLine(tabLine(QStringLiteral("SUCO")));
    f.start();
    auto &w = f.window();
    const QString nr = f.orderNumbers().value(0);
    // 'antes' is a marker that no real elapsed time can equal. If it is still there at the end, no
    // write of the elapsed time took place.
    f.exec("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = :S, QTMAXPEDKIV = :M, QTTEMPOPEDKIV = 'antes'",
           {{"S", c.before}, {"M", c.maximum}});
    // Every status write stamps DTULTATU: the trigger keeps one row per write.
    f.exec("CREATE TABLE ESCRITAS (IDSTATUSPEDKIV VARCHAR(1))");
    // Set up after the update above and tied to DTULTATU, which that update does not touch, so the
    // table starts empty and collects just what the check writes.
    f.exec("CREATE TRIGGER CONTA_ESCRITAS AFTER UPDATE OF DTULTATU ON PEDIDOKIV BEGIN "
           "INSERT INTO ESCRITAS VALUES (NEW.IDSTATUSPEDKIV); END");

    // a read whose lines carry the case's elapsed time, handed to the board as its refresh job
    // hands it, after the job's lateness write
    QString setor = w.sector();
    // Asks the service for the orders directly instead of refreshing the window, because the
    // packet has to be altered before the board sees it.
    Platform::DataPacket lidos = Support::MensagemMetodo(
        Srv_Ovt05200::getPedido(setor, BoardFixture::Filial, BoardFixture::Caixa, f.now().date()), true, 0,
        "getPedido", "Cli_Ovt05200", BoardFixture::Filial, {});
    const int tempo = lidos.columnIndex("QTTEMPOPEDKIV");
    // The service works out the elapsed time from the clock. Replacing it in every row puts the
    // check exactly on a second, such as 002100 against 002101.
    for (QVariantList &row : lidos.rows)
        row[tempo] = c.elapsed;
    Cli_Ovt05200::BoardRead leitura;
    leitura.lido = true;
    leitura.stCdSetor = setor;
    leitura.pedidos = lidos;
    // The marking comes before the hand-over: it writes the new statuses and is given the same
    // reading that the window then receives, so the board shows the new status without a second
    // read.
    Cli_Ovt05200::gravaMarcasDeAtraso(BoardFixture::Filial, lidos, 1, {}, leitura);
    w.RecebeLeitura(leitura);

    for (w.boardTable()->first(); !w.boardTable()->eof(); w.boardTable()->next())
        EXPECT_EQ(w.boardTable()->fieldByName("IDSTATUSVENDA").asString(), c.after);
    EXPECT_EQ(pedidoStatus(f, nr), c.after);
    // A status write also stores the elapsed time, so the marker must be replaced exactly in those
    // cases where a write is expected.
    EXPECT_EQ(f.pedido(nr).value("QTTEMPOPEDKIV").toString(), c.written ? c.elapsed : QStringLiteral("antes"));
    // The check runs on each of the order's two lines; the order's new status is written once,
    // which stores what a write per line stores.
    QStringList escritas;
    for (const auto &row : f.rows("SELECT IDSTATUSPEDKIV FROM ESCRITAS"))
        escritas << row.value("IDSTATUSPEDKIV").toString();
    // The order has two lines, so a write for each line would leave two entries here. One entry,
    // or none, shows that the writes are gathered per order.
    EXPECT_EQ(escritas, c.written ? QStringList({c.after}) : QStringList());
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

// Late starts past the maximum, not at it: with 30, 003000 is attention and 003001 late. The
// attention cases fit 70 percent of the maximum taken as HHMMSS digits: 30 minutes is 3000, giving
// 2100, so 002100 stays and 002101 is marked; 90 minutes is 013000, giving 9100, which lies
// between 005959 (unmarked) and 010000 (marked). A maximum of zero, below zero or empty marks
// nothing, and an order that is late stays late.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lateness,
    ::testing::Values(LateCase{"Max30At002100", "30", "002100", "1", "1", false},
                      LateCase{"Max30At002101", "30", "002101", "1", "5", true},
                      LateCase{"Max30At003000", "30", "003000", "1", "5", true},
                      LateCase{"Max30At003001", "30", "003001", "1", "3", true},
                      LateCase{"Max60At010000", "60", "010000", "1", "5", true},
                      LateCase{"Max60At010001", "60", "010001", "1", "3", true},
                      LateCase{"Max90At005959", "90", "005959", "1", "1", false},
                      LateCase{"Max90At010000", "90", "010000", "1", "5", true},
                      LateCase{"Max5At000351", "5", "000351", "1", "5", true},
                      LateCase{"MaxZero", "0", "999900", "1", "1", false},
                      LateCase{"MaxEmpty", "", "999900", "1", "1", false},
                      LateCase{"MaxNegative", "-5", "999900", "1", "1", false},
                      LateCase{"LateStaysLateUnwritten", "30", "999900", "3", "3", false},
                      LateCase{"AttentionIsWrittenAgain", "30", "002200", "5", "5", true},
                      LateCase{"AttentionTurnsLate", "30", "003100", "5", "3", true},
                      LateCase{"OnHoldTurnsAttention", "30", "002200", "2", "5", true},
                      LateCase{"OnHoldTurnsLate", "30", "003100", "2", "3", true},
                      // a decimal comma is a decimal point: 30,5 minutes are 00:30:30
                      LateCase{"Max30Comma5At003030", "30,5", "003030", "1", "5", true},
                      LateCase{"Max30Comma5At003031", "30,5", "003031", "1", "3", true},
                      LateCase{"Max90Point5At013030", "90.5", "013030", "1", "5", true},
                      LateCase{"Max90Point5At013031", "90.5", "013031", "1", "3", true},
                      // a maximum that is no number marks nothing
                      LateCase{"MaxNotANumber", "abc", "999900", "1", "1", false},
                      LateCase{"MaxTooLarge", "1e400", "999900", "1", "1", false},
                      LateCase{"MaxNaN", "NaN", "999900", "1", "1", false},
                      LateCase{"MaxInfinite", "inf", "999900", "5", "5", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardAssembly, OrderTurnedLateInARefreshShowsLate)
{
    BoardFixture::Options options;
    options.qtMaxPedKiv = 30;
    BoardFixture f(options);
    BoardFixture::TabLine late = tabLine(QStringLiteral("X-SALADA"));
    // Against a maximum of 30, the 31 minutes here are late, the 22 of the next order are past the
    // 21 where attention starts, and the 21 of the last one are not past it.
    late.time = f.minutesAgo(31);
    f.addTabLine(late);
    BoardFixture::TabLine near = tabLine(QStringLiteral("SUCO"), QStringLiteral("2"));
    near.time = f.minutesAgo(22);
    f.addTabLine(near);
    BoardFixture::TabLine fresh = tabLine(QStringLiteral("CAFE"), QStringLiteral("3"));
    fresh.time = f.minutesAgo(21);
    f.addTabLine(fresh);
    f.start();
    auto &w = f.window();

    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 3);
    // Status and caption are both checked: the first refresh has to store the mark and show it at
    // once, not one refresh later.
    EXPECT_EQ(pedidoStatus(f, orders[0]), "3");
    EXPECT_EQ(pedidoStatus(f, orders[1]), "5");
    EXPECT_EQ(pedidoStatus(f, orders[2]), "1");
    EXPECT_EQ(w.slot(1).lblCol()->caption(), "Atrasado");
    EXPECT_EQ(w.slot(2).lblCol()->caption(), QString::fromUtf8("Atenção"));
    EXPECT_EQ(w.slot(3).lblCol()->caption(), "Em Andamento");
}

// A maximum that is no number, in one of three orders waiting 40 minutes against 30: the board
// opens with all three, marks the other two late and leaves that one as it is.
class MaximumThatIsNoNumber : public ::testing::TestWithParam<const char *>
{
};

TEST_P(MaximumThatIsNoNumber, LeavesItsOrderUnmarkedAndTheBoardOpens)
{
    BoardFixture f;
    for (const char *coupon : {"1", "2", "3"}) {
        BoardFixture::TabLine line = tabLine(QStringLiteral("X-SALADA"), QLatin1String(coupon));
        line.time = f.minutesAgo(40);
        f.addTabLine(line);
    }
    // staged before the board opens, so that its first refresh meets the maximum
    QString setor;
    // Calling the service stages the orders without a window. The maximum can then be spoiled in
    // the database before start(), so the very first refresh has to cope with it.
    ASSERT_TRUE(Srv_Ovt05200::getPedido(setor, BoardFixture::Filial, BoardFixture::Caixa, f.now().date()).isPacket());
    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 3);
    // The middle order is chosen so that there is a good one on either side: the third being
    // marked late shows that the check went on past the unreadable maximum.
    f.exec("UPDATE PEDIDOKIV SET QTMAXPEDKIV = :M WHERE NRPEDIDOKIV = :N", {{"M", GetParam()}, {"N", orders[1]}});

    f.start();
    auto &w = f.window();

    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(w.slot(n).scbCol()->isVisible());
        EXPECT_EQ(f.slotHeader(n).value(0), "Nr.Pedido: " + orders[n - 1]);
    }
    EXPECT_EQ(pedidoStatus(f, orders[0]), "3");
    EXPECT_EQ(pedidoStatus(f, orders[1]), "1");
    EXPECT_EQ(pedidoStatus(f, orders[2]), "3");
    EXPECT_EQ(w.slot(2).lblCol()->caption(), "Em Andamento");
    EXPECT_EQ(w.slot(3).lblCol()->caption(), "Atrasado");
}

// "1e400" is a number in form but too large for a double, "NaN" and "inf" are words that number
// parsers may accept, and "30 min" starts with a usable number but is not one as a whole.
INSTANTIATE_TEST_SUITE_P(Cases, MaximumThatIsNoNumber, ::testing::Values("abc", "1e400", "NaN", "inf", "30 min"),
                         [](const auto &info) {
                             std::string name;
                             // GoogleTest accepts letters, digits and underscores in a case name,
                             // so "30 min" becomes "30_min". The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (const char *c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

struct BadElapsed
{
    const char *name;
    QString elapsed;
    // The part of the dialog's text that must be there: the unreadable value in quotes, so that
    // the report names what was wrong.
    QString message;
};

void PrintTo(const BadElapsed &c, std::ostream *os) { *os << c.name; }

/// Keeps the stored elapsed time of an order at text: the refresh's writes of it are dropped.
void keepElapsed(BoardFixture &f, const QString &nr, const QString &text)
{
    // This update must come before the trigger, which would otherwise drop it as well.
    f.exec("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = :T WHERE NRPEDIDOKIV = :N", {{"T", text}, {"N", nr}});
    // RAISE(IGNORE) makes SQLite skip the update of the row without an error, so the refresh
    // believes its write succeeded and then reads the bad text back. The number is put into the
    // statement itself because a trigger cannot hold bound parameters.
    f.exec(QStringLiteral("CREATE TRIGGER KEEP_ELAPSED BEFORE UPDATE OF QTTEMPOPEDKIV ON PEDIDOKIV "
                          "WHEN OLD.NRPEDIDOKIV = '%1' BEGIN SELECT RAISE(IGNORE); END").arg(nr));
}

class AssemblyFailure : public ::testing::TestWithParam<BadElapsed>
{
};

// An elapsed time that is no number still fails the assembly where it stands.
TEST_P(AssemblyFailure, FromTheTimerIsShownAndTheSlotsBeforeItStay)
{
    const BadElapsed &c = GetParam();
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.addTabLine(tabLine(QStringLiteral("SUCO"), QStringLiteral("2")));
    f.addTabLine(tabLine(QStringLiteral("CAFE"), QStringLiteral("3")));
    // The first start shows all three orders, so a slot found hidden later was cleared by the
    // failed refresh and not left over from an empty board.
    f.start();
    auto &w = f.window();
    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 3);
    keepElapsed(f, orders[1], c.elapsed);

    f.refresh();

    ASSERT_EQ(f.dialogs().shown.size(), 1);
    EXPECT_EQ(f.dialogs().shown[0].messageType, 3);
    EXPECT_TRUE(f.dialogTexts()[0].contains(c.message)) << f.dialogTexts()[0].toStdString();
    // Slots are filled in order. The first is done when the second order's time fails, and from
    // there on nothing is shown, the sound third order included.
    EXPECT_TRUE(w.slot(1).scbCol()->isVisible());
    EXPECT_EQ(f.slotHeader(1).value(0), "Nr.Pedido: " + orders[0]);
    EXPECT_FALSE(w.slot(2).scbCol()->isVisible());
    EXPECT_FALSE(w.slot(3).scbCol()->isVisible());
    // The mark that a refresh is running must be cleared on the error path too. If it stayed set,
    // the later refreshes would be turned away and the board would stand still.
    EXPECT_FALSE(w.refreshing());

    // The next refresh, with the elapsed time written again, shows all three again.
    f.exec("DROP TRIGGER KEEP_ELAPSED");
    // With the trigger gone the refresh can store a proper elapsed time again, so the board
    // recovers without a restart.
    f.refresh();
    EXPECT_TRUE(w.slot(3).scbCol()->isVisible());
    EXPECT_EQ(f.slotHeader(2).value(0), "Nr.Pedido: " + orders[1]);
}

TEST(AssemblyFailure, TicksWhileItsErrorIsOnScreenAddNoSecondDialog)
{
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.start();
    auto &w = f.window();
    keepElapsed(f, f.orderNumbers().value(0), QStringLiteral("0000ab"));

    // The error dialog runs its own event loop, where the refresh timer keeps ticking.
    int ticksDuringDialog = 0;
    // Plays a timer tick that arrives while the dialog is open. The handler runs once for each
    // dialog, so the limit of three stops an endless nesting if the inner refresh should open a
    // dialog of its own.
    f.dialogs().onShow = [&](const Support::DialogRequest &) {
        if (ticksDuringDialog++ < 3)
            f.refresh();
    };
    f.refresh();

    // A count of one means the refresh from inside the dialog returned without opening another, so
    // the handler was not entered again.
    EXPECT_EQ(ticksDuringDialog, 1);
    ASSERT_EQ(f.dialogs().shown.size(), 1);
    EXPECT_EQ(f.dialogs().shown[0].messageType, 3);

    // Once it is closed, the next tick refreshes (and reports) again.
    f.dialogs().onShow = nullptr;
    // The bad time is still stored, so a refresh that really runs must report it again. The second
    // dialog proves that the guard ended with the first.
    f.refresh();
    EXPECT_EQ(f.dialogs().shown.size(), 2);
    EXPECT_TRUE(w.refreshTimer()->isActive()) << "the refreshes go on once the report is closed";
}

INSTANTIATE_TEST_SUITE_P(Cases, AssemblyFailure,
                         ::testing::Values(BadElapsed{"Letters", "0000ab", "'0000ab'"},
                                           BadElapsed{"Blank", "00 210", "'00 210'"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BoardAssembly, FailedStatusWriteIsReportedAndTheSlotShowsTheNewStatus)
{
    BoardFixture f;
    BoardFixture::TabLine late = tabLine(QStringLiteral("X-SALADA"));
    late.time = f.minutesAgo(40);
    f.addTabLine(late);
    f.addTabLine(tabLine(QStringLiteral("SUCO"), QStringLiteral("2")));
    // Refuses just the updates that set status 3, so the failure hits the lateness write while
    // staging and the other order go on as usual. It is created before start() so that the first
    // refresh runs into it.
    f.exec("CREATE TRIGGER NO_LATE BEFORE UPDATE ON PEDIDOKIV WHEN NEW.IDSTATUSPEDKIV = '3' "
           "BEGIN SELECT RAISE(ABORT, 'status recusado'); END");
    f.start();
    auto &w = f.window();

    // told on the top bar, not in a dialog
    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_FALSE(w.connectionBar()->isHidden());
    EXPECT_TRUE(w.refreshFailure().contains("setUpdStatusVenda")) << w.refreshFailure().toStdString();
    // The board shows the status it worked out even though the database refused it; the cook sees
    // the delay all the same.
    EXPECT_EQ(w.slot(1).lblCol()->caption(), "Atrasado");
    EXPECT_TRUE(w.slot(2).scbCol()->isVisible()) << "the assembly goes on after the report";
}

// --- paid flag and header ----------------------------------------------------------------------

TEST(BoardAssembly, CounterSaleIsPaidWithoutAskingTheTabs)
{
    BoardFixture f;
    BoardFixture::CounterSale sale;
    sale.receipt = QStringLiteral("4711");
    sale.ticket = QStringLiteral("A12");
    f.addCounterSale(sale);
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    BoardFixture::TabLine paidLine = tabLine(QStringLiteral("SUCO"), QStringLiteral("2"));
    paidLine.dsComanda = QStringLiteral("JOAO");
    // Marks this tab as paid in the database, giving a third order that shows "$" because of its
    // payment, next to an unpaid tab and a counter sale.
    f.payTab(f.addTabLine(paidLine));
    f.start();
    auto &w = f.window();

    // Zero means not found, as the slots count from 1. The slots are looked up by content, so the
    // test does not depend on the order in which the three are staged.
    int counter = 0, unpaid = 0, paidTab = 0;
    for (int n = 1; n <= 3; ++n) {
        w.boardTable()->locate("POSICAO", QString::number(n));
        const QString venda = w.boardTable()->fieldByName("VENDA").asString();
        const QString comanda = w.boardTable()->fieldByName("DSCOMANDA").asString();
        // The reference picks the variable that takes this slot's number: a counter sale by its
        // origin, the paid tab by its description JOAO, and what remains is the unpaid tab.
        int &slot = venda == "VENDA" ? counter : (comanda == "JOAO" ? paidTab : unpaid);
        slot = n;
    }
    ASSERT_TRUE(counter && unpaid && paidTab);
    // Asked about its own tab number and description, the counter sale would come out unpaid.
    w.boardTable()->locate("POSICAO", QString::number(counter));
    // A control: the tab lookup answers "N" for this sale, so the "$" checked next cannot have
    // come from it.
    ASSERT_EQ(Srv_Ovt05200::getIdPago(BoardFixture::Filial, w.boardTable()->fieldByName("NRCOMANDA").asString(),
                                      w.boardTable()->fieldByName("DSCOMANDA").asString()),
              "N");
    EXPECT_EQ(w.slot(counter).lblCol()->caption(), "Em Andamento $");
    EXPECT_EQ(w.slot(counter).imgCol()->picture().toImage(), imgVerde(w)->picture().toImage());
    // A counter sale is named by register and receipt, 001-4711, where a tab would show its table
    // or number. The empty fourth line stands for a consumer that was not given.
    EXPECT_EQ(f.slotHeader(counter).mid(0, 4),
              QStringList({"Nr.Pedido: " + f.slotOrder(counter), "Caixa-CF: 001-4711", "Senha: A12", ""}));
    EXPECT_EQ(w.slot(unpaid).lblCol()->caption(), "Em Andamento");
    EXPECT_EQ(w.slot(paidTab).lblCol()->caption(), "Em Andamento $");
}

// Which value of the order the second header line must show. The tab's number is handed out by the
// fixture, so a case can name its source but not its value.
enum class Reference { Table, TabNumber, TabDescription };

struct HeaderCase
{
    const char *name;
    QString dsComanda;
    QString consumer;
    QString caption;
    Reference reference;
};

void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

class Header : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(Header, NamesTheOrderByItsType)
{
    const HeaderCase &c = GetParam();
    BoardFixture f;
    BoardFixture::TabLine line = tabLine(QStringLiteral("X-SALADA"));
    line.dsComanda = c.dsComanda;
    // Set for every case, also for those that must not show it: a delivery or a plain tab that
    // printed 7 would have taken the wrong field.
    line.nrMesa = QStringLiteral("7");
    line.consumer = c.consumer;
    const auto ref = f.addTabLine(line);
    f.start();

    const QString reference = c.reference == Reference::Table       ? QStringLiteral("7")
                              : c.reference == Reference::TabNumber ? ref.nrComanda
                                                                    : ref.dsComanda;
    // The ticket and consumer lines are present even when empty, so the lines below them keep
    // their place. Only the caption and the reference depend on the type of the order.
    EXPECT_EQ(f.slotHeader(1).mid(0, 5),
              QStringList({"Nr.Pedido: " + f.slotOrder(1), c.caption + " " + reference, "Senha: ", c.consumer, ""}));
}

// The start of the description decides: RES and PKR name the table, DLV the tab's number, and a
// description with neither start, such as BALCAO 5, is shown itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, Header,
    ::testing::Values(HeaderCase{"Table", "RES 7", "Ana", "Mesa:", Reference::Table},
                      HeaderCase{"Pickup", "PKR 3", "", "Mesa:", Reference::Table},
                      HeaderCase{"Delivery", "DLV 99", "Bruno", "Pedido:", Reference::TabNumber},
                      HeaderCase{"Tab", "BALCAO 5", "", "Comanda:", Reference::TabDescription}),
    [](const auto &info) { return std::string(info.param.name); });

// --- how a slot looks ----------------------------------------------------------------------------

struct LookCase
{
    const char *name;
    QString status;
    QString paid;
    QString caption;
    // Object name of the component that holds the source picture; the test finds it by this name
    // and compares the images.
    const char *picture;
    quint32 colour;
    bool timerRuns;
};

void PrintTo(const LookCase &c, std::ostream *os) { *os << c.name; }

class SlotLook : public ::testing::TestWithParam<LookCase>
{
};

TEST_P(SlotLook, FollowsTheStatus)
{
    const LookCase &c = GetParam();
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.start();
    auto &w = f.window();

    // Called directly with status, slot, elapsed time and paid flag, so the look is tested without
    // an order that really has that status in the database.
    w.Controle_Componentes(c.status, "1", "001500", c.paid);

    EXPECT_EQ(w.slot(1).lblCol()->caption(), c.caption);
    auto *source = Platform::findComponent<Cli_Ovt05200::TClickLabel>(&w, c.picture);
    // Stops the test if the name is not found, as the next line reads through the pointer.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(w.slot(1).imgCol()->picture().toImage(), source->picture().toImage());
    const QColor colour = colorRef(c.colour);
    // The colour is read from the palette's Disabled group, which Qt uses to paint a widget that
    // is not enabled; a colour set for the Active group alone would not pass.
    EXPECT_EQ(w.slot(1).dbgPedido()->palette().color(QPalette::Disabled, QPalette::Base), colour);
    EXPECT_EQ(w.slot(1).memCabecalho()->palette().color(QPalette::Disabled, QPalette::Base), colour);
    EXPECT_EQ(w.slot(1).lblCol()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(w.slot(1).timCol()->isActive(), c.timerRuns);
    for (QWidget *shown : std::initializer_list<QWidget *>{w.slot(1).dbgPedido(), w.slot(1).memCabecalho(), w.slot(1).scbCol(),
                                                           w.slot(1).imgCol(), w.slot(1).lblCol(), w.slot(1).lblTimerCol()})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
}

// The paid flag counts with status 1 alone: "S" adds the "$" and the green picture there, but
// changes nothing for an order on hold. An answer such as "falha" is treated as not paid. The
// order on hold is also the one whose clock stands still.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotLook,
    ::testing::Values(LookCase{"InProgressPaid", "1", "S", "Em Andamento $", "imgVerde", 0x34FF34, true},
                      LookCase{"InProgress", "1", "N", "Em Andamento", "imgAzul", 0xFFDC46, true},
                      LookCase{"InProgressPaidUnknown", "1", "falha", "Em Andamento", "imgAzul", 0xFFDC46, true},
                      LookCase{"OnHold", "2", "S", "Em Espera", "imgAmarelo", 0x0080FF, false},
                      LookCase{"Late", "3", "N", "Atrasado", "imgVermelho", 0x0000FE, true},
                      LookCase{"Attention", "5", "N", QString::fromUtf8("Atenção"), "imgAtencao", 0x00FFFF, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SlotPresentation, UnknownStatusKeepsTheLookTheSlotHad)
{
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.start();
    auto &w = f.window();
    w.Controle_Componentes("3", "1", "001500", "N");

    // Status 4 is the one given to finished orders elsewhere in these tests; 9 and the empty text
    // stand for values without a look. The paid flag "S" must not add a "$" to the caption that
    // was kept.
    for (const QString &unknown : {QStringLiteral("4"), QStringLiteral("9"), QString()}) {
        SCOPED_TRACE(unknown.toStdString());
        w.Controle_Componentes(unknown, "1", "002000", "S");
        EXPECT_EQ(w.slot(1).lblCol()->caption(), "Atrasado");
        EXPECT_EQ(w.slot(1).imgCol()->picture().toImage(), imgVermelho(w)->picture().toImage());
        EXPECT_EQ(w.slot(1).dbgPedido()->palette().color(QPalette::Disabled, QPalette::Base), colorRef(0x0000FE));
        // The time does not depend on the status: it moves from 15 to 20 minutes although caption,
        // picture and colour stay those of the late order.
        EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), "00h:20min");
        EXPECT_TRUE(w.slot(1).timCol()->isActive());
    }
}

TEST(SlotPresentation, TimerLabelShowsTheElapsedTime)
{
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.start();
    auto &w = f.window();

    // The last four digits are minutes and seconds and all digits before them are hours, so
    // "1230500" is 123 hours and 5 minutes. "10000000" would be 1000 hours and is held at the top,
    // 999h:59min. An empty time gives "00:00:00", which has a form of its own.
    const QList<std::pair<QString, QString>> cases{
        {"", "00:00:00"}, {"011500", "01h:15min"}, {"000700", "00h:07min"}, {"1230500", "123h:05min"},
        // stored by an older board, past the longest time a label shows
        {"10000000", "999h:59min"}, {"1775923200", "999h:59min"}};
    for (const auto &[elapsed, label] : cases) {
        w.Controle_Componentes("1", "1", elapsed, "N");
        EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), label) << elapsed.toStdString();
    }
}

TEST(SlotPresentation, DownArrowAppearsOnlyPastSevenRows)
{
    // Seven and eight are the two sides of the limit: seven rows fit, the eighth is the first that
    // needs scrolling. The up arrow stays hidden in both, as the list starts at its top.
    for (int lines : {7, 8}) {
        SCOPED_TRACE(lines);
        BoardFixture f;
        for (int i = 1; i <= lines; ++i)
            f.addTabLine(tabLine(QStringLiteral("ITEM %1").arg(i)));
        f.start();
        auto &w = f.window();

        EXPECT_EQ(w.slot(1).cdsPedidosGrid()->recordCount(), lines);
        EXPECT_EQ(w.slot(1).bbbProdAbaixoCol()->isVisible(), lines > 7);
        EXPECT_FALSE(w.slot(1).bbbProdAcimaCol()->isVisible());
    }
}

TEST(SlotPresentation, MemoHoldsTheHeaderAndTheListIsEmptied)
{
    BoardFixture f;
    BoardFixture::TabLine line = tabLine(QStringLiteral("X-SALADA"));
    line.ticket = QStringLiteral("77");
    f.addTabLine(line);
    f.addTabLine(tabLine(QStringLiteral("SUCO"), QStringLiteral("2")));
    f.start();
    auto &w = f.window();

    // The header lines are gathered in one list that the slots share. It has to be emptied after
    // each slot, or the header of slot 2 would begin with the lines of slot 1.
    EXPECT_TRUE(w.headerLines().isEmpty());
    EXPECT_EQ(f.slotHeader(1).mid(0, 3), QStringList({"Nr.Pedido: " + f.slotOrder(1), "Mesa: 12", "Senha: 77"}));
    EXPECT_EQ(f.slotHeader(2).value(0), "Nr.Pedido: " + f.slotOrder(2));
}

// --- drawing a line ------------------------------------------------------------------------------

/// The colours of the pixels a cell drawing left on a white image.
QSet<QRgb> drawnColours(Cli_Ovt05200::TfrmContrPed &w, int slot, int row, const QColor &gridPen)
{
    auto *grid = w.slot(slot).dbgPedido();
    auto *model = qobject_cast<Platform::DataSetModel *>(grid->model());
    // The column is looked up by field name, so the helper keeps working if the grid's columns
    // change places.
    const QModelIndex index = model->index(row, model->columnOf("DADOS"));
    QImage image(240, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Smoothing is switched off for the painter and the font. Blended edges would otherwise
        // add dozens of shades between text and background, and the set could not be compared with
        // one exact colour.
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QFont font = grid->font();
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        // The pen the grid would pass in. If this colour turns up in the result, the delegate left
        // the pen alone; if another does, it chose its own.
        painter.setPen(gridPen);
        painter.setBrush(Qt::white);
        w.slot(slot).delegate()->dbgPedidoNDrawColumnCell(&painter, QRect(0, 0, 240, 40), index, QStyle::State_Enabled);
    }
    QSet<QRgb> colours;
    // The mask drops the alpha byte so that the colours compare with plain RGB numbers, and white
    // is taken out afterwards as the background. What remains is the colour of the text.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    colours.remove(0xFFFFFF);
    return colours;
}

TEST(LineDrawing, CancelledGreyNormalBlackOtherInTheGridsColour)
{
    BoardFixture f;
    f.addTabLine(tabLine(QStringLiteral("X-SALADA")));
    f.addTabLine(tabLine(QStringLiteral("SUCO")));
    f.addTabLine(tabLine(QStringLiteral("CAFE")));
    f.start();
    const QString nr = f.orderNumbers().value(0);
    f.cancelStagedLine(nr, "0000000001", f.minutesAgo(1));
    // Leaves three different states: the first line cancelled, the second "N" and the third still
    // empty, as it was staged.
    f.exec("UPDATE ITPEDIDOKIV SET IDSITITPEDKIV = 'N' WHERE NRITPEDIDOKIV = '0000000002'");
    f.refresh();
    auto &w = f.window();
    // the cancelled line and its time's row after the live lines
    ASSERT_EQ(f.slotStates(1), QStringList({"N", "", "C", "C"}));

    // Red is neither the black of a normal line nor the grey of a cancelled one, so it can appear
    // only where the delegate keeps the pen it was given, which is the line with the empty state.
    const QColor red(Qt::red);
    EXPECT_EQ(drawnColours(w, 1, 0, red), QSet<QRgb>({0x000000}));
    EXPECT_EQ(drawnColours(w, 1, 1, red), QSet<QRgb>({red.rgb() & 0xFFFFFF}));
    EXPECT_EQ(drawnColours(w, 1, 2, red), QSet<QRgb>({0x969696}));
    // The row with the cancellation time carries the "C" of its line, so it has to come out in the
    // same grey.
    EXPECT_EQ(drawnColours(w, 1, 3, red), QSet<QRgb>({0x969696}));
}

} // namespace
