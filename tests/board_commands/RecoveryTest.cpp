/*
 * Drives the panel that lists finished orders and brings one back to the board, by key presses and
 * button clicks, and checks the grid, the dialogs and the rows left in the database. A test puts
 * orders on the board, gives them status '4' and opens the panel, which loads them into
 * recoveryTable, one row per order line. Enter then asks for confirmation, and a yes sets the
 * order back to '1'. Answers to a dialog must be set before the key that raises it. The Recovery
 * tests run on both SQLite and PostgreSQL, the RecoveryPanel ones on a default CommandsTest.
 */
#include "CommandsTest.h"
#include "common/board/BoardParts.h"

#include "platform/dataset/DataSetModel.h"
#include "support/TBlendedBitBtn.h"

#include <QFrame>
#include <QTableView>

using namespace KivTest;

namespace {

// Each test gets its own CommandsTest on the database kind of its parameter. Tests that need a
// filled list call finishedOrders() first, as the three order numbers are empty until then.
class Recovery : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    Recovery()
    {
        t = std::make_unique<CommandsTest>(on(GetParam()));
    }

    /// Marks an order finished at a time of its own, so the list's order is known.
    void finish(const QString &nr, int minutesAgo)
    {
        // The match is by number alone, so call this before adding another branch's order of the
        // same number, or that one is finished too.
        t->board->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4', DTULTATU = :D WHERE NRPEDIDOKIV = :N"),
                       {{"D", t->board->minutesAgo(minutesAgo)}, {"N", nr}});
    }
    QStringList listed()
    {
        // Gives one entry per row, so an order with two lines appears twice. Rows are read by
        // index and the current record stays where it was, which the tests that go on to press
        // keys rely on.
        QStringList nrs;
        Platform::ClientDataSet &cds = *t->w().recoveryTable();
        for (int row = 0; row < cds.recordCount(); ++row)
            nrs << cds.textAt(row, cds.findField(QStringLiteral("NRPEDIDOKIV")));
        return nrs;
    }

    /// Three finished orders: the latest first, the third with two lines (rows 3 and 4).
    void finishedOrders()
    {
        t->addOrders(2, 20);
        // Both lines carry the same tab and time so that they end up in one order; were they
        // split, third would stay empty and the check below would stop the setup.
        BoardFixture::TabLine line;
        line.dsComanda = QStringLiteral("RES 9");
        line.time = t->board->minutesAgo(20);
        line.product = QStringLiteral("SUCO");
        t->board->addTabLine(line);
        line.product = QStringLiteral("TORTA");
        t->board->addTabLine(line);
        t->start();
        // the order with two lines is the one finished earliest
        for (int slot = 1; slot <= 3; ++slot) {
            const QString nr = t->orderIn(slot);
            // Which slot an order gets is not assumed: the line count tells them apart. If slot 1
            // holds the two-line order it becomes third, then slot 2 fills the empty first and
            // slot 3 goes to second.
            const auto lines = t->board->rows(QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = :N"),
                                              {{"N", nr}});
            (lines.size() == 2 ? third : first.isEmpty() ? first : second) = nr;
        }
        ASSERT_FALSE(third.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        // Finishing 1, 2 and 3 minutes ago fixes the list as first, second, third, third.
        finish(first, 1);
        finish(second, 2);
        finish(third, 3);
        t->board->refresh();
        // Finished orders leave the slots at the refresh, so whatever a test later finds on the
        // board was brought back by it.
        ASSERT_EQ(t->slotsShown(), 0);
    }

    std::unique_ptr<CommandsTest> t;
    QString first, second, third;
};

