/*
 * Drives the order board by key presses and clicks, then checks what finishing, holding or
 * resuming an order stores in PEDIDOKIV, which dialogs appear and what the slots show afterwards.
 * A test adds orders, calls start() so that the board reads them, selects a slot and sends the
 * command; answers are set beforehand because the question is answered while the command is still
 * running. The stored status is 1 in progress, 2 on hold, 3 late and 4 finished. Several tests add
 * a second order after start(): it takes a slot only once the board refreshes, so the slot count
 * reveals whether a refresh ran. The parameterised tests run once per database kind, the two
 * failure tests on the default one.
 */
#include "CommandsTest.h"

#include "common/db/TestDatabase.h"
#include "data_service/ServiceFunctions.h"
#include "support/TBlendedButton.h"

using namespace KivTest;

namespace {

/// The status change writes through the data service: on SQLite and on PostgreSQL.
class StatusChange : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    // The default maximum of 300 minutes keeps orders of 10 or 75 minutes far from being late;
    // tests about lateness pass 30 instead.
    BoardFixture::Options options(int qtMax = 300)
    {
        BoardFixture::Options o;
        o.kind = GetParam();
        o.qtMaxPedKiv = qtMax;
        return o;
    }
};

enum class Via { Enter, Botao };

TEST_P(StatusChange, FinishConfirmedStoresFourWithTheLabelTime)
{
    // Each way of finishing gets its own CommandsTest, so the second pass starts from a fresh
    // board and an empty dialog list.
    for (Via via : {Via::Enter, Via::Botao}) {
        SCOPED_TRACE(via == Via::Enter ? "Enter" : "blbFinaliza");
        CommandsTest t(options());
        t.addOrder(QStringLiteral("RES 1"), 75);
        t.start();
        TfrmContrPed &w = t.w();
        // Number and label are read before the command, because the slot is empty once the order
        // is finished.
        const QString nr = t.orderIn(1);
        ASSERT_FALSE(nr.isEmpty());
        const QString label = w.lblTimerCol[1]->caption();
        ASSERT_EQ(label, QStringLiteral("01h:15min"));
        t.dialogs().answers = {true};

        t.press(Tecla::Kp6);
        if (via == Via::Enter) {
            t.press(Tecla::Enter);
        } else {
            // Keypad 5 opens the options of the selected order, which brings up the button clicked
            // next.
            t.press(Tecla::Kp5);
            t.click(w.blbFinaliza);
        }

        // A fatal assertion, since the lines below index both entries: the question first, then
        // the success notice.
        ASSERT_EQ(t.dialogs().shown.size(), 2);
        const Support::DialogRequest &q = t.dialogs().shown[0];
        EXPECT_EQ(q.text, QStringLiteral("Confirma finalização do pedido %1 ?").arg(nr));
        EXPECT_EQ(q.questionFlag, QStringLiteral("S"));
        EXPECT_EQ(q.messageType, 1);
        EXPECT_EQ(q.schemeId, QStringLiteral("1"));
        EXPECT_EQ(t.dialogs().shown[1].text, QStringLiteral("Pedido finalizado com sucesso."));
        EXPECT_EQ(t.dialogs().shown[1].questionFlag, QStringLiteral("N"));

        const QVariantMap row = t.board->pedido(nr);
        EXPECT_EQ(row.value(QStringLiteral("IDSTATUSPEDKIV")).toString(), QStringLiteral("4"));
        // The stored time is cut from the label the cook saw: from "01h:15min", positions 0-1 give
        // "01" and 4-5 give "15", and "00" seconds complete "011500".
        EXPECT_EQ(row.value(QStringLiteral("QTTEMPOPEDKIV")).toString(), label.mid(0, 2) + label.mid(4, 2) + "00");
        EXPECT_EQ(row.value(QStringLiteral("QTTEMPOPEDKIV")).toString(), QStringLiteral("011500"));
        // The only order is gone, so no slot, no selection and no border may remain, while the
        // refresh timer has to be running again.
        EXPECT_EQ(t.slotsShown(), 0);
        EXPECT_TRUE(w.stBordaVisivel.isEmpty());
        EXPECT_TRUE(t.borders().isEmpty());
        EXPECT_TRUE(w.tmrPedidos->isActive());
    }
}

