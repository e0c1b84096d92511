// The board as a kiosk runs it: kiv-host on a real X server with no window manager (Xvfb),
// worked only from the keyboard through the X server's own input (xdotool sends raw keycodes),
// the pointer parked on a corner that the board's rounded shape leaves out. What the keys did
// is read from the database; who holds the keyboard, from the X server.

#include "board_x11/XServer.h"
#include "common/ProgramRun.h"
#include "common/board/BoardFixture.h"
#include "common/db/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using KivTest::BoardFixture;
using KivTest::XServer;

namespace {

/// X keycodes of the keys the cook uses (the X server's standard keyboard map).
namespace Keycode {
constexpr int Return = 36, NumLock = 77;
constexpr int Kp0 = 90, Kp1 = 87, Kp3 = 89, Kp4 = 83, Kp6 = 85, Kp7 = 79, Kp9 = 81, KpMultiply = 63;
constexpr int KpDivide = 106, KpDecimal = 91;
constexpr int ScrollLock = 78;
}

/// Waits, within a bound, for done() to hold.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

/// kiv-host running the board on the X server, over the fixture's database and host folder.
class Kiosk
{
public:
    explicit Kiosk(const XServer &x) : m_x(x)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("KIV_DIALOGS"));
        m_host.setProcessEnvironment(env);
        m_host.start(hostProgram(), {});
        m_host.waitForStarted(10000);
    }
    ~Kiosk()
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(5000);
        }
    }

    /// Waits for the board's window and parks the pointer on its top-left corner, outside the
    /// rounded shape: keys reach the board only if it holds the keyboard.
    bool shown()
    {
        if (!waitFor([&] { return !(board = m_x.window(QStringLiteral("Controle de Pedidos"))).isEmpty(); }, 30000))
            return false;
        const QStringList at = m_x.xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), board})
                                   .split(QLatin1Char('\n'));
        const auto value = [&](const char *name) {
            for (const QString &line : at)
                if (line.startsWith(QLatin1String(name) + QLatin1Char('=')))
                    return line.section(QLatin1Char('='), 1).toInt();
            return 0;
        };
        m_x.xdo({QStringLiteral("mousemove"), QString::number(value("X") + 2), QString::number(value("Y") + 2)});
        return waitFor([&] { return holdsKeyboard(); });
    }
    bool holdsKeyboard() const { return !board.isEmpty() && m_x.focus() == board; }

    /// Presses a key once a dialog of that title is on the screen, and waits for it to go.
    bool answer(const QString &title, int keycode)
    {
        QString dialog;
        if (!waitFor([&] { return !(dialog = m_x.window(title)).isEmpty(); }))
            return false;
        m_x.key(keycode);
        return waitFor([&] { return m_x.window(title) != dialog; });
    }
    bool dialogOpen(const QString &title) const { return !m_x.window(title).isEmpty(); }
    /// A notice of that title shows and goes again with no key pressed.
    bool closesByItself(const QString &title)
    {
        QString notice;
        if (!waitFor([&] { return !(notice = m_x.window(title)).isEmpty(); }))
            return false;
        return waitFor([&] { return m_x.window(title) != notice; }, 5000);
    }
    /// Waits for a window of that title.
    bool appears(const QString &title)
    {
        return waitFor([&] { return dialogOpen(title); });
    }
    bool running() const { return m_host.state() == QProcess::Running; }

    /// Keypad 1 asks to leave and keypad 1 answers yes: what kiv-host printed as it ended.
    QString leave()
    {
        m_x.key(Keycode::Kp1);
        if (!answer(QStringLiteral("Atenção"), Keycode::Kp1))
            return QStringLiteral("<sem a pergunta de saída>");
        return ended();
    }
    /// Waits for kiv-host to end; what it printed.
    QString ended()
    {
        if (!m_host.waitForFinished(20000))
            return QStringLiteral("<ainda aberto>");
        return QString::fromUtf8(m_host.readAllStandardOutput()).trimmed();
    }
    /// How kiv-host ended: its exit code, -1 when it crashed or still runs.
    int exitCode() const
    {
        return m_host.state() == QProcess::NotRunning && m_host.exitStatus() == QProcess::NormalExit ? m_host.exitCode()
                                                                                                   : -1;
    }
    QString errors() { return QString::fromUtf8(m_host.readAllStandardError()); }

    QString board;

