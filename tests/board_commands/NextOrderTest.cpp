// The cook's next order: what is selected after a finish, the finish on one Enter with its undo,
// the bulk finish from the keypad, the keys that wait for the database, and a finish the
// database does not take.

#include "CommandsTest.h"
#include "board/SlotWidget.h"

#include "board/BoardKeys.h"
#include "board/FinalizaDireta.h"
#include "board/MarcaTecla.h"
#include "common/db/TestDatabase.h"
#include "support/TfrmMensagem.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

namespace {

using namespace KivTest;
using Support::TfrmMensagem;

void writeSettings(const CommandsTest &t, const QByteArray &lines)
{
    QFile file(QDir(t.board->hostFolder()).filePath(QStringLiteral("KIVSOM.INI")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
}

// After a finish the order that now stands in the finished one's slot is selected (the one
// before when the finished one stood last), so the next order is Enter, Enter.
TEST(NextOrderAfterAFinish, IsTheOneNowInItsSlotOrTheOneBefore)
{
    struct Case
    {
        const char *name;
        int orders, slot;
        int selected;  // the slot selected after the finish, 0: none
        int nextIndex; // which of the orders (0-based) it holds
    };
    const Case cases[] = {
        {"first of three", 3, 1, 1, 1},
        {"middle of three", 3, 2, 2, 2},
        {"last of three", 3, 3, 2, 1},
        {"the only one", 1, 1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandsTest t(on(Platform::DbKind::SQLite));
        t.addOrders(c.orders);
        t.start();
        QStringList nr;
        for (int n = 1; n <= c.orders; ++n)
            nr << t.orderIn(n);
        for (int i = 0; i < c.slot; ++i)
            t.press(Tecla::Kp6);
        ASSERT_EQ(t.borders(), QList<int>{c.slot});
        t.dialogs().answers = {true};
        t.press(Tecla::Enter);
        ASSERT_EQ(t.statusOf(nr[c.slot - 1]), QStringLiteral("4"));
        if (!c.selected) {
            EXPECT_TRUE(t.borders().isEmpty());
            continue;
        }
        EXPECT_EQ(t.borders(), QList<int>{c.selected});
        EXPECT_EQ(t.w().pedidoSelecionado(), nr[c.nextIndex]);
        // Enter, Enter finishes it
        t.dialogs().answers = {true};
        t.press(Tecla::Enter);
        EXPECT_EQ(t.statusOf(nr[c.nextIndex]), QStringLiteral("4"));
    }
}

// The store's setting: off unless the file says so.
TEST(BumpModeSetting, IsOnOnlyWhenTheSettingsFileSaysSo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("KIVSOM.INI"));
    EXPECT_FALSE(Cli_Ovt05200::FinalizaDireta::ligada(file)) << "no file";
    const std::pair<const char *, bool> cases[] = {
        {"finaliza_sem_pergunta=sim\n", true},   {"finaliza_sem_pergunta=SIM\n", true},
        {"finaliza_sem_pergunta=1\n", true},     {"som=nao\nfinaliza_sem_pergunta=ligado\n", true},
        {"finaliza_sem_pergunta=nao\n", false},  {"finaliza_sem_pergunta=\n", false},
        {"som=nao\n", false},                    {"finaliza_sem_pergunta=talvez\n", false},
    };
    for (const auto &[lines, on] : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines);
        f.close();
        EXPECT_EQ(Cli_Ovt05200::FinalizaDireta::ligada(file), on) << lines;
    }
}

// With the setting, Enter finishes at once; the banner shows for a few seconds and keypad 0
// meanwhile brings the order back as it was (on hold too), selected; after it, keypad 0 holds.
TEST(BumpMode, EnterFinishesAtOnceAndKeypad0UndoesWhileTheBannerIsUp)
{
    CommandsTest t(on(Platform::DbKind::SQLite));
    writeSettings(t, "som=nao\nfinaliza_sem_pergunta=sim\n");
    t.addOrders(3);
    t.start();
    TfrmContrPed &w = t.w();
    const QString a = t.orderIn(1), b = t.orderIn(2);
    ASSERT_TRUE(w.directFinish()->ligada());

    for (const bool onHold : {false, true}) {
        SCOPED_TRACE(onHold ? "an order on hold" : "an order in progress");
        t.dialogs().shown.clear();
        if (t.borders().isEmpty())
            t.press(Tecla::Kp6);
        ASSERT_EQ(t.w().pedidoSelecionado(), a);
        if (onHold) {
            t.press(Tecla::Kp0);
            ASSERT_EQ(t.statusOf(a), QStringLiteral("2"));
        }
        const QString before = t.board->pedido(a).value(QStringLiteral("QTTEMPOPEDKIV")).toString();
        t.press(Tecla::Enter);
        EXPECT_EQ(t.statusOf(a), QStringLiteral("4"));
        EXPECT_TRUE(t.dialogs().shown.isEmpty()) << "a question or a notice was shown";
        ASSERT_FALSE(w.directFinish()->isHidden());
        EXPECT_EQ(w.directFinish()->text(), QStringLiteral("Pedido %1 finalizado — 0 desfaz").arg(a));
        EXPECT_EQ(t.orderIn(1), b);
        EXPECT_EQ(w.pedidoSelecionado(), b);

        t.press(Tecla::Kp0);
        EXPECT_EQ(t.statusOf(a), onHold ? QStringLiteral("2") : QStringLiteral("1"));
        EXPECT_EQ(t.board->pedido(a).value(QStringLiteral("QTTEMPOPEDKIV")).toString(), before);
        EXPECT_EQ(t.statusOf(b), QStringLiteral("1")) << "keypad 0 held the next order too";
        EXPECT_TRUE(w.directFinish()->isHidden());
        EXPECT_EQ(t.orderIn(1), a);
        EXPECT_EQ(w.pedidoSelecionado(), a);
        if (onHold) {
            t.press(Tecla::Kp0);
            ASSERT_EQ(t.statusOf(a), QStringLiteral("1"));
        }
    }

    // once the banner is gone, keypad 0 is the hold again
    t.press(Tecla::Enter);
    ASSERT_EQ(t.statusOf(a), QStringLiteral("4"));
    w.directFinish()->timer()->start(0);
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return w.directFinish()->isHidden(); }, 5000));
    t.press(Tecla::Kp0);
    EXPECT_EQ(t.statusOf(a), QStringLiteral("4"));
    EXPECT_EQ(t.statusOf(b), QStringLiteral("2"));
}