TEST_P(Recovery, Keypad9ThenKeypad2TwiceAndEnterRecoversTheThirdRowsWholeOrder)
{
    finishedOrders();
    TfrmContrPed &w = t->w();

    t->press(Tecla::Kp9);
    ASSERT_FALSE(panProd(w)->isHidden());
    EXPECT_EQ(panProd(w)->pos(), QPoint(4, 43));
    EXPECT_EQ(w.focusWidget(), dbgProd(w));
    EXPECT_EQ(w.recoveryTable()->recNo(), 1);
    ASSERT_EQ(listed(), (QStringList{first, second, third, third}));

    // One answer is enough for two dialogs: the first is the question, the second a plain notice
    // of success.
    t->dialogs().answers = {true};
    t->press(Tecla::Kp2);
    t->press(Tecla::Kp2);
    // recNo counts from 1 and grid rows from 0, so two steps down from record 1 give record 3 and
    // row 2, the first of the third order's two rows.
    EXPECT_EQ(w.recoveryTable()->recNo(), 3);
    EXPECT_EQ(dbgProd(w)->currentIndex().row(), 2);
    // Read before Enter, because the recovery reloads the list and row 2 is then gone.
    const QString chave = w.recoveryTable()->textAt(2, w.recoveryTable()->findField(QStringLiteral("CHAVE")));
    EXPECT_FALSE(chave.isEmpty());
    t->press(Tecla::Enter);

    ASSERT_EQ(t->dialogs().shown.size(), 2);
    // the question names the order and its tab
    EXPECT_EQ(t->dialogs().shown[0].text,
              QStringLiteral("Confirma recuperação de pedido?\nPedido %1 — %2").arg(third, chave));
    EXPECT_EQ(t->dialogs().shown[0].questionFlag, QStringLiteral("S"));
    EXPECT_EQ(t->dialogs().shown[0].messageType, 0);
    EXPECT_EQ(t->dialogs().shown[1].text, QStringLiteral("Pedido recuperado com sucesso."));
    EXPECT_EQ(t->statusOf(third), QStringLiteral("1"));
    EXPECT_EQ(t->statusOf(first), QStringLiteral("4"));
    // Both rows of the order leave the list although the cursor stood on just one of them.
    EXPECT_EQ(listed(), (QStringList{first, second}));
    EXPECT_FALSE(panProd(w)->isHidden());
    EXPECT_EQ(w.focusWidget(), dbgProd(w));

    // the board shows it again from its next refresh
    EXPECT_EQ(t->slotsShown(), 0);
    t->board->refresh();
    // The other two orders are still finished, so the recovered one takes the first slot.
    EXPECT_EQ(t->orderIn(1), third);
}

TEST_P(Recovery, TheListAndTheRecoveryAreOfTheBoardsBranchOnly)
{
    finishedOrders();
    // another branch numbers its orders alike and finished one of the same number since
    t->board->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSPEDIDOKIV, IDSTATUSPEDKIV, DSTIPOPEDKIV, "
                                  "CDSETOR, DTULTATU) VALUES ('0002', :N, 'OUTRA', '4', 'MESA', '01', :D)"),
                   {{"N", first}, {"D", t->board->now()}});
    // The other branch's order gets a line of its own so that it has something to list. Finished
    // now, it would come ahead of first if the branch were ignored.
    t->board->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV) "
                                  "VALUES ('0002', :N, '0000000001', :P, 1)"),
                   {{"N", first}, {"P", t->board->product(QStringLiteral("CHOPE"))}});
    // Looks up by branch and number together, since the number alone matches two orders here. A
    // missing row gives an empty text, which fails the comparison.
    auto status = [this](const char *filial) {
        return t->board->rows(QStringLiteral("SELECT IDSTATUSPEDKIV FROM PEDIDOKIV WHERE CDFILIAL = :F AND NRPEDIDOKIV = :N"),
                              {{"F", filial}, {"N", first}}).value(0).value(QStringLiteral("IDSTATUSPEDKIV")).toString();
    };

    t->press(Tecla::Kp9);
    ASSERT_EQ(listed(), (QStringList{first, second, third, third}));
    Platform::ClientDataSet &cds = *t->w().recoveryTable();
    // The number cannot tell the two branches apart, so the product shows whose order row 0 is.
    EXPECT_NE(cds.textAt(0, cds.findField(QStringLiteral("NMPRODUTO"))), QStringLiteral("CHOPE"));
    t->dialogs().answers = {true};
    t->press(Tecla::Enter);

    EXPECT_EQ(status("0001"), QStringLiteral("1"));
    EXPECT_EQ(status("0002"), QStringLiteral("4"));
}

TEST_P(Recovery, DeclinedRecoveryWritesNothing)
{
    finishedOrders();
    t->press(Tecla::Kp9);
    t->dialogs().answers = {false};
    t->press(Tecla::Enter);
    // Just the question was shown: after a no there is no success notice, and the order keeps its
    // status and its place in the list.
    ASSERT_EQ(t->dialogs().shown.size(), 1);
    EXPECT_EQ(t->statusOf(first), QStringLiteral("4"));
    EXPECT_EQ(listed().size(), 4);
}