private:
    const XServer &m_x;
    QProcess m_host;
};

BoardFixture::Options realClock()
{
    BoardFixture::Options o;
    o.now = QDateTime::currentDateTime(); // the host runs on the real clock
    o.qtMaxPedKiv = 300;
    return o;
}

/// Whether systemd starts the kiosk's unit again when kiv-host ends with code, by the unit's own
/// Restart= and RestartPreventExitStatus= lines (systemd's rules for a clean exit with a code).
bool unitRestartsAfter(int code)
{
    QFile file(QStringLiteral(KIV_SOURCE_DIR "/packaging/kiv-quadro.service.in"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString restart = QStringLiteral("no");
    QStringList prevented, success = {QStringLiteral("0")};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QStringList values = line.section(QLatin1Char('='), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (key == QLatin1String("Restart"))
            restart = values.value(0);
        else if (key == QLatin1String("RestartPreventExitStatus"))
            prevented += values;
        else if (key == QLatin1String("SuccessExitStatus"))
            success += values;
    }
    const QString status = QString::number(code);
    if (prevented.contains(status))
        return false;
    if (restart == QLatin1String("always"))
        return true;
    if (restart == QLatin1String("on-failure"))
        return !success.contains(status);
    return false;
}

class KioskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(hostProgram().isEmpty()) << "kiv-host not built";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (./kiv installs xvfb and xdotool)";
        ASSERT_FALSE(x.xdo({QStringLiteral("getdisplaygeometry")}).isEmpty()) << "xdotool does not reach the server";
    }

    /// One order per tab; the board stages them when it opens.
    void orders(BoardFixture &f, int count)
    {
        for (int i = 1; i <= count; ++i) {
            BoardFixture::TabLine line;
            line.dsComanda = QStringLiteral("RES %1").arg(i);
            line.nrMesa = QString::number(i);
            line.time = f.minutesAgo(10 - i);
            f.addTabLine(line);
        }
    }
    QString status(BoardFixture &f, const QString &nr)
    {
        return f.pedido(nr).value(QStringLiteral("IDSTATUSPEDKIV")).toString();
    }
    bool statusBecomes(BoardFixture &f, const QString &nr, const QString &wanted)
    {
        return waitFor([&] { return status(f, nr) == wanted; });
    }

    XServer x;
};

TEST_F(KioskTest, KeypadAloneWorksThroughEveryDialogWithNoWindowManager)
{
    BoardFixture f(realClock());
    orders(f, 4);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown()) << "the board did not take the keyboard when it opened";
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 4; }));
    const QStringList nr = f.orderNumbers();
    // two finished orders to bring back, finished before the one the cook finishes below
    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4', DTULTATU = :D WHERE NRPEDIDOKIV = :N"),
           {{"D", f.minutesAgo(2)}, {"N", nr[3]}});
    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4', DTULTATU = :D WHERE NRPEDIDOKIV = :N"),
           {{"D", f.minutesAgo(1)}, {"N", nr[2]}});

    // Num Lock off: keypad 6 selects slot 1, Enter asks, Enter answers yes, the notice closes
    // by itself
    x.key(Keycode::Kp6);
    x.key(Keycode::Return);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Return));
    ASSERT_TRUE(kiosk.closesByItself(QStringLiteral("Atenção")));
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("4")));
    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); })) << "after the dialogs the keyboard is nobody's";

    // the keys still reach the board: keypad 6 and keypad 0 hold the order now in slot 1
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[1], QStringLiteral("2"))) << "keypad 0 did not reach the board";

    // keypad 9: the recovery list, the latest finished first; Enter, yes, notice; again on the
    // next row, which the list still shows current because its grid has the keyboard back
    x.key(Keycode::Kp9);
    for (const QString &recovered : {nr[0], nr[2]}) {
        x.key(Keycode::Return);
        ASSERT_TRUE(kiosk.answer(QStringLiteral("Atenção"), Keycode::Return));
        ASSERT_TRUE(kiosk.closesByItself(QStringLiteral("Atenção")));
        EXPECT_TRUE(statusBecomes(f, recovered, QStringLiteral("1"))) << "Enter did not reach the list";
        EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); }));
    }
    x.key(Keycode::Kp0); // closes the list

    // Num Lock on: keypad 1 asks to leave; the usual Enter answers no, the board stays
    x.key(Keycode::NumLock);
    x.key(Keycode::Kp1);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Atenção"), Keycode::Return));
    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); }));
    EXPECT_TRUE(kiosk.running()) << "keypad 1 and Enter closed the board";
    // a move to "Sim" and Enter leave
    x.key(Keycode::Kp1);
    ASSERT_TRUE(kiosk.appears(QStringLiteral("Atenção")));
    x.key(Keycode::Kp4);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Atenção"), Keycode::Return));
    EXPECT_EQ(kiosk.ended(), QStringLiteral("FECHA_SISTEMA"));
}