TEST_P(StatusChange, ALateOrderOfOverAHundredHoursIsFinishedWithItsWholeHours)
{
    // With a maximum of 30 minutes the aged order also becomes late, so this covers finishing from
    // status 3 as well as the three-digit hours.
    CommandsTest t(options(30));
    t.addOrder(QStringLiteral("RES 1"), 10);
    t.start();
    const QString nr = t.orderIn(1);
    // left unfinished for days: it stays on the board however old it is
    t.board->exec(QStringLiteral("UPDATE PEDIDOKIV SET DTPEDIDOKIV = :D WHERE NRPEDIDOKIV = :N"),
                  {{"D", t.board->minutesAgo(101 * 60 + 7)}, {"N", nr}});
    // The order was aged directly in the database, so the board needs a refresh before its label
    // and status follow: 101 * 60 + 7 minutes read as "101h:07min".
    t.board->refresh();
    ASSERT_EQ(t.w().lblTimerCol[1]->caption(), QStringLiteral("101h:07min"));
    ASSERT_EQ(t.statusOf(nr), QStringLiteral("3"));
    t.dialogs().answers = {true};
    // what the finish itself wrote, before the refresh stores the board's label times again
    QVariantMap written;
    // The success notice appears after the write and before the refresh, so the row copied here
    // holds the finish's own values. The question carries flag "S" and is skipped.
    t.dialogs().onShow = [&](const Support::DialogRequest &r) {
        if (r.questionFlag == QLatin1String("N"))
            written = t.board->pedido(nr);
    };

    t.press(Tecla::Kp6);
    t.press(Tecla::Enter);

    ASSERT_EQ(t.dialogs().shown.size(), 2) << t.board->dialogTexts().join(" | ").toStdString();
    EXPECT_EQ(t.dialogs().shown[0].text, QStringLiteral("Confirma finalização do pedido %1 ?").arg(nr));
    EXPECT_EQ(t.dialogs().shown[1].text, QStringLiteral("Pedido finalizado com sucesso."));
    EXPECT_EQ(written.value(QStringLiteral("IDSTATUSPEDKIV")).toString(), QStringLiteral("4"));
    // Hours are not cut to two digits: 101, 07 and 00 give seven characters. A fixed cut at
    // positions 0-1 and 4-5 of the label would go wrong here.
    EXPECT_EQ(written.value(QStringLiteral("QTTEMPOPEDKIV")).toString(), QStringLiteral("1010700"));
    EXPECT_EQ(t.statusOf(nr), QStringLiteral("4"));
}

TEST_P(StatusChange, FinishDeclinedWritesNothingAndRefreshes)
{
    CommandsTest t(options());
    t.addOrder(QStringLiteral("RES 1"), 10);
    t.start();
    const QString nr = t.orderIn(1);
    t.addOrder(QStringLiteral("RES 2"), 1); // staged only by a refresh
    t.dialogs().answers = {false};

    t.press(Tecla::Kp6);
    t.press(Tecla::Enter);

    ASSERT_EQ(t.dialogs().shown.size(), 1);
    EXPECT_EQ(t.statusOf(nr), QStringLiteral("1"));
    // Two slots prove the refresh ran after the refusal, since RES 2 was added after the board's
    // first read.
    EXPECT_EQ(t.slotsShown(), 2);
    EXPECT_EQ(t.orderIn(1), nr);
    EXPECT_EQ(t.w().stBordaVisivel, QStringLiteral("1")) << "the selection stays with its order";
    EXPECT_TRUE(t.w().tmrPedidos->isActive());
}