// Keypad / and then the keypad's decimal key start the bulk finish; no single key does, nor the
// two apart. Its question stands on "Não".
TEST(BulkFinishFromTheKeypad, StartsOnlyWithDivideThenDecimal)
{
    using Platform::ToolkitKey::Decimal;
    using Platform::ToolkitKey::Divide;
    struct Case { const char *name; QList<int> keys; bool asks; };
    const Case cases[] = {
        {"/ then decimal", {Divide, Decimal}, true},
        {"decimal alone", {Decimal}, false},
        {"/ alone", {Divide}, false},
        {"decimal then /", {Decimal, Divide}, false},
        {"/, a move, decimal", {Divide, Tecla::Kp6, Decimal}, false},
        {"/ twice then decimal", {Divide, Divide, Decimal}, true},
    };
    CommandsTest t(on(Platform::DbKind::SQLite));
    t.addOrders(2);
    t.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.dialogs().shown.clear();
        t.dialogs().answers = {false};
        for (int key : c.keys)
            t.press(key);
        const bool asked = !t.dialogs().shown.isEmpty();
        EXPECT_EQ(asked, c.asks);
        if (asked) {
            EXPECT_TRUE(t.dialogs().shown[0].padraoNao);
            EXPECT_TRUE(t.dialogs().shown[0].text.startsWith(QStringLiteral("Finalizar os 2 pedidos")));
        }
        t.press(Tecla::Kp8); // a key between the cases
    }
    EXPECT_EQ(t.board->orderNumbers().size(), 2) << "a declined question removed orders";
    t.dialogs().answers = {true};
    t.press(Divide);
    t.press(Decimal);
    EXPECT_TRUE(t.board->orderNumbers().isEmpty());
    EXPECT_EQ(t.slotsShown(), 0);
}

TfrmMensagem *questionOpen()
{
    auto *d = qobject_cast<Support::TfrmMensagem *>(Support::DialogService::openDialog());
    return d && d->isQuestion() ? d : nullptr;
}