TEST_F(KioskTest, HeldEnterAnswersNothingAndLockKeysMoveNothing)
{
    BoardFixture f(realClock());
    orders(f, 2);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 2; }));
    const QStringList nr = f.orderNumbers();

    // slot 2 selected; Num Lock and Scroll Lock pressed (Num Lock twice, so it ends off)
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp6);
    x.key(Keycode::NumLock);
    x.key(Keycode::NumLock);
    x.key(Keycode::ScrollLock);

    // Enter held for a second and a half: the question opens and stays, nothing is finished
    x.xdo({QStringLiteral("keydown"), QString::number(Keycode::Return)});
    ASSERT_TRUE(waitFor([&] { return kiosk.dialogOpen(QStringLiteral("Confirmação")); }));
    QThread::msleep(1500);
    x.xdo({QStringLiteral("keyup"), QString::number(Keycode::Return)});
    EXPECT_TRUE(kiosk.dialogOpen(QStringLiteral("Confirmação"))) << "the held Enter answered the question";
    EXPECT_EQ(status(f, nr[0]), QStringLiteral("1"));
    EXPECT_EQ(status(f, nr[1]), QStringLiteral("1"));
    // keypad 0 answers no
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Kp0));
    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard() && !kiosk.dialogOpen(QStringLiteral("Confirmação")); }));

    // the declined finish refreshed the board: keypad 6 twice and keypad 0 hold the order of
    // slot 2; had a lock key moved the selection before, it would have been slot 1's
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp6);
    x.key(Keycode::ScrollLock);
    x.key(Keycode::NumLock);
    x.key(Keycode::NumLock);
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[1], QStringLiteral("2")));
    EXPECT_EQ(status(f, nr[0]), QStringLiteral("1"));

    EXPECT_EQ(kiosk.leave(), QStringLiteral("FECHA_SISTEMA"));
}