TEST_P(StatusChange, RefreshDuringTheQuestionFinishesTheNamedOrderOnly)
{
    CommandsTest t(options());
    t.addOrders(3, 10);
    t.start();
    // The numbers are taken before the command because the slots shift while the question is open;
    // later checks go by number, not by slot.
    const QString a = t.orderIn(1), b = t.orderIn(2), c = t.orderIn(3);
    const QString labelB = t.w().lblTimerCol[2]->caption();
    t.click(t.w().imgCol[2]);

    // while the question is open another board finishes the first order and ours refreshes:
    // the named order moves to slot 1 and another order takes slot 2
    t.dialogs().onShow = [&](const Support::DialogRequest &r) {
        // Act on the question alone; a later notice would otherwise run the update and the refresh
        // a second time.
        if (r.questionFlag != QLatin1String("S"))
            return;
        // With the first order finished, b moves from slot 2 to slot 1 and c from 3 to 2. A finish
        // that looked up slot 2 again after the answer would hit c.
        t.setStatus(a, QStringLiteral("4"));
        t.board->refresh();
    };
    t.dialogs().answers = {true};
    t.press(Tecla::Enter);

    ASSERT_GE(t.dialogs().shown.size(), 1);
    EXPECT_EQ(t.dialogs().shown[0].text, QStringLiteral("Confirma finalização do pedido %1 ?").arg(b));
    EXPECT_EQ(t.statusOf(b), QStringLiteral("4"));
    // The time has to be b's own, from the label read in slot 2 before the orders moved.
    EXPECT_EQ(t.board->pedido(b).value(QStringLiteral("QTTEMPOPEDKIV")).toString(),
              labelB.mid(0, 2) + labelB.mid(4, 2) + "00");
    EXPECT_EQ(t.statusOf(c), QStringLiteral("1"));
    EXPECT_EQ(t.orderIn(1), c);
    // a and b are both finished, so c alone remains and takes slot 1.
    EXPECT_EQ(t.slotsShown(), 1);
}

TEST_P(StatusChange, Keypad0HoldsAndResumesWithoutMessages)
{
    for (Via via : {Via::Enter, Via::Botao}) {
        SCOPED_TRACE(via == Via::Enter ? "keypad 0" : "blbEspera");
        CommandsTest t(options());
        t.addOrder(QStringLiteral("RES 1"), 10);
        t.start();
        TfrmContrPed &w = t.w();
        const QString nr = t.orderIn(1);
        // Runs twice per pass, to hold and then to resume. Selection and options can survive the
        // first run, so each is opened only when it is missing; pressing the keys again could move
        // or close them.
        auto change = [&] {
            if (w.stBordaVisivel.isEmpty())
                t.press(Tecla::Kp6);
            if (via == Via::Enter) {
                t.press(Tecla::Kp0);
            } else {
                if (w.blbEspera->isHidden())
                    t.press(Tecla::Kp5);
                t.click(w.blbEspera);
            }
        };

        change();
        EXPECT_EQ(t.statusOf(nr), QStringLiteral("2"));
        EXPECT_EQ(w.stBordaVisivel, QStringLiteral("1")) << "the selection stays with its order";
        // options open before the refresh stay open on the order that kept its slot
        EXPECT_EQ(w.blbEspera->isHidden(), via == Via::Enter);
        if (via == Via::Botao) {
            EXPECT_EQ(w.blbEspera->caption(), QStringLiteral("Andamento"));
        }
        EXPECT_EQ(w.lblCol[1]->caption(), QStringLiteral("Em Espera"));
        // An order on hold stops its slot clock.
        EXPECT_FALSE(w.timCol[1]->isActive());

        change();
        EXPECT_EQ(t.statusOf(nr), QStringLiteral("1"));
        EXPECT_EQ(w.lblCol[1]->caption(), QStringLiteral("Em Andamento"));
        EXPECT_TRUE(t.dialogs().shown.isEmpty());
    }
}

