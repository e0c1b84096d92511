// A cook in a rush: the selection follows its order across refreshes, keys during a refresh,
// commands on orders another board changed meanwhile, the keypad's paging.

#include "CommandsTest.h"

#include "board/BoardKeys.h"
#include "board/ConnectionBar.h"
#include "common/db/TestDatabase.h"
#include "support/TBlendedButton.h"

#include <QLoggingCategory>
#include <QTimer>

using namespace KivTest;

namespace {

// The result is the first half of each parameterized test's name. GoogleTest accepts only letters,
// digits and underscores there, so a new kind needs a name without spaces or hyphens.
std::string dbName(Platform::DbKind kind)
{
    return kind == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL";
}

// --- the selection belongs to its order

struct FollowCase
{
    // Also the tail of the test's name, so it must be unique in its list and hold only letters and
    // digits.
    const char *name;
    int selected;        ///< the slot selected before the refresh
    bool optionsOpen;    ///< with its options open
    int finishedElsewhere; ///< the slot whose order another board finishes before it (0: none)
    int selectedAfter;   ///< the slot selected after it (0: none)
    bool optionsAfter;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const FollowCase &c, std::ostream *os) { *os << c.name; }

class SelectionAcrossARefresh : public ::testing::TestWithParam<std::tuple<Platform::DbKind, FollowCase>>
{
};

TEST_P(SelectionAcrossARefresh, FollowsItsOrderAndKeepsItsOptionsOnlyInItsSlot)
{
    const auto &[kind, c] = GetParam();
    CommandsTest t(on(kind));
    t.addOrders(4);
    t.start();
    TfrmContrPed &w = t.w();
    const QString selected = t.orderIn(c.selected);
    for (int i = 0; i < c.selected; ++i)
        t.press(Tecla::Kp6);
    if (c.optionsOpen)
        t.press(Tecla::Kp5);
    ASSERT_EQ(t.borders(), QList<int>{c.selected});
    if (c.finishedElsewhere)
        t.setStatus(t.orderIn(c.finishedElsewhere), QStringLiteral("4"));

    t.board->refresh();

    EXPECT_EQ(t.borders(), c.selectedAfter ? QList<int>{c.selectedAfter} : QList<int>{});
    EXPECT_EQ(w.stBordaVisivel, c.selectedAfter ? QString::number(c.selectedAfter) : QString());
    if (c.selectedAfter) {
        EXPECT_EQ(t.orderIn(c.selectedAfter), selected) << "the border is on another order";
    }
    EXPECT_EQ(!w.blbFinaliza->isHidden(), c.optionsAfter);
    EXPECT_EQ(!w.blbEspera->isHidden(), c.optionsAfter);
    if (c.selectedAfter) {
        EXPECT_EQ(w.lblCol[c.selectedAfter]->isHidden(), c.optionsAfter) << "caption and options together";
    }
    // keypad 0 acts on the order the border shows
    if (c.selectedAfter) {
        t.press(Tecla::Kp0);
        EXPECT_EQ(t.statusOf(selected), QStringLiteral("2"));
    }
}

// Two databases by six cases make twelve tests. With four orders and slot 3 selected, finishing
// slot 1's order moves the selected one to slot 2 and closes its options, while finishing slot 4's
// leaves it in place with its options open.
INSTANTIATE_TEST_SUITE_P(
    Db, SelectionAcrossARefresh,
    ::testing::Combine(::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                       ::testing::Values(FollowCase{"StaysInItsSlot", 3, false, 0, 3, false},
                                         FollowCase{"MovesWithItsOrder", 3, false, 1, 2, false},
                                         FollowCase{"GoesWithItsOrder", 2, false, 2, 0, false},
                                         FollowCase{"OptionsStayInTheSameSlot", 3, true, 4, 3, true},
                                         FollowCase{"OptionsCloseWhenTheOrderMoves", 3, true, 1, 2, false},
                                         FollowCase{"OptionsGoWithTheirOrder", 3, true, 3, 0, false})),
    [](const auto &info) { return dbName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

// --- keys while the refresh waits on the database

// Another connection holds SQLite's write lock, so the refresh's worker waits; the keys pressed
// meanwhile reach the window from the worker's wait, as the window system delivers them.
TEST(KeysDuringARefresh, MovesActAtOnceAndCommandsAfterTheRefreshOnTheOrderSelectedWhenPressed)
{
    CommandsTest t(on(Platform::DbKind::SQLite));
    t.addOrders(3);
    t.start();
    TfrmContrPed &w = t.w();
    // Noted now, since both orders will have moved a slot back when the results are checked.
    const QString b = t.orderIn(2), c = t.orderIn(3);
    auto other = t.board->db().newConnection();
    other->beginTransaction();
    // Sets the column to its own value: the data stays the same, but the transaction becomes a
    // writer and keeps the lock until its commit.
    other->execute(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV"));

    bool refreshing = false;
    QString afterMoves, heldMeanwhile;
    // Starts at -1 so that the check for 0 fails if the timer's lambda never ran.
    int dialogsMeanwhile = -1;
    // Must be armed before refresh(), which doesn't return until the lock is released. The lambda
    // runs inside that call, and its findings go into locals that are checked once everything has
    // settled.
    QTimer::singleShot(200, [&] {
        refreshing = w.boAtualizando;
        // Two moves from no selection lead to slot 1 and then slot 2, which is why "2" is expected
        // while the refresh is still waiting.
        t.press(Tecla::Kp6);
        t.press(Tecla::Kp6);
        afterMoves = w.stBordaVisivel;
        t.press(Tecla::Kp0); // for slot 2's order
        t.press(Tecla::Kp6); // behind a waiting key: waits too
        t.press(Tecla::Kp0);
        // Taken before the commit: at this point neither keypad 0 may have shown a dialog or
        // changed the order.
        dialogsMeanwhile = int(t.dialogs().shown.size());
        heldMeanwhile = t.statusOf(b);
        // meanwhile the first order is finished elsewhere: every order moves a slot back
        other->execute(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = '%1'")
                           .arg(t.orderIn(1)));
        // Releases the lock, so the waiting refresh can go on and reads the first order as
        // finished.
        other->commit();
    });
    t.board->refresh();
    // Held keys may still be waiting when refresh() returns. The checks below need all of them
    // done, so the test stops here if they aren't within ten seconds.
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return !w.teclas->aguardando(); }, 10000));

    EXPECT_TRUE(refreshing) << "the keys came after the refresh";
    EXPECT_EQ(afterMoves, QStringLiteral("2")) << "the moves waited for the refresh";
    EXPECT_EQ(heldMeanwhile, QStringLiteral("1")) << "a command acted while the refresh waited";
    EXPECT_EQ(dialogsMeanwhile, 0);
    // keypad 0 held slot 2's order, now in slot 1; keypad 6 moved on to slot 2's, held too
    EXPECT_EQ(t.statusOf(b), QStringLiteral("2"));
    EXPECT_EQ(t.statusOf(c), QStringLiteral("2"));
    EXPECT_EQ(t.orderIn(1), b);
    // The last move was made after the refresh, from the second order in slot 1 to the third in
    // slot 2, and the selection stays there.
    EXPECT_EQ(t.borders(), QList<int>{2});
}

// --- commands on orders another board changed meanwhile

enum class Comando { Finaliza, Espera, FimEspera };

// The statement in elsewhere must name the order as :N, the only value the tests bind to it.
struct GoneCase
{
    const char *name;
    Comando comando;
    const char *elsewhere; ///< what another board did to the order after this board read it
};

void PrintTo(const GoneCase &c, std::ostream *os) { *os << c.name; }

class OrderChangedElsewhere : public ::testing::TestWithParam<std::tuple<Platform::DbKind, GoneCase>>
{
};

// Changes the order behind the board's back, gives the command from the stale slot, and expects
// three things: a notice naming the order, an untouched row, and a board that has been read again.
TEST_P(OrderChangedElsewhere, IsToldAndNothingIsReportedDoneOrWritten)
{
    const auto &[kind, c] = GetParam();
    CommandsTest t(on(kind));
    t.addOrders(2);
    t.start();
    const QString nr = t.orderIn(1);
    // To resume an order the board must have read it as held. Without this refresh it would still
    // take the order for one in progress, and keypad 0 would mean a hold.
    if (c.comando == Comando::FimEspera) {
        t.setStatus(nr, QStringLiteral("2"));
        t.board->refresh();
    }
    t.press(Tecla::Kp6);
    t.board->exec(QString::fromLatin1(c.elsewhere), {{"N", nr}});
    // Read after the other board's change, so any difference later is this board's own write. For
    // a deleted order both reads are empty, which also shows that it wasn't inserted again.
    const QList<QVariantMap> before = t.board->rows(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"), {{"N", nr}});
    // Answers the confirmation of a finish. The holds ask no question.
    t.dialogs().answers = {true};

    t.press(c.comando == Comando::Finaliza ? Tecla::Enter : Tecla::Kp0);

    const QString told = QStringLiteral("Pedido %1 não está mais no quadro.").arg(nr);
    EXPECT_TRUE(t.board->dialogTexts().contains(told)) << t.board->dialogTexts().join(" | ").toStdString();
    EXPECT_FALSE(t.board->dialogTexts().contains(QStringLiteral("Pedido finalizado com sucesso.")));
    EXPECT_EQ(t.board->rows(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"), {{"N", nr}}), before)
        << "the order was written";
    // The refresh drops the changed order, so the second one moves into slot 1 and is the only one
    // shown.
    EXPECT_NE(t.orderIn(1), nr) << "the board was not refreshed";
    EXPECT_EQ(t.slotsShown(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Db, OrderChangedElsewhere,
    ::testing::Combine(
        ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
        ::testing::Values(
            GoneCase{"FinishOfAFinished", Comando::Finaliza, "UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N"},
            GoneCase{"FinishOfADeleted", Comando::Finaliza, "DELETE FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"},
            GoneCase{"HoldOfAFinished", Comando::Espera, "UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N"},
            GoneCase{"HoldOfADeleted", Comando::Espera, "DELETE FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"},
            GoneCase{"ResumeOfAFinished", Comando::FimEspera, "UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N"},
            GoneCase{"ResumeOfADeleted", Comando::FimEspera, "DELETE FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"})),
    [](const auto &info) { return dbName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

class RecoveryChangedElsewhere : public ::testing::TestWithParam<std::tuple<Platform::DbKind, GoneCase>>
{
};

// The same idea for the list of finished orders: the list is loaded, the order stops being a
// finished one, and the recovery is confirmed on the stale row.
TEST_P(RecoveryChangedElsewhere, IsToldAndTheListIsReloaded)
{
    const auto &[kind, c] = GetParam();
    CommandsTest t(on(kind));
    t.addOrders(2);
    t.start();
    const QString nr = t.orderIn(1);
    // Status 4 puts the order in the list that keypad 9 opens. The check that follows makes sure
    // the current row is this order before it is changed underneath.
    t.setStatus(nr, QStringLiteral("4"));
    t.press(Tecla::Kp9);
    ASSERT_EQ(t.w().cdsRecMenu->fieldByName(QStringLiteral("NRPEDIDOKIV")).asString(), nr);
    t.board->exec(QString::fromLatin1(c.elsewhere), {{"N", nr}});
    const QList<QVariantMap> before = t.board->rows(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"), {{"N", nr}});
    t.dialogs().answers = {true};

    t.press(Tecla::Enter);

    EXPECT_TRUE(t.board->dialogTexts().contains(
        QStringLiteral("Pedido %1 não está mais na lista de pedidos finalizados.").arg(nr)))
        << t.board->dialogTexts().join(" | ").toStdString();
    EXPECT_FALSE(t.board->dialogTexts().contains(QStringLiteral("Pedido recuperado com sucesso.")));
    // In BroughtBackElsewhere the row keeps the status 2 the other board gave it, and in Deleted
    // both reads are empty.
    EXPECT_EQ(t.board->rows(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"), {{"N", nr}}), before);
    // This was the only finished order, so a reloaded list has no rows, while a stale one would
    // still hold it.
    EXPECT_TRUE(t.w().cdsRecMenu->isEmpty()) << "the list was not reloaded";
}

INSTANTIATE_TEST_SUITE_P(
    Db, RecoveryChangedElsewhere,
    ::testing::Combine(
        ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
        ::testing::Values(
            GoneCase{"BroughtBackElsewhere", Comando::Finaliza, "UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '2' WHERE NRPEDIDOKIV = :N"},
            GoneCase{"Deleted", Comando::Finaliza, "DELETE FROM PEDIDOKIV WHERE NRPEDIDOKIV = :N"})),
    [](const auto &info) { return dbName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

// --- a command that needs the database while the refreshes fail

QStringList kivLog;

// Qt takes a plain function pointer as message handler, which can't capture anything, so the lines
// are kept in a variable outside the test. Messages of other categories are dropped while it is
// installed.
void keepKivLines(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "kiv") == 0)
        kivLog << message;
}

TEST(CommandWhileTheRefreshesFail, ShowsItsFailureWhereTheRefreshShowedOnlyTheBar)
{
    CommandsTest t(on(Platform::DbKind::SQLite));
    t.addOrders(2);
    t.start();
    TfrmContrPed &w = t.w();
    t.board->exec(QStringLiteral("ALTER TABLE PEDIDOKIV RENAME TO PEDIDOKIV_FORA"));
    QLoggingCategory::setFilterRules(QStringLiteral("kiv=true"));
    kivLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepKivLines);
    t.board->refresh();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kiv=false"));
    ASSERT_TRUE(t.dialogs().shown.isEmpty());
    ASSERT_FALSE(w.barConexao->isHidden());
    // the support log has the failure's whole text
    ASSERT_FALSE(w.stFalhaAtualizacao.isEmpty());
    EXPECT_FALSE(kivLog.filter(w.stFalhaAtualizacao).isEmpty()) << kivLog.join('\n').toStdString();

    // the keys work on the last good board; the finish needs the database and says, in one
    // notice that closes by itself, which order it did not finish and why; the log has the text
    t.press(Tecla::Kp6);
    EXPECT_EQ(t.borders(), QList<int>{1});
    const QString nr = t.orderIn(1);
    t.dialogs().answers = {true};
    QLoggingCategory::setFilterRules(QStringLiteral("kiv=true"));
    kivLog.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepKivLines);
    t.press(Tecla::Enter);
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules(QStringLiteral("kiv=false"));
    const QStringList texts = t.board->dialogTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("O banco de dados recusou a gravação: o pedido %1 não foi finalizado.").arg(nr));
    ASSERT_EQ(t.dialogs().flashed.size(), 1);
    EXPECT_EQ(t.dialogs().flashed[0].text, texts[1]);
    EXPECT_FALSE(kivLog.filter(QStringLiteral("PEDIDOKIV")).filter(nr).isEmpty()) << kivLog.join('\n').toStdString();
}

// The bar's words by the failure's kind, as the connection told it: a lock wait or a conflict,
// a statement the board gave up waiting for, anything else.
TEST(ConnectionBarWords, EachFailureInTheWordsOfItsKind)
{
    using Platform::FailureKind;
    const std::pair<FailureKind, const char *> cases[] = {
        {FailureKind::LockTimeout, "ocupado"},   {FailureKind::Conflict, "ocupado"},
        {FailureKind::NoAnswer, "não responde"}, {FailureKind::LostSession, "sem conexão"},
        {FailureKind::ReadOnly, "sem conexão"},  {FailureKind::Constraint, "sem conexão"},
        {FailureKind::Other, "sem conexão"},
    };
    for (const auto &[kind, words] : cases) {
        Cli_Ovt05200::ConnectionBar bar(QStringLiteral("sem conexão %s"), QStringLiteral("ocupado %s"),
                                        QStringLiteral("não responde %s"));
        bar.falhou(kind);
        EXPECT_TRUE(bar.text().startsWith(QString::fromUtf8(words))) << int(kind) << " -> " << bar.text().toStdString();
        EXPECT_FALSE(bar.isHidden());
    }
}

// A run of failures keeps the time of its first, in the words of its latest.
TEST(ConnectionBarWords, TheLatestKindInTheFirstFailuresTime)
{
    Cli_Ovt05200::ConnectionBar bar(QStringLiteral("sem conexão %s"), QStringLiteral("ocupado %s"),
                                    QStringLiteral("não responde %s"));
    bar.falhou(Platform::FailureKind::LockTimeout);
    const QString desde = bar.desde().toString(QStringLiteral("HH:mm:ss"));
    bar.falhou(Platform::FailureKind::LostSession);
    EXPECT_EQ(bar.text(), QStringLiteral("sem conexão ") + desde);
    bar.conectado();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.desde().isValid());
}

// --- the keypad pages a long order

TEST(KeypadPaging, PlusAndMinusPageTheSelectedSlotAsItsArrows)
{
    CommandsTest t;
    t.addOrder(QStringLiteral("RES 1"));
    t.addLongOrder(QStringLiteral("RES 2"), 20);
    t.start();
    TfrmContrPed &w = t.w();
    Platform::ClientDataSet &linhas = *w.cdsPedidosGrid[2];
    ASSERT_EQ(linhas.recordCount(), 20);
    linhas.first();

    // nothing selected: nothing pages; slot 1's single line has nothing to page
    t.press(Tecla::KpMais);
    EXPECT_EQ(linhas.recNo(), 1);
    t.press(Tecla::Kp6);
    t.press(Tecla::KpMais);
    EXPECT_TRUE(w.bbbProdAcimaCol[1]->isHidden()) << "an order that fits was paged";

    // every press pages by the seven rows the slot shows, the first one too
    t.press(Tecla::Kp6);
    for (const QPair<int, int> &inView : {qMakePair(7, 13), qMakePair(13, 19), qMakePair(13, 19)}) {
        t.press(Tecla::KpMais);
        EXPECT_EQ(t.rowsInView(2), inView);
        EXPECT_FALSE(w.bbbProdAcimaCol[2]->isHidden()) << "the up arrow shows as after its click";
    }
    EXPECT_TRUE(w.bbbProdAbaixoCol[2]->isHidden()) << "the last row is in view";
    for (const QPair<int, int> &inView : {qMakePair(6, 12), qMakePair(0, 6), qMakePair(0, 6)}) {
        t.press(Tecla::KpMenos);
        EXPECT_EQ(t.rowsInView(2), inView);
    }
    EXPECT_TRUE(w.bbbProdAcimaCol[2]->isHidden());
    EXPECT_FALSE(w.bbbProdAbaixoCol[2]->isHidden());
    EXPECT_EQ(t.borders(), QList<int>{2}) << "paging moved the selection";
}

} // namespace