// While a refresh waits for a lock, Enter is marked on the selected slot at once; the second,
// impatient Enter pressed before the question came up does not answer it.
TEST(KeysDuringARefresh, AreMarkedAtOnceAndAnswerNoQuestionThatCameUpAfterThem)
{
    CommandsTest t(on(Platform::DbKind::SQLite));
    t.addOrders(2);
    t.start();
    Support::DialogService::install(nullptr);
    TfrmContrPed &w = t.w();
    const QString a = t.orderIn(1);
    t.press(Tecla::Kp6);
    auto other = t.board->db().newConnection();
    other->beginTransaction();
    other->execute(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV"));

    bool refreshing = false, markedAtOnce = false, markedBefore = true;
    QRect markAt;
    QTimer::singleShot(200, [&] {
        refreshing = w.refreshing();
        markedBefore = !w.keyMark()->isHidden();
        t.press(Tecla::Enter);
        markedAtOnce = !w.keyMark()->isHidden();
        markAt = w.keyMark()->geometry();
        t.press(Tecla::Enter);
        other->rollback();
    });
    // the question, once up, is looked at after some turns of its own loop: the waiting Enter
    // had every chance to reach it by then; then keypad 0 answers no
    int turns = 0;
    bool openAfterTurns = false, queueEmpty = false, markGone = false;
    QString statusMeanwhile;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmMensagem *d = questionOpen();
        if (!d || ++turns < 10)
            return;
        poll.stop();
        openAfterTurns = d->isVisible();
        queueEmpty = !w.keys()->aguardando();
        markGone = w.keyMark()->isHidden();
        statusMeanwhile = t.statusOf(a);
        Platform::sendToolkitKey(d, Tecla::Kp0);
    });
    poll.start(20);
    t.board->refresh();
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return turns >= 10 && !Support::DialogService::openDialog(); }, 15000));

    EXPECT_TRUE(refreshing) << "the keys came after the refresh";
    EXPECT_FALSE(markedBefore);
    EXPECT_TRUE(markedAtOnce) << "the waiting Enter showed nothing";
    EXPECT_TRUE(w.slot(1).imgCol()->geometry().contains(markAt)) << "the mark is not on the selected slot";
    EXPECT_TRUE(openAfterTurns) << "the impatient Enter answered the question";
    EXPECT_TRUE(queueEmpty);
    EXPECT_TRUE(markGone);
    EXPECT_EQ(statusMeanwhile, QStringLiteral("1"));
    EXPECT_EQ(t.statusOf(a), QStringLiteral("1"));
}

QStringList kivLog;
void keepKivLines(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "kiv") == 0)
        kivLog << message;
}

// The server ends the board's sessions and takes no new ones (an outage; a session ended while
// the server takes new ones is connected again and the finish goes through): the finish shows
// one notice, naming the order and the cause, that closes by itself; the database's text goes
// to the log only.
TEST(FinishDuringAnOutage, IsOneNoticeNamingTheOrderAndTheCause)
{
    CommandsTest t(on(Platform::DbKind::PostgreSQL));
    t.addOrders(2);
    t.start();
    const QString a = t.orderIn(1);
    t.press(Tecla::Kp6);
    // from the server's own database: a database cannot close itself to new sessions
    const QString banco = t.board->db().scalar(QStringLiteral("SELECT current_database()")).toString();
    auto admin = TestDatabase::openConnection(qEnvironmentVariable("KIV_TEST_PG"));
    const auto aceita = [&](bool sim) {
        // a generated name of letters, digits and "_"
        admin->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(banco, sim ? QStringLiteral("true") : QStringLiteral("false")));
    };
    aceita(false);
    t.board->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    t.dialogs().answers = {true};
    QLoggingCategory::setFilterRules(QStringLiteral("kiv=true"));
    kivLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepKivLines);
    t.press(Tecla::Enter);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kiv=false"));

    EXPECT_EQ(t.statusOf(a), QStringLiteral("1"));
    EXPECT_EQ(t.board->dialogTexts(),
              (QStringList{QStringLiteral("Confirma finalização do pedido %1 ?").arg(a),
                           QStringLiteral("Sem conexão com o banco: o pedido %1 não foi finalizado.").arg(a)}));
    ASSERT_EQ(t.dialogs().flashed.size(), 1) << "the notice waits for a key";
    EXPECT_FALSE(kivLog.filter(a).filter(QStringLiteral("(FIN)")).isEmpty()) << kivLog.join('\n').toStdString();
    // the next refresh connects again, and the finish goes through
    aceita(true);
    t.board->refresh();
    t.dialogs().answers = {true};
    if (t.w().pedidoSelecionado() != a) {
        t.press(Tecla::Kp8);
        t.press(Tecla::Kp4);
    }
    ASSERT_EQ(t.w().pedidoSelecionado(), a);
    t.press(Tecla::Enter);
    EXPECT_EQ(t.statusOf(a), QStringLiteral("4"));
}

} // namespace
