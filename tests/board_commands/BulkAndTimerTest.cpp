/*
 * Drives two board commands through the window's own controls: the bulk finish of a sector's
 * orders and the panel that sets the refresh interval. Each test builds a CommandsTest, stages
 * orders, starts the board, sets the answers the dialogs will give and then clicks. The answers
 * have to be set before the click, because the question comes up while the click is handled.
 * Results are read from the dialogs shown, from the slots and from the database itself, so a
 * screen that disagrees with the tables fails. The interval tests need no orders except where
 * Enter could reach one.
 */
#include "CommandsTest.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"

#include "common/db/TestDatabase.h"
#include "data_service/ServiceFunctions.h"
#include "support/TBlendedBitBtn.h"
#include "support/TNumberEdit.h"

#include <QFrame>
#include <QPushButton>

#include <tuple>

using namespace KivTest;

namespace {

// Runs each bulk finish test once per database kind. The board is created in the constructor but
// not started, so a test can still stage orders before start().
class BulkFinish : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    BulkFinish()
    {
        BoardFixture::Options o;
        o.kind = GetParam();
        t = std::make_unique<CommandsTest>(o);
    }
    // Counts the rows of the whole table, with no filter by branch or sector, so rows belonging to
    // other boards count too. The table name is put into the text because SQL cannot bind an
    // identifier as a parameter.
    int staged(const char *table)
    {
        return t->board->rows(QStringLiteral("SELECT 1 AS X FROM %1").arg(QLatin1String(table))).size();
    }
    std::unique_ptr<CommandsTest> t;
};

TEST_P(BulkFinish, DeclinedChangesNothing)
{
    t->addOrders(2);
    t->start();
    // The answer has to be in place before the click. With "no", one dialog is expected: the
    // question, and no notice after it.
    t->dialogs().answers = {false};

    t->click(sbtSuprimento(t->w()));

    ASSERT_EQ(t->dialogs().shown.size(), 1) << t->board->dialogTexts().join(" | ").toStdString();
    EXPECT_EQ(t->dialogs().shown[0].text,
              QStringLiteral("Finalizar os 2 pedidos deste setor? Eles saem do quadro e não podem ser recuperados."));
    EXPECT_EQ(t->dialogs().shown[0].questionFlag, QStringLiteral("S"));
    EXPECT_EQ(staged("PEDIDOKIV"), 2);
    EXPECT_EQ(t->slotsShown(), 2);
}

TEST_P(BulkFinish, ConfirmedRemovesEveryOrderAndTheBoardAtOnce)
{
    t->addOrders(2);
    t->start();
    TfrmContrPed &w = t->w();
    // Selects the second order first, so that the finish has a selection to clear and the Enter
    // pressed later would have had an order to act on.
    t->click(w.slot(2).imgCol());
    t->dialogs().answers = {true};

    t->click(sbtSuprimento(w));

    // Two dialogs for one answer: the question takes it, and the second is the notice, which
    // closes by itself.
    ASSERT_EQ(t->dialogs().shown.size(), 2);
    EXPECT_EQ(t->dialogs().shown[1].text, QStringLiteral("Pedidos finalizados com sucesso."));
    EXPECT_EQ(t->dialogs().flashed.size(), 1) << "the notice closes by itself";
    EXPECT_EQ(staged("PEDIDOKIV"), 0);
    EXPECT_EQ(staged("ITPEDIDOKIV"), 0);
    // the deleted orders leave the screen now, and their selection with them: no key acts on them
    EXPECT_EQ(t->slotsShown(), 0);
    EXPECT_TRUE(w.selectedSlot().isEmpty());
    EXPECT_TRUE(w.refreshTimer()->isActive());
    t->press(Tecla::Enter);
    EXPECT_EQ(t->dialogs().shown.size(), 2) << t->board->dialogTexts().join(" | ").toStdString();

    // The board must go on working after it was emptied: an order staged now takes the first slot
    // at the next refresh.
    t->addOrder(QStringLiteral("RES 50"), 1);
    t->board->refresh();
    EXPECT_EQ(t->slotsShown(), 1);
    EXPECT_EQ(t->board->orderNumbers(), QStringList{t->orderIn(1)});
}