// While a refresh waits on the database, a move is answered at once on the board on screen; a
// command waits for the refresh and then acts on the order that was selected when it was
// pressed, wherever the new board shows it. The selection follows its order.
TEST_F(KioskTest, DuringAWaitingRefreshMovesActAtOnceAndCommandsAfterItOnTheOrderSelected)
{
    BoardFixture f(realClock());
    orders(f, 4);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 4; }));
    const QStringList nr = f.orderNumbers();

    // another program takes the database's write lock; the declined finish of slot 2's order
    // refreshes the board, and that refresh waits for the lock
    auto other = f.db().newConnection();
    other->beginTransaction();
    other->execute(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV"));
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp6);
    x.key(Keycode::Return);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Kp0));

    // keypad 6 moves to slot 3 now; keypad 0 waits, for slot 3's order
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp0);
    QThread::msleep(700);
    const QString heldDuringTheRefresh = status(f, nr[2]);
    // meanwhile the first order is finished elsewhere: the new board moves every order a slot back
    other->execute(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = '%1'").arg(nr[0]));
    other->commit();

    EXPECT_EQ(heldDuringTheRefresh, QStringLiteral("1")) << "a command acted while the refresh waited";
    EXPECT_TRUE(statusBecomes(f, nr[2], QStringLiteral("2"))) << "keypad 0 did not hold the order selected";
    EXPECT_EQ(status(f, nr[1]), QStringLiteral("1"));
    EXPECT_EQ(status(f, nr[3]), QStringLiteral("1"));

    // the selection stayed with that order, now in slot 2: keypad 0 takes it off hold
    QThread::msleep(300);
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[2], QStringLiteral("1"))) << "the selection did not follow its order";

    x.key(Keycode::NumLock);
    EXPECT_EQ(kiosk.leave(), QStringLiteral("FECHA_SISTEMA"));
}

// A key typed while a refresh waits on the database never answers a question that comes up
// after it: the cook has not seen it. A key typed once the question is up is the question's.
TEST_F(KioskTest, AKeyTypedBeforeAQuestionCameUpNeverAnswersIt)
{
    BoardFixture f(realClock());
    orders(f, 2);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 2; }));
    const QStringList nr = f.orderNumbers();
    const auto typeFast = [&](int first, int second) {
        x.xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("5"), QString::number(first),
               QString::number(second)});
    };

    // a refresh waits for a lock (after a declined finish); Enter and Enter, 5 ms apart: the
    // question opens once the refresh is over, and stays for the cook to read
    auto other = f.db().newConnection();
    other->beginTransaction();
    other->execute(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV"));
    x.key(Keycode::Kp6);
    x.key(Keycode::Return);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Kp0));
    typeFast(Keycode::Return, Keycode::Return);
    QThread::msleep(500);
    other->rollback();
    ASSERT_TRUE(kiosk.appears(QStringLiteral("Confirmação")));
    QThread::msleep(700);
    EXPECT_TRUE(kiosk.dialogOpen(QStringLiteral("Confirmação"))) << "the impatient Enter answered the question";
    EXPECT_EQ(status(f, nr[0]), QStringLiteral("1"));
    // the cook reads it and answers
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Return));
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("4")));
    EXPECT_TRUE(kiosk.closesByItself(QStringLiteral("Atenção")));
    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); }));

    // no refresh: keypad 1 and Enter, 5 ms apart, leave nothing (the question stands on "Não");
    // keypad 1 twice leave the system
    typeFast(Keycode::Kp1, Keycode::Return);
    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard() && !kiosk.dialogOpen(QStringLiteral("Atenção")); }));
    EXPECT_TRUE(kiosk.running());
    typeFast(Keycode::Kp1, Keycode::Kp1);
    EXPECT_EQ(kiosk.ended(), QStringLiteral("FECHA_SISTEMA")) << "the keypad 1 typed after keypad 1 was lost";
}

// A store that finishes on one Enter: each Enter finishes the selected order and selects the
// next; keypad 0 right after brings the order back. The bulk finish from the keypad asks, on "Não".
TEST_F(KioskTest, BumpModeFinishesOnOneEnterAndKeypad0BringsTheOrderBack)
{
    BoardFixture f(realClock());
    {
        QFile settings(QDir(f.hostFolder()).filePath(QStringLiteral("KIVSOM.INI")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("som=nao\nfinaliza_sem_pergunta=sim\n");
    }
    orders(f, 3);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 3; }));
    const QStringList nr = f.orderNumbers();

    x.key(Keycode::Kp6);
    x.key(Keycode::Return);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("4")));
    EXPECT_FALSE(kiosk.dialogOpen(QStringLiteral("Confirmação")));
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("1"))) << "keypad 0 did not bring the order back";
    EXPECT_EQ(status(f, nr[1]), QStringLiteral("1"));

    // the order back is selected: Enter, and Enter again for the next one
    x.key(Keycode::Return);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("4")));
    x.key(Keycode::Return);
    EXPECT_TRUE(statusBecomes(f, nr[1], QStringLiteral("4")));
    EXPECT_EQ(status(f, nr[2]), QStringLiteral("1"));

    // keypad / then the decimal key ask for the bulk finish; the usual Enter answers no
    x.key(Keycode::KpDivide);
    x.key(Keycode::KpDecimal);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Atenção"), Keycode::Return));
    QThread::msleep(300);
    EXPECT_EQ(f.orderNumbers().size(), 3);
    EXPECT_EQ(status(f, nr[2]), QStringLiteral("1"));

    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); }));
    EXPECT_EQ(kiosk.leave(), QStringLiteral("FECHA_SISTEMA"));
}