TEST_P(Recovery, ButtonOpensThePanelAndReloadsTheListWhenOpen)
{
    finishedOrders();
    TfrmContrPed &w = t->w();
    t->click(BlendedBitBtn1(w));
    ASSERT_FALSE(panProd(w)->isHidden());
    EXPECT_EQ(panProd(w)->pos(), QPoint(4, 43));
    EXPECT_EQ(listed().size(), 4);

    // The status changes in the database while the panel is open. The second click must reload
    // rather than close, and the two rows of third drop out, from 4 rows to 2.
    t->setStatus(third, QStringLiteral("1"));
    t->click(BlendedBitBtn1(w));
    EXPECT_EQ(listed(), (QStringList{first, second}));
}

TEST_P(Recovery, EmptyListAsksNothing)
{
    t->addOrders(1);
    t->start();
    TfrmContrPed &w = t->w();
    t->press(Tecla::Kp9);
    ASSERT_FALSE(panProd(w)->isHidden());
    EXPECT_EQ(w.recoveryTable()->recordCount(), 0);

    // With no row to recover, neither Enter nor the button may raise the question, and Enter must
    // not fall through to the order still open in slot 1.
    t->press(Tecla::Enter);
    t->click(bldGravar(w));
    EXPECT_TRUE(t->dialogs().shown.isEmpty());
    EXPECT_EQ(t->statusOf(t->orderIn(1)), QStringLiteral("1"));
}

// The list holds the 20 latest finished orders with every line of each, so an order finished
// before twenty others of many lines is still there; every row shows its texts whole.
TEST_P(Recovery, TheListHoldsThe20LatestOrdersWithAllTheirLinesShownWhole)
{
    t->start();
    TfrmContrPed &w = t->w();
    const QString longa = QStringLiteral("002-00000000123 BALCÃO RETIRADA NO CAIXA");
    const QStringList produtos = {t->board->product(QStringLiteral("X-BURGUER DUPLO COM BACON E QUEIJO CHEDDAR")),
                                  t->board->product(QStringLiteral("SUCO")), t->board->product(QStringLiteral("TORTA"))};
    QStringList esperados;
    // Order i is finished 60 - i minutes ago: i = 0 is the oldest at 60 minutes, i = 21 the latest
    // at 39. The list keeps 20, so 0 and 1 fall out and i = 2, the one with the long description,
    // is the last kept.
    for (int i = 0; i < 22; ++i) {
        const QString nr = QStringLiteral("%1").arg(100 + i, 10, 10, QLatin1Char('0'));
        t->board->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSPEDIDOKIV, IDSTATUSPEDKIV, DSTIPOPEDKIV, "
                                      "CDSETOR, DTULTATU) VALUES ('0001', :N, :DS, '4', :T, '01', :D)"),
                       {{"N", nr}, {"DS", i == 2 ? longa : QStringLiteral("M%1").arg(i)},
                        {"T", i == 2 ? QStringLiteral("VENDA") : QStringLiteral("MESA")}, {"D", t->board->minutesAgo(60 - i)}});
        for (int l = 0; l < produtos.size(); ++l)
            t->board->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV) "
                                          "VALUES ('0001', :N, :I, :P, 1)"),
                           {{"N", nr}, {"I", QStringLiteral("%1").arg(l + 1, 10, 10, QLatin1Char('0'))}, {"P", produtos[l]}});
        // Prepending turns the oldest-first loop into the list's latest-first order, from
        // 0000000121 down to 0000000102.
        if (i >= 2)
            esperados.prepend(nr);
    }

    t->press(Tecla::Kp9);
    ASSERT_FALSE(panProd(w)->isHidden());
    QStringList pedidos = listed();
    // 20 orders of 3 lines each: the limit counts orders, not rows. A limit on rows would cut off
    // the oldest orders.
    ASSERT_EQ(pedidos.size(), 60);
    pedidos.removeDuplicates();
    EXPECT_EQ(pedidos, esperados) << "not the 20 latest orders, latest first";
    Platform::ClientDataSet &cds = *w.recoveryTable();
    const int chave = cds.findField(QStringLiteral("CHAVE"));
    // Row 59 is the last line of order i = 2. Its type is VENDA, and its text comes with a prefix
    // before the description.
    EXPECT_EQ(cds.textAt(59, chave), QStringLiteral("CAIXA-CF - ") + longa);

    // the last rows, the long description among them, shown whole within the panel
    QCoreApplication::processEvents();
    const int colunas = dbgProd(w)->model()->columnCount();
    // Left edge of the last column plus its width is the grid's right edge, which must not pass
    // the panel's.
    EXPECT_LE(dbgProd(w)->columnViewportPosition(colunas - 1) + dbgProd(w)->columnWidth(colunas - 1), Panel1(w)->width());
    dbgProd(w)->scrollToBottom();
    QCoreApplication::processEvents();
    const QFontMetrics fm(dbgProd(w)->font());
    for (int row = 57; row < 60; ++row)
        for (int c = 0; c < colunas; ++c) {
            const QString texto = dbgProd(w)->model()->index(row, c).data().toString();
            // Measures the text wrapped in a box 8 pixels narrower than the column and tall enough
            // not to limit it. The height tells whether the row has room for all wrapped lines;
            // the width exceeds the box when a single word is too long to wrap.
            const QRect precisa = fm.boundingRect(QRect(0, 0, dbgProd(w)->columnWidth(c) - 8, 10000),
                                                  Qt::TextWordWrap, texto);
            EXPECT_LE(precisa.height(), dbgProd(w)->rowHeight(row)) << row << ' ' << texto.toStdString();
            EXPECT_LE(precisa.width(), dbgProd(w)->columnWidth(c)) << row << ' ' << texto.toStdString();
        }
}