TEST_P(BulkFinish, ConfirmedRemovesOnlyTheOrdersOfTheBoardsBranchAndSector)
{
    t->addOrders(2);
    // the bar's order of this branch and a kitchen order of another branch, staged elsewhere
    for (const auto &[filial, nr, setor] : {std::tuple{"0001", "0000000090", "02"}, std::tuple{"0002", "0000000001", "01"}}) {
        // Written straight into the tables before the board starts, since these orders belong to
        // another sector or branch. The number 0000000001 in branch 0002 can also exist in the
        // board's own branch, so the branch has to be part of what identifies an order.
        t->board->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, IDSTATUSPEDKIV, "
                                      "DSTIPOPEDKIV, CDSETOR) VALUES (:F, :N, :N, '1', 'MESA', :S)"),
                       {{"F", filial}, {"N", nr}, {"S", setor}});
        t->board->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV) "
                                      "VALUES (:F, :N, '0000000001', :P, 1)"),
                       {{"F", filial}, {"N", nr}, {"P", t->board->product(QStringLiteral("CHOPE"), QLatin1String(setor))}});
    }
    t->start();
    // The expectations below hold only for a board of sector 01: on sector 02 the bar's order
    // would be one of its own.
    ASSERT_EQ(t->w().sector(), QStringLiteral("01"));
    t->dialogs().answers = {true};

    t->click(sbtSuprimento(t->w()));

    QStringList ficam;
    // Lines are counted by branch and number together. Each surviving order must still have its
    // one line, which a removal of lines by number alone could have taken.
    for (const QVariantMap &row : t->board->rows(QStringLiteral(
             "SELECT P.CDFILIAL, P.NRPEDIDOKIV, P.CDSETOR, (SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE I.CDFILIAL = P.CDFILIAL "
             "AND I.NRPEDIDOKIV = P.NRPEDIDOKIV) AS LINHAS FROM PEDIDOKIV P ORDER BY P.CDFILIAL, P.NRPEDIDOKIV")))
        ficam << QStringLiteral("%1 %2 %3: %4").arg(row.value(QStringLiteral("CDFILIAL")).toString(),
                                                    row.value(QStringLiteral("NRPEDIDOKIV")).toString(),
                                                    row.value(QStringLiteral("CDSETOR")).toString(),
                                                    row.value(QStringLiteral("LINHAS")).toString());
    EXPECT_EQ(ficam, QStringList({"0001 0000000090 02: 1", "0002 0000000001 01: 1"}));
    EXPECT_EQ(staged("ITPEDIDOKIV"), 2);
}