// An order whose every line was cancelled at the point of sale: one Enter clears it, no
// question; the next order is selected, and its Enter asks as usual.
TEST_F(KioskTest, EnterClearsAnOrderWithEveryLineCancelledWithoutAQuestion)
{
    BoardFixture f(realClock());
    orders(f, 2);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 2; }));
    const QStringList nr = f.orderNumbers();
    // the first order's only line cancelled; the refresh that the probe starts reads it (and
    // stores the order's time again)
    const QDateTime cancelled = QDateTime::currentDateTime();
    f.cancelStagedLine(nr[0], QStringLiteral("0000000001"), cancelled);
    const auto storedAt = [&] { return f.pedido(nr[0]).value(QStringLiteral("DTULTATU")).toDateTime(); };
    ASSERT_TRUE(waitFor([&] { return storedAt() > cancelled.addSecs(1); })) << "the board did not refresh";

    x.key(Keycode::Kp6);
    x.key(Keycode::Return);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("4"))) << "Enter did not clear the cancelled order";
    EXPECT_FALSE(kiosk.dialogOpen(QStringLiteral("Confirmação")));
    EXPECT_EQ(status(f, nr[1]), QStringLiteral("1"));
    // the next order is selected: Enter asks for it
    x.key(Keycode::Return);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Return));
    EXPECT_TRUE(kiosk.closesByItself(QStringLiteral("Atenção")));
    EXPECT_TRUE(statusBecomes(f, nr[1], QStringLiteral("4")));

    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); }));
    EXPECT_EQ(kiosk.leave(), QStringLiteral("FECHA_SISTEMA"));
}

// Two presses finish an order: the success notice closes by itself, the next order stands
// selected for the next Enter, and a key pressed while the notice is up only closes it.
TEST_F(KioskTest, SuccessNoticeClosesByItselfAndAKeyUnderItOnlyClosesIt)
{
    BoardFixture f(realClock());
    orders(f, 4);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 4; }));
    const QStringList nr = f.orderNumbers();

    x.key(Keycode::Kp6);
    x.key(Keycode::Return);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Return));
    EXPECT_TRUE(kiosk.closesByItself(QStringLiteral("Atenção"))) << "the notice waited for a key";
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("4")));
    EXPECT_TRUE(waitFor([&] { return kiosk.holdsKeyboard(); }));

    // the next order, now in slot 1, is selected: Enter, Enter. While its notice is up,
    // keypad 6 closes it and moves nothing, so the keypad 0 after it holds the order that
    // now stands selected in slot 1, not the one in slot 2
    x.key(Keycode::Return);
    ASSERT_TRUE(kiosk.answer(QStringLiteral("Confirmação"), Keycode::Return));
    ASSERT_TRUE(kiosk.appears(QStringLiteral("Atenção")));
    x.key(Keycode::Kp6);
    EXPECT_TRUE(waitFor([&] { return !kiosk.dialogOpen(QStringLiteral("Atenção")); }, 1000));
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[1], QStringLiteral("4")));
    EXPECT_TRUE(statusBecomes(f, nr[2], QStringLiteral("2")));
    QThread::msleep(300);
    EXPECT_EQ(status(f, nr[3]), QStringLiteral("1")) << "the key that closed the notice moved the selection";

    x.key(Keycode::NumLock);
    EXPECT_EQ(kiosk.leave(), QStringLiteral("FECHA_SISTEMA"));
}