// Another board of the sector stages a new line of the order after this board's read: the cook's
// finish or hold concerns what the board showed, so the order stays in progress, the notice says
// why, and the refresh brings it back with the new line; the cook's next finish goes through.
TEST_P(StatusChange, ALineStagedAfterTheBoardsReadKeepsTheOrderInProgress)
{
    // Both commands must refuse in the same situation; they differ in the notice text and in
    // whether a question comes first.
    for (const bool finaliza : {true, false}) {
        SCOPED_TRACE(finaliza ? "Enter" : "keypad 0");
        CommandsTest t(options());
        t.addOrder(QStringLiteral("RES 1"), 10);
        t.start();
        const QString nr = t.orderIn(1);
        BoardFixture::TabLine outra;
        outra.dsComanda = QStringLiteral("RES 1");
        outra.product = QStringLiteral("SUCO");
        t.board->addTabLine(outra);
        QString setor;
        // Calling the service directly plays the other board: it stages the new line in the
        // database while this board's window still shows its earlier read, which the next
        // assertion confirms.
        ASSERT_TRUE(Srv_Ovt05200::getPedido(setor, BoardFixture::Filial, BoardFixture::Caixa, t.board->now().date())
                        .isPacket());
        ASSERT_EQ(t.board->slotRows(1), QStringList{QStringLiteral("1  X-SALADA")});
        t.dialogs().answers = {true};

        t.press(Tecla::Kp6);
        t.press(finaliza ? Tecla::Enter : Tecla::Kp0);

        const QString aviso = finaliza
            ? QStringLiteral("Pedido %1 recebeu novos itens e continua em andamento. Confira os itens e finalize novamente.")
            : QStringLiteral("Pedido %1 recebeu novos itens e não foi colocado em espera. Confira os itens.");
        ASSERT_FALSE(t.dialogs().shown.isEmpty());
        EXPECT_EQ(t.dialogs().shown.last().text, aviso.arg(nr));
        EXPECT_EQ(t.dialogs().shown.last().questionFlag, QStringLiteral("N"));
        // A finish shows its question and then the notice; a hold asks nothing, so the notice
        // stands alone.
        EXPECT_EQ(t.dialogs().shown.size(), finaliza ? 2 : 1);
        EXPECT_EQ(t.statusOf(nr), QStringLiteral("1"));
        EXPECT_EQ(t.board->slotRows(1), QStringList({QStringLiteral("1  X-SALADA"), QStringLiteral("1  SUCO")}));
        EXPECT_TRUE(t.w().tmrPedidos->isActive());

        // both lines seen now
        t.dialogs().shown.clear();
        t.dialogs().answers = {true};
        t.press(Tecla::Kp6);
        t.press(Tecla::Enter);
        ASSERT_EQ(t.dialogs().shown.size(), 2);
        EXPECT_EQ(t.dialogs().shown[1].text, QStringLiteral("Pedido finalizado com sucesso."));
        EXPECT_EQ(t.statusOf(nr), QStringLiteral("4"));
        EXPECT_EQ(t.slotsShown(), 0);
    }
}

TEST_P(StatusChange, Keypad0OnALateOrderWritesNothingAndRefreshes)
{
    CommandsTest t(options(30));
    // 40 minutes against a maximum of 30 makes the order late at the first read, before any key is
    // pressed.
    t.addOrder(QStringLiteral("RES 1"), 40);
    t.start();
    const QString nr = t.orderIn(1);
    ASSERT_EQ(t.statusOf(nr), QStringLiteral("3"));
    t.addOrder(QStringLiteral("RES 2"), 1);

    t.press(Tecla::Kp6);
    t.press(Tecla::Kp0);

    EXPECT_EQ(t.statusOf(nr), QStringLiteral("3"));
    // The refused hold still refreshes, which brings RES 2 into the second slot.
    EXPECT_EQ(t.slotsShown(), 2);
    EXPECT_EQ(t.w().stBordaVisivel, QStringLiteral("1"));
    // the refusal is told, by a notice that closes by itself
    ASSERT_EQ(t.dialogs().shown.size(), 1) << t.board->dialogTexts().join(" | ").toStdString();
    // The list of flashed dialogs tells a notice that closes by itself from one that waits for the
    // cook.
    EXPECT_EQ(t.dialogs().flashed.size(), 1);
    EXPECT_EQ(t.dialogs().shown[0].text, QStringLiteral("Pedido atrasado não pode ficar em espera."));
}