// The board removes what it read: an order another board of the sector staged after this
// board's refresh stays, and so does an order that gained a line since (also one that its own
// refresh read while the question was up), shown again with the line; the others go.
TEST_P(BulkFinish, ConfirmedRemovesOnlyWhatTheBoardRead)
{
    // Plays the other board: it calls the service's import directly, so new sales are staged in
    // the database while this board's window still holds its earlier read. A failed ASSERT here
    // leaves only the lambda, not the test.
    const auto outroQuadroImporta = [this] {
        QString setor;
        ASSERT_TRUE(Srv_Ovt05200::getPedido(setor, BoardFixture::Filial, BoardFixture::Caixa, t->board->now().date())
                        .isPacket());
    };
    t->addOrders(2);
    t->start();
    TfrmContrPed &w = t->w();
    t->addOrder(QStringLiteral("RES 50"), 1);
    outroQuadroImporta();
    // Confirms that the import staged the third order. Without it the test would not show that an
    // unread order survives.
    ASSERT_EQ(t->board->orderNumbers().size(), 3);
    const QString novo = t->board->orderNumbers().last();
    t->dialogs().answers = {true};

    t->click(sbtSuprimento(w));

    ASSERT_EQ(t->dialogs().shown.size(), 2);
    // the question counts what the board read, not the order staged since, and stands on "Não"
    EXPECT_EQ(t->dialogs().shown[0].text,
              QStringLiteral("Finalizar os 2 pedidos deste setor? Eles saem do quadro e não podem ser recuperados."));
    EXPECT_TRUE(t->dialogs().shown[0].padraoNao);
    EXPECT_EQ(t->dialogs().shown[1].text, QStringLiteral("Pedidos finalizados com sucesso."));
    EXPECT_EQ(t->board->orderNumbers(), QStringList{novo});
    t->board->refresh();
    EXPECT_EQ(t->orderIn(1), novo);

    // Both passes start with RES 50's order left over from before, plus a fresh order without new
    // lines. The first pass stages the extra line before the click, the second while the question
    // is open.
    for (const bool durante : {false, true}) {
        SCOPED_TRACE(durante ? "line read by the board's refresh while the question is up" : "line staged elsewhere");
        // the board reads RES 50's order and another one; then a line of RES 50 is staged
        const QString outro = t->addOrder(QStringLiteral("RES %1").arg(durante ? 61 : 60), 1).dsComanda;
        t->board->refresh();
        const QStringList lidos = t->board->orderNumbers();
        ASSERT_EQ(lidos.size(), 2) << outro.toStdString();
        BoardFixture::TabLine outra;
        outra.dsComanda = QStringLiteral("RES 50");
        outra.product = durante ? QStringLiteral("PUDIM") : QStringLiteral("SUCO");
        t->dialogs().shown.clear();
        t->dialogs().answers = {true};
        if (durante) {
            // The hook acts on the dialog that stands on "Não", which is the question, and skips
            // the notice. Acting on both would stage the line twice and upset the final count of
            // lines.
            t->dialogs().onShow = [&](const Support::DialogRequest &r) {
                if (!r.padraoNao)
                    return;
                t->board->addTabLine(outra);
                // This refresh makes the board read the new line after the question was put. The
                // answer covers what was read before the question, so the order must still stay.
                t->board->refresh();
            };
        } else {
            t->board->addTabLine(outra);
            outroQuadroImporta();
        }

        t->click(sbtSuprimento(w));
        // The hook captures locals of this pass by reference, so it is removed before they go out
        // of scope.
        t->dialogs().onShow = nullptr;

        ASSERT_EQ(t->dialogs().shown.size(), 2);
        EXPECT_EQ(t->dialogs().shown[1].text,
                  QStringLiteral("Pedidos finalizados. Receberam novos itens e continuam no quadro: %1.").arg(novo));
        EXPECT_EQ(t->board->orderNumbers(), QStringList{novo}) << "the order without new lines stays";
        // the board shows it again at once, with the line nobody had seen
        EXPECT_EQ(t->orderIn(1), novo);
        EXPECT_EQ(t->orderIn(2), QString());
        // No refresh is asked for between the click and this check, so the finish itself must have
        // brought the new line to the slot.
        EXPECT_FALSE(t->board->slotRows(1).filter(outra.product).isEmpty()) << t->board->slotRows(1).join('|').toStdString();
    }
    // RES 50's order now holds its first line, the SUCO and the PUDIM: 1 + 1 + 1 = 3. The lines of
    // the finished orders are gone.
    EXPECT_EQ(staged("ITPEDIDOKIV"), 3);

    // Once a refresh has read the added lines before the question, nothing holds the order back
    // and the same command removes it.
    t->board->refresh();
    t->dialogs().shown.clear();
    t->dialogs().answers = {true};
    t->click(sbtSuprimento(w));
    EXPECT_EQ(t->dialogs().shown.value(1).text, QStringLiteral("Pedidos finalizados com sucesso."));
    EXPECT_TRUE(t->board->orderNumbers().isEmpty());
}