// The X server ends under a running board (a kiosk's X restart): the board ends with 1, no crash,
// and the unit starts it again; a board started with no X server ends the same way.
TEST_F(KioskTest, LostDisplayEndsTheBoardWithOneAndTheUnitStartsItAgain)
{
    BoardFixture f(realClock());
    orders(f, 2);
    {
        Kiosk kiosk(x);
        ASSERT_TRUE(kiosk.shown());
        ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 2; }));
        x.stop();
        EXPECT_EQ(kiosk.ended(), QString());
        const QString errors = kiosk.errors();
        EXPECT_EQ(kiosk.exitCode(), 1) << "kiv-host crashed or ended otherwise:\n" << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("kiv: a conexão com a tela foi perdida com o quadro aberto; o quadro "
                                                   "termina com 1\n")))
            << errors.toStdString();
    }
    // the store is whole: both orders with their lines, nothing staged twice
    EXPECT_EQ(f.orderNumbers().size(), 2);

    // no X server at all: the same exit, never the bad command line's
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const ProgramRun noServer = runProgram(hostProgram(), {}, env);
    EXPECT_EQ(noServer.code, 1) << noServer.describe();
    EXPECT_TRUE(noServer.err.contains(QStringLiteral("não responde"))) << noServer.describe();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const ProgramRun noDisplay = runProgram(hostProgram(), {}, env);
    EXPECT_EQ(noDisplay.code, 1) << noDisplay.describe();
    const ProgramRun badLine = runProgram(hostProgram(), {QStringLiteral("--nada")}, env);
    EXPECT_EQ(badLine.code, 2) << badLine.describe();

    EXPECT_TRUE(unitRestartsAfter(1)) << "the unit does not start the board again after exit 1";
    EXPECT_FALSE(unitRestartsAfter(2)) << "a bad command line would be started again for ever";
    EXPECT_FALSE(unitRestartsAfter(0)) << "the operator's leaving would be undone";
}

} // namespace

// Keypad 3 and 7 turn the board's pages through the X server's own keys, and the keys on a page
// act on that page's orders; keypad * opens the all-day counts, which take the keys until * again.
TEST_F(KioskTest, Keypad3And7TurnPagesAndKeysActOnThePageShown)
{
    BoardFixture f(realClock());
    orders(f, 10);
    Kiosk kiosk(x);
    ASSERT_TRUE(kiosk.shown());
    ASSERT_TRUE(waitFor([&] { return f.orderNumbers().size() == 10; }));
    const QStringList nr = f.orderNumbers();

    // slot 1 selected; over the counts keypad 6 moves nothing; closed, keypad 0 holds slot 1's
    x.key(Keycode::Kp6);
    x.key(Keycode::KpMultiply);
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp6);
    x.key(Keycode::KpMultiply);
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("2"))) << "the counts did not take the keys";
    EXPECT_EQ(status(f, nr[2]), QStringLiteral("1"));
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("1")));

    // page 2: its first slot holds the ninth order, which keypad 0 holds
    x.key(Keycode::Kp3);
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[8], QStringLiteral("2"))) << "keypad 0 did not hold the ninth order";
    EXPECT_EQ(status(f, nr[0]), QStringLiteral("1"));

    // back on page 1, the same keys act on the first order
    x.key(Keycode::Kp7);
    x.key(Keycode::Kp6);
    x.key(Keycode::Kp0);
    EXPECT_TRUE(statusBecomes(f, nr[0], QStringLiteral("2"))) << "keypad 0 did not hold the first order";
    EXPECT_EQ(status(f, nr[8]), QStringLiteral("2"));

    x.key(Keycode::NumLock);
    EXPECT_EQ(kiosk.leave(), QStringLiteral("FECHA_SISTEMA"));
}