// The list's lines read as the slots read them: each line's quantity before its product.
TEST_P(Recovery, TheListShowsEachLinesQuantityAsTheSlots)
{
    // Halves read as ½, alone or after the whole number, other fractions with a decimal comma, and
    // two spaces part the quantity from the product.
    const QList<std::pair<double, const char *>> linhas = {{0.5, "½  SOPA"}, {2, "2  SUCO"}, {1.5, "1½  TORTA"},
                                                          {1.2, "1,2  CALDO"}};
    for (const auto &[quantidade, mostrada] : linhas) {
        BoardFixture::TabLine line;
        line.dsComanda = QStringLiteral("RES 7");
        // Takes what follows the two spaces, so "1½  TORTA" gives the product TORTA and the table
        // needs no separate product column.
        line.product = QString::fromUtf8(mostrada).section(QStringLiteral("  "), 1);
        line.quantity = quantidade;
        t->board->addTabLine(line);
    }
    t->start();
    const QString nr = t->orderIn(1);
    finish(nr, 1);
    t->press(Tecla::Kp9);
    TfrmContrPed &w = t->w();
    ASSERT_FALSE(panProd(w)->isHidden());
    QStringList mostradas;
    const int coluna = 4; // "Itens do Pedido"
    // Guards the fixed column number: if the columns are rearranged, the test stops here instead
    // of comparing the wrong texts.
    ASSERT_EQ(dbgProd(w)->model()->headerData(coluna, Qt::Horizontal).toString(), QStringLiteral("Itens do Pedido"));
    for (int row = 0; row < dbgProd(w)->model()->rowCount(); ++row)
        mostradas << dbgProd(w)->model()->index(row, coluna).data().toString();
    QStringList esperadas;
    for (const auto &l : linhas)
        esperadas << QString::fromUtf8(l.second);
    EXPECT_EQ(mostradas, esperadas);
}