// What the bulk finish removes goes to the speed-of-service history, with when and by which
// board; a store without the history tables keeps its orders and the cook is told what to do.
TEST_P(BulkFinish, ConfirmedKeepsWhatItRemovesInTheHistory)
{
    t->addOrders(2);
    t->start();
    const QStringList read = t->board->orderNumbers();
    t->dialogs().answers = {true};

    t->click(sbtSuprimento(t->w()));

    EXPECT_EQ(t->dialogs().shown.value(1).text, QStringLiteral("Pedidos finalizados com sucesso."));
    QStringList kept;
    // The history must hold each order with at least one line, the register that finished it and
    // the time of the fixture's clock. Sorting by number lets the result be compared with the list
    // read before the finish.
    for (const QVariantMap &row : t->board->rows(QStringLiteral(
             "SELECT H.NRPEDIDOKIV, H.CDFILIAL, H.CDCAIXAFIN, H.DTFINPEDKIV, (SELECT COUNT(*) FROM ITPEDIDOKIVHIST I "
             "WHERE I.CDFILIAL = H.CDFILIAL AND I.NRPEDIDOKIV = H.NRPEDIDOKIV) AS LINHAS FROM PEDIDOKIVHIST H "
             "ORDER BY H.NRPEDIDOKIV"))) {
        kept << row.value(QStringLiteral("NRPEDIDOKIV")).toString();
        EXPECT_EQ(row.value(QStringLiteral("CDFILIAL")).toString(), QLatin1String(BoardFixture::Filial));
        EXPECT_EQ(row.value(QStringLiteral("CDCAIXAFIN")).toString(), QLatin1String(BoardFixture::Caixa));
        EXPECT_EQ(row.value(QStringLiteral("DTFINPEDKIV")).toDateTime(), t->board->now());
        EXPECT_GT(row.value(QStringLiteral("LINHAS")).toInt(), 0);
    }
    EXPECT_EQ(kept, read);

    t->addOrders(1);
    t->board->refresh();
    // The tables are dropped after the refresh, so the board has already read the order and the
    // finish fails at keeping the history, not for lack of orders.
    t->board->db().exec(QStringLiteral("DROP TABLE ITPEDIDOKIVHIST"));
    t->board->db().exec(QStringLiteral("DROP TABLE PEDIDOKIVHIST"));
    t->dialogs().shown.clear();
    t->dialogs().answers = {true};

    t->click(sbtSuprimento(t->w()));

    // The two earlier orders are gone, so the one row left is the order just added. It must stay
    // in the table and on the screen alike.
    EXPECT_EQ(staged("PEDIDOKIV"), 1);
    EXPECT_EQ(t->slotsShown(), 1);
    const QString texts = t->board->dialogTexts().join(QStringLiteral(" | "));
    EXPECT_TRUE(texts.contains(QStringLiteral("não tem as tabelas do histórico de pedidos"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Crie-as com kiv-admin schema"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Pedidos finalizados com sucesso."))) << texts.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, BulkFinish, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) {
                             return std::string(info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

TEST(BulkFinishDoubleClick, RunsTheSameFinish)
{
    CommandsTest t;
    t.addOrders(1);
    t.start();
    t.dialogs().answers = {true, true};

    t.doubleClick(sbtSuprimento(t.w()));

    // Looks for the texts among the dialogs instead of fixing how many were shown. What counts is
    // that a double click asks, finishes and reports like a single one.
    EXPECT_TRUE(t.board->dialogTexts().contains(
        QStringLiteral("Finalizar os 1 pedidos deste setor? Eles saem do quadro e não podem ser recuperados.")));
    EXPECT_TRUE(t.board->dialogTexts().contains(QStringLiteral("Pedidos finalizados com sucesso.")));
    EXPECT_TRUE(t.board->orderNumbers().isEmpty());
}

/// Types a number into the field with the keypad's digits.
void typeOnKeypad(QWidget *field, const QString &digits)
{
    // Keypad digit codes are consecutive, so '3' sends Numpad0 + 3. The text must hold digits
    // alone: digitValue() gives -1 for another character, which would send the code before
    // Numpad0.
    for (QChar c : digits)
        Platform::sendToolkitKey(field, Platform::ToolkitKey::Numpad0 + c.digitValue());
}

TEST(TimerPanel, IntervalAcceptedAboveTwoSecondsAndWithinTheTimersCount)
{
    struct Step
    {
        const char *typed;
        int shownBefore;  ///< seconds the panel shows when opened
        int intervalMs;   ///< the refresh interval afterwards
    };
    // The steps depend on their order, as each opens the panel on the interval the one before
    // left. A refused value changes nothing: "2" keeps 30 s, and the refusals after "3" keep 3 s.
    // 4294968 s is 4294968000 ms, which would wrap to 704 in 32 unsigned bits; 2147484 s passes
    // the signed limit of 2147483647 ms, while 2147483 s still fits.
    const Step steps[] = {
        {"30", 15, 30000},
        {"2", 30, 30000},
        {"3", 30, 3000},
        {"4294968", 3, 3000},          // past the unsigned 32-bit count of milliseconds
        {"999999999999999", 3, 3000},
        {"2147484", 3, 3000},          // past the timer's signed count
        {"0", 3, 3000},
        {"2147483", 3, 2147483000},
    };
    CommandsTest t;
    t.start();
    TfrmContrPed &w = t.w();
    ASSERT_EQ(w.refreshTimer()->interval(), 15000);

    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        t.doubleClick(Image1(w));
        ASSERT_FALSE(panTimer(w)->isHidden());
        EXPECT_EQ(panTimer(w)->pos(), QPoint(649, 1));
        EXPECT_EQ(edtTimer(w)->text(), QString::number(s.shownBefore));

        // The field opens with the current seconds in it, so it is emptied before typing. The
        // check after the typing shows that even the longest entry arrives with no digit dropped.
        edtTimer(w)->clear();
        typeOnKeypad(edtTimer(w), QString::fromLatin1(s.typed));
        EXPECT_EQ(edtTimer(w)->text(), QString::fromLatin1(s.typed));
        t.click(btnTimer(w));

        // Accepted or refused, the value closes the panel without a dialog and leaves the timer
        // running.
        EXPECT_TRUE(panTimer(w)->isHidden());
        EXPECT_EQ(w.refreshTimer()->interval(), s.intervalMs);
        EXPECT_TRUE(w.refreshTimer()->isActive());
    }
    EXPECT_TRUE(t.dialogs().shown.isEmpty());
}

TEST(TimerPanel, EnterInTheFieldAppliesTheIntervalAndDoesNotReachTheBoard)
{
    CommandsTest t;
    t.addOrders(1);
    t.start();
    TfrmContrPed &w = t.w();
    // Selects the order first: with a selection, an Enter that reached the board would bring up
    // the finish question.
    t.press(Tecla::Kp6);
    t.doubleClick(Image1(w));
    ASSERT_EQ(QApplication::focusWidget(), edtTimer(w));

    edtTimer(w)->clear();
    typeOnKeypad(edtTimer(w), QStringLiteral("20"));
    t.press(Tecla::Enter);

    EXPECT_TRUE(panTimer(w)->isHidden());
    EXPECT_EQ(w.refreshTimer()->interval(), 20000);
    EXPECT_TRUE(t.dialogs().shown.isEmpty()); // no finish question
    EXPECT_EQ(t.statusOf(t.orderIn(1)), QStringLiteral("1"));
}

TEST(TimerPanel, ANewWindowStartsAgainAtFifteenSeconds)
{
    {
        // The inner scope destroys this board before the next is built. Its interval is checked at
        // 30 s, since otherwise the 15 s found afterwards could simply mean that nothing had been
        // changed.
        CommandsTest t;
        t.start();
        t.doubleClick(Image1(t.w()));
        edtTimer(t.w())->clear();
        typeOnKeypad(edtTimer(t.w()), QStringLiteral("30"));
        t.click(btnTimer(t.w()));
        ASSERT_EQ(t.w().refreshTimer()->interval(), 30000);
    }
    CommandsTest again;
    again.start();
    EXPECT_EQ(again.w().refreshTimer()->interval(), 15000);
    again.doubleClick(Image1(again.w()));
    EXPECT_EQ(edtTimer(again.w())->text(), QStringLiteral("15"));
}

} // namespace