TEST_P(StatusChange, EnterAndKeypad0WithNothingSelectedDoNothingAtAll)
{
    CommandsTest t(options());
    t.addOrder(QStringLiteral("RES 1"), 10);
    t.start();
    const QString nr = t.orderIn(1);
    // The whole row is kept, so a change to any column shows up, not just one to the status.
    const QVariantMap before = t.board->pedido(nr);
    t.addOrder(QStringLiteral("RES 2"), 1); // a refresh would stage it

    for (int key : {Tecla::Enter, Tecla::Kp0}) {
        t.press(key);
        EXPECT_TRUE(t.dialogs().shown.isEmpty());
        EXPECT_EQ(t.board->pedido(nr), before);
        // RES 2 is still not staged, so neither key caused a refresh.
        EXPECT_EQ(t.board->orderNumbers(), QStringList{nr});
        EXPECT_EQ(t.slotsShown(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, StatusChange, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) {
                             // The database name becomes the test's suffix; GoogleTest accepts
                             // only letters, digits and underscores there.
                             return std::string(info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

TEST(StatusChangeFailure, AFailedFinishShowsTheNoticeRestartsTheTimerAndRefreshes)
{
    BoardFixture::Options o;
    o.qtMaxPedKiv = 300;
    CommandsTest t(o);
    t.addOrder(QStringLiteral("RES 1"), 10);
    t.start();
    const QString nr = t.orderIn(1);
    // The trigger rejects just the update that sets status 4, so other updates of the row still go
    // through. RAISE(ABORT) is SQLite syntax, hence a test outside the parameterised suite.
    t.board->exec(QStringLiteral("CREATE TRIGGER recusa_fim BEFORE UPDATE ON PEDIDOKIV "
                                 "WHEN NEW.IDSTATUSPEDKIV = '4' BEGIN SELECT RAISE(ABORT, 'fim recusado'); END"));
    t.dialogs().answers = {true};

    t.press(Tecla::Kp6);
    t.press(Tecla::Enter);

    EXPECT_EQ(t.statusOf(nr), QStringLiteral("1"));
    // one notice, which closes by itself and names the order; the database's text is not on it
    const QStringList texts = t.board->dialogTexts();
    // Comparing the full list also proves that no success notice followed and that the trigger's
    // own text was not shown.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Confirma finalização do pedido %1 ?").arg(nr),
                                  QStringLiteral("O banco de dados recusou a gravação: o pedido %1 não foi finalizado.")
                                      .arg(nr)}));
    ASSERT_EQ(t.dialogs().flashed.size(), 1);
    EXPECT_TRUE(t.w().tmrPedidos->isActive());
    EXPECT_EQ(t.slotsShown(), 1);
    EXPECT_EQ(t.w().stBordaVisivel, QStringLiteral("1"));
}

// Another session holds the write lock past the lock time-out: the notice says the database is
// busy, by the failure's kind, and nothing is written.
TEST(StatusChangeFailure, AFinishALockHoldsBackSaysTheDatabaseIsBusy)
{
    BoardFixture::Options o;
    o.qtMaxPedKiv = 300;
    CommandsTest t(o);
    t.addOrder(QStringLiteral("RES 1"), 10);
    t.start();
    const QString nr = t.orderIn(1);
    t.dialogs().answers = {true};
    auto other = t.board->db().newConnection();
    other->beginTransaction();
    // Assigning the column to itself changes no value but takes the write lock. SQLite locks the
    // whole database, so touching LOJA is enough to block the write to PEDIDOKIV.
    other->execute(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV"));

    t.press(Tecla::Kp6);
    t.press(Tecla::Enter);
    // The lock is released only after the command has returned, so the finish meets it for its
    // whole run.
    other->rollback();

    EXPECT_EQ(t.statusOf(nr), QStringLiteral("1"));
    const QStringList texts = t.board->dialogTexts();
    // Looks for the notice among all texts instead of comparing the list, so other dialogs raised
    // while the lock is held do not matter.
    EXPECT_TRUE(texts.contains(QStringLiteral("Banco ocupado: o pedido %1 não foi finalizado.").arg(nr)))
        << texts.join(QLatin1Char('\n')).toStdString();
}

} // namespace