INSTANTIATE_TEST_SUITE_P(Db, Recovery, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return std::string(info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

TEST(RecoveryPanel, GridShowsItsFiveColumnsWithTitles)
{
    CommandsTest t;
    t.addOrders(1);
    t.start();
    t.press(Tecla::Kp9);
    QAbstractItemModel *model = dbgProd(t.w())->model();
    ASSERT_NE(model, nullptr);
    const QStringList titles{QStringLiteral("Nº do Pedido"), QStringLiteral("Descrição"),
                             QStringLiteral("Data da abertura"), QStringLiteral("Finalizado em"),
                             QStringLiteral("Itens do Pedido")};
    QStringList shown;
    QList<int> shownWidths;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Hidden columns may exist in the model; the titles and widths are checked for the shown
        // ones alone.
        if (dbgProd(t.w())->isColumnHidden(c))
            continue;
        shown << model->headerData(c, Qt::Horizontal).toString();
        shownWidths << dbgProd(t.w())->columnWidth(c);
    }
    EXPECT_EQ(shown, titles);
    // all five within what the panel shows: none is cut off at its right edge
    int total = 0;
    for (int width : shownWidths) {
        // Five columns of more than 100 pixels need at least 505 together, so this and the total
        // below also bound how narrow the panel can get.
        EXPECT_GT(width, 100);
        total += width;
    }
    EXPECT_LE(total, Panel1(t.w())->width());
}

TEST(RecoveryPanel, Keypad0ClosesAndTheBoardKeysActAgain)
{
    CommandsTest t;
    t.addOrders(1);
    t.start();
    TfrmContrPed &w = t.w();
    const QString nr = t.orderIn(1);
    t.press(Tecla::Kp9);
    ASSERT_FALSE(panProd(w)->isHidden());

    // while the grid has the focus the board's keys do not act
    t.press(Tecla::Kp6);
    t.press(Tecla::Kp1);
    EXPECT_TRUE(w.selectedSlot().isEmpty());
    EXPECT_TRUE(t.dialogs().shown.isEmpty());

    // Keypad 0 has two meanings: with the panel open it closes it and leaves the order at '1';
    // once closed, it puts the selected order on hold, status '2'.
    t.press(Tecla::Kp0);
    EXPECT_TRUE(panProd(w)->isHidden());
    EXPECT_EQ(t.statusOf(nr), QStringLiteral("1"));

    t.press(Tecla::Kp6);
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("1"));
    t.press(Tecla::Kp0);
    EXPECT_EQ(t.statusOf(nr), QStringLiteral("2"));
}

TEST(RecoveryPanel, KeypadMovesRowsAndColumnsAndButtonsScroll)
{
    CommandsTest t;
    t.addOrders(3);
    t.start();
    TfrmContrPed &w = t.w();
    // The slots keep their orders until the next refresh, so finishing slot 1 does not shift the
    // orders of slots 2 and 3.
    for (int slot = 1; slot <= 3; ++slot)
        t.setStatus(t.orderIn(slot), QStringLiteral("4"));
    t.press(Tecla::Kp9);
    Platform::ClientDataSet &cds = *w.recoveryTable();
    ASSERT_EQ(cds.recordCount(), 3);
    // the position of the current column among the shown ones
    auto shownColumn = [&] {
        int shown = 0;
        for (int c = 0; c < dbgProd(w)->currentIndex().column(); ++c)
            shown += dbgProd(w)->isColumnHidden(c) ? 0 : 1;
        return shown;
    };
    const int firstColumn = shownColumn();

    // The record expected after the key is absolute, counted from 1; the column is a shift from
    // where the cursor stood when the panel opened.
    struct Step { int key; int recNo; int columnShift; };
    // The repeated Kp2 at record 3 and Kp8 at record 1 check that the cursor stops at either end
    // without wrapping. Moving between rows keeps the column, and moving between columns keeps the
    // row.
    const Step steps[] = {
        {Tecla::Kp2, 2, 0}, {Tecla::Kp2, 3, 0}, {Tecla::Kp2, 3, 0}, {Tecla::Kp8, 2, 0},
        {Tecla::Kp6, 2, 1}, {Tecla::Kp6, 2, 2}, {Tecla::Kp4, 2, 1}, {Tecla::Kp8, 1, 1}, {Tecla::Kp8, 1, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key);
        t.press(s.key);
        EXPECT_EQ(cds.recNo(), s.recNo);
        EXPECT_EQ(dbgProd(w)->currentIndex().row(), s.recNo - 1);
        EXPECT_EQ(shownColumn() - firstColumn, s.columnShift);
        EXPECT_FALSE(panProd(w)->isHidden());
    }

    // Goes on from record 1, where the keys left the cursor; the third click finds no further row
    // and stays at 3.
    for (int expected : {2, 3, 3}) {
        t.click(bldRolarBaixo(w));
        EXPECT_EQ(cds.recNo(), expected);
    }
    for (int expected : {2, 1, 1}) {
        t.click(bldRolarCima(w));
        EXPECT_EQ(cds.recNo(), expected);
    }
    EXPECT_TRUE(t.dialogs().shown.isEmpty());
}

} // namespace
