// Keys as the keyboard sends them: keys outside the board's table, keys held down, the keypad
// with Num Lock off, and where the keyboard's input goes once a dialog or panel is over.

#include "CommandsTest.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"

#include "support/TBlendedButton.h"
#include "support/TfrmMensagem.h"

#include <QPointer>
#include <QTimer>

using namespace KivTest;

namespace {

// --- keys that are no key of the board's

struct ForeignKeyCase
{
    const char *name;
    Qt::Key key;
    int selected; ///< the slot selected before the key
};

void PrintTo(const ForeignKeyCase &c, std::ostream *os) { *os << c.name; }

class ForeignKeyOnTheBoard : public ::testing::TestWithParam<ForeignKeyCase>
{
};

TEST_P(ForeignKeyOnTheBoard, DoesNothing)
{
    const ForeignKeyCase &c = GetParam();
    CommandsTest t;
    t.addOrders(6);
    t.start();
    TfrmContrPed &w = t.w();
    t.click(w.slot(c.selected).imgCol());
    ASSERT_EQ(w.selectedSlot(), QString::number(c.selected));

    QTest::keyClick(t.keyboardTarget(), c.key);

    EXPECT_EQ(w.selectedSlot(), QString::number(c.selected));
    EXPECT_EQ(t.borders(), QList<int>{c.selected});
    EXPECT_TRUE(t.dialogs().shown.isEmpty()) << t.board->dialogTexts().join(" | ").toStdString();
    EXPECT_TRUE(panProd(w)->isHidden());
    EXPECT_TRUE(blbFinaliza(w)->isHidden());
    EXPECT_EQ(t.statusOf(t.orderIn(c.selected)), QStringLiteral("1"));
}

// Each of these keys' value ends in the 16 bits of a board key: Num Lock in Left's, Scroll Lock
// in Up's, Back in keypad 1's (the exit question), Forward in keypad 2's, Refresh in keypad 4's.
INSTANTIATE_TEST_SUITE_P(Board, ForeignKeyOnTheBoard,
                         ::testing::Values(ForeignKeyCase{"NumLock", Qt::Key_NumLock, 2},
                                           ForeignKeyCase{"ScrollLock", Qt::Key_ScrollLock, 6},
                                           ForeignKeyCase{"Back", Qt::Key_Back, 2},
                                           ForeignKeyCase{"Forward", Qt::Key_Forward, 2},
                                           ForeignKeyCase{"Refresh", Qt::Key_Refresh, 2},
                                           ForeignKeyCase{"VolumeUp", Qt::Key_VolumeUp, 2},
                                           ForeignKeyCase{"F5", Qt::Key_F5, 2},
                                           ForeignKeyCase{"LetterA", Qt::Key_A, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

/// The recovery list open on three finished orders, the cursor on the second row.
class RecoveryList
{
public:
    RecoveryList()
    {
        t.addOrders(3);
        t.start();
        for (int slot = 1; slot <= 3; ++slot)
            t.setStatus(t.orderIn(slot), QStringLiteral("4"));
        t.press(Tecla::Kp9);
        t.press(Tecla::Kp2);
    }
    int row() { return t.w().recoveryTable()->recNo(); }
    int column() { return dbgProd(t.w())->currentIndex().column(); }

    CommandsTest t;
};

TEST(ForeignKeyInTheRecoveryList, DoesNothing)
{
    const std::pair<const char *, Qt::Key> keys[] = {
        {"NumLock", Qt::Key_NumLock}, {"ScrollLock", Qt::Key_ScrollLock}, {"Back", Qt::Key_Back},
        {"Forward", Qt::Key_Forward}, {"Refresh", Qt::Key_Refresh},   {"End", Qt::Key_End},
        {"PageDown", Qt::Key_PageDown}, {"Home", Qt::Key_Home},       {"Tab", Qt::Key_Tab},
    };
    RecoveryList list;
    TfrmContrPed &w = list.t.w();
    ASSERT_EQ(list.t.w().recoveryTable()->recordCount(), 3);
    ASSERT_EQ(list.row(), 2);
    const int column = list.column();
    for (const auto &[name, key] : keys) {
        SCOPED_TRACE(name);
        QTest::keyClick(list.t.keyboardTarget(), key);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.row(), 2);
        EXPECT_EQ(list.column(), column);
        EXPECT_EQ(QApplication::focusWidget(), dbgProd(w));
        EXPECT_FALSE(panProd(w)->isHidden());
    }
    // its own keys still work: the arrows and the keypad
    QTest::keyClick(list.t.keyboardTarget(), Qt::Key_Down);
    EXPECT_EQ(list.row(), 3);
    list.t.press(Tecla::Kp8);
    EXPECT_EQ(list.row(), 2);
    EXPECT_TRUE(list.t.dialogs().shown.isEmpty());
}

// --- keys held down

struct HeldCase
{
    const char *name;
    int key;
    int repeats;
};

TEST(HeldKeyOnTheBoard, CommandKeysActOnceAndMovingKeysRepeat)
{
    {   // keypad 5 held: the options open once, the repeats do not close and reopen them
        CommandsTest t;
        t.addOrders(2);
        t.start();
        t.press(Tecla::Kp6);
        t.hold(Tecla::Kp5, 3);
        EXPECT_FALSE(blbFinaliza(t.w())->isHidden());
        EXPECT_TRUE(t.w().slot(1).lblCol()->isHidden());
    }
    {   // keypad 1 held, answered no: one question, not one per repeat
        CommandsTest t;
        t.addOrders(1);
        t.start();
        t.hold(Tecla::Kp1, 4);
        EXPECT_EQ(t.board->dialogTexts(), QStringList{QStringLiteral("Deseja sair do sistema?")});
    }
    for (const int key : {Tecla::Kp6, Tecla::Direita}) {   // the moving keys walk on while held
        SCOPED_TRACE(key);
        CommandsTest t;
        t.addOrders(5);
        t.start();
        t.hold(key, 3);
        EXPECT_EQ(t.w().selectedSlot(), QStringLiteral("4"));
    }
}

TEST(HeldKeyInTheRecoveryList, EnterAsksOnceAndKeypad0DoesNotReachTheBoard)
{
    {   // Enter held on a row, answered no: one question
        RecoveryList list;
        list.t.hold(Tecla::Enter, 4);
        const QStringList texts = list.t.board->dialogTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Confirma recuperação de pedido?\nPedido "))) << texts[0].toStdString();
    }
    {   // keypad 0 held: it closes the list, and its repeats do not hold the order selected behind it
        CommandsTest t;
        t.addOrders(2);
        t.start();
        t.setStatus(t.orderIn(2), QStringLiteral("4"));
        t.press(Tecla::Kp6);
        t.press(Tecla::Kp9);
        ASSERT_FALSE(panProd(t.w())->isHidden());
        const QString selected = t.orderIn(1);
        t.hold(Tecla::Kp0, 3);
        EXPECT_TRUE(panProd(t.w())->isHidden());
        EXPECT_EQ(t.statusOf(selected), QStringLiteral("1"));
    }
    {   // keypad 2 held walks down the rows
        RecoveryList list;
        list.t.press(Tecla::Kp8);
        list.t.hold(Tecla::Kp2, 3);
        EXPECT_EQ(list.row(), 3);
    }
}

/// Works the real dialogs from inside their event loop: each step runs once a dialog is open.
class Finger
{
public:
    explicit Finger(QList<std::function<void(QWidget *)>> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // a notice that closes by itself is no dialog to answer
            auto *dialog = qobject_cast<Support::TfrmMensagem *>(Support::DialogService::openDialog());
            if (!dialog || dialog->isFlash())
                return;
            if (m_steps.isEmpty()) {
                ADD_FAILURE() << "a dialog nobody answers";
                dialog->reject();
                return;
            }
            m_steps.takeFirst()(dialog);
        });
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    QTimer m_timer;
    QList<std::function<void(QWidget *)>> m_steps;
};

/// The board on so many orders, its dialogs the real windows.
std::unique_ptr<CommandsTest> boardWithRealDialogs(int orders)
{
    BoardFixture::Options o;
    o.qtMaxPedKiv = 300;
    auto t = std::make_unique<CommandsTest>(o);
    t->addOrders(orders);
    t->start();
    Support::DialogService::install(nullptr);
    return t;
}

TEST(HeldEnter, AnswersNoQuestionUntilItIsReleasedAndPressedAgain)
{
    const auto board = boardWithRealDialogs(2);
    CommandsTest &t = *board;
    const QString nr = t.orderIn(1);
    t.press(Tecla::Kp6);

    // The times of the X server, in milliseconds: the key held, then released and pressed again.
    using Platform::sendKeyAt;
    quint64 now = 10000;
    const auto held = [&](QWidget *d) {
        for (int i = 0; i < 5; ++i)
            Platform::repeatToolkitKey(d, Tecla::Enter);
        for (int i = 0; i < 5; ++i, now += 40) { // repeats Qt did not mark
            sendKeyAt(d, QEvent::KeyRelease, Qt::Key_Return, now);
            sendKeyAt(d, QEvent::KeyPress, Qt::Key_Return, now);
        }
    };
    const auto pressedAgain = [&](QWidget *d) {
        sendKeyAt(d, QEvent::KeyRelease, Qt::Key_Return, now += 100);
        sendKeyAt(d, QEvent::KeyPress, Qt::Key_Return, now += 400);
    };
    QStringList open;
    QString statusWhileHeld;
    Finger finger({
        [&](QWidget *d) {
            open << static_cast<Support::TfrmMensagem *>(d)->text();
            held(d);
            statusWhileHeld = t.statusOf(nr);
        },
        [&](QWidget *d) { pressedAgain(d); }, // the question, still open: yes
    });
    sendKeyAt(t.keyboardTarget(), QEvent::KeyPress, Qt::Key_Return, now);
    sendKeyAt(t.keyboardTarget(), QEvent::KeyRelease, Qt::Key_Return, now += 50);
    // the finish is the worker's: its answer and the refresh after it
    EXPECT_TRUE(t.board->settle());

    EXPECT_TRUE(finger.done());
    EXPECT_EQ(statusWhileHeld, QStringLiteral("1")) << "the held Enter answered the question";
    EXPECT_EQ(t.statusOf(nr), QStringLiteral("4"));
    // The notice closes by itself; the Enter still held does not close it, a fresh key does and
    // does nothing else.
    auto *notice = qobject_cast<Support::TfrmMensagem *>(Support::DialogService::openDialog());
    ASSERT_TRUE(notice && notice->isFlash());
    open << notice->text();
    held(t.keyboardTarget());
    EXPECT_TRUE(notice->isVisible()) << "a held key's repeat closed the notice";
    // the order now in the finished one's slot is selected for the next Enter
    const QList<int> selected = t.borders();
    EXPECT_EQ(selected, QList<int>{1});
    t.press(Tecla::Kp6);
    EXPECT_EQ(Support::DialogService::openDialog(), nullptr);
    EXPECT_EQ(t.borders(), selected) << "the key that closed the notice moved the selection";
    EXPECT_EQ(open, (QStringList{QStringLiteral("Confirma finalização do pedido %1 ?").arg(nr),
                                 QStringLiteral("Pedido finalizado com sucesso.")}));
}

// --- the keypad with Num Lock off

TEST(IntervalField, TakesTheKeypadDigitsWithNumLockOff)
{
    CommandsTest t;
    t.start();
    TfrmContrPed &w = t.w();
    t.doubleClick(Image1(w));
    ASSERT_EQ(QApplication::focusWidget(), edtTimer(w));

    // Num Lock off: each keypad key comes with its second meaning
    const Qt::Key secondMeaning[] = {Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Left,
                                     Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home, Qt::Key_Up,       Qt::Key_PageUp};
    edtTimer(w)->clear();
    for (const int digit : {9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
        QTest::keyClick(edtTimer(w), secondMeaning[digit], Qt::KeypadModifier);
    EXPECT_EQ(edtTimer(w)->text(), QStringLiteral("9876543210"));

    edtTimer(w)->clear();
    QTest::keyClick(edtTimer(w), Qt::Key_Down, Qt::KeypadModifier);
    QTest::keyClick(edtTimer(w), Qt::Key_Clear, Qt::KeypadModifier);
    t.press(Tecla::Enter);
    EXPECT_TRUE(panTimer(w)->isHidden());
    EXPECT_EQ(w.refreshTimer()->interval(), 25000);
    // the same keys off the keypad still edit the text
    t.doubleClick(Image1(w));
    QTest::keyClick(edtTimer(w), Qt::Key_End);
    QTest::keyClick(edtTimer(w), Qt::Key_Left);
    QTest::keyClick(edtTimer(w), Qt::Key_7);
    EXPECT_EQ(edtTimer(w)->text(), QStringLiteral("275"));
}

// --- where the keys go once a dialog or a panel is over

/// A fresh press of key on the dialog: the finger left the key that opened it.
void answerWith(QWidget *dialog, int key)
{
    Platform::releaseToolkitKey(dialog, key);
    Platform::sendToolkitKey(dialog, key);
}

TEST(KeyboardAfterADialog, GoesBackToTheBoardOrTheRecoveryList)
{
    const auto board = boardWithRealDialogs(3);
    CommandsTest &t = *board;
    TfrmContrPed &w = t.w();
    // The board is the active window and no control of it holds the keys, or the one named.
    const auto keysGoTo = [&](QWidget *control) {
        QCoreApplication::processEvents();
        const bool board = QApplication::activeWindow() == &w;
        QWidget *focus = QApplication::focusWidget();
        return board && (control ? focus == control : (!focus || focus == &w));
    };

    {   // the exit question answered no: the board
        Finger finger({[](QWidget *d) { answerWith(d, Tecla::Kp0); }});
        t.press(Tecla::Kp1);
        EXPECT_TRUE(finger.done());
        EXPECT_TRUE(keysGoTo(nullptr));
    }
    {   // a finish asked and told (by a notice that closes by itself): the board
        Finger finger({[](QWidget *d) { answerWith(d, Tecla::Enter); }});
        t.press(Tecla::Kp6);
        t.press(Tecla::Enter);
        EXPECT_TRUE(finger.done());
        EXPECT_TRUE(keysGoTo(nullptr));
    }
    {   // a recovery asked and told from the list: the list, with its current row
        ASSERT_TRUE(BoardFixture::waitUntil([] { return !Support::DialogService::openDialog(); }, 5000));
        t.setStatus(t.orderIn(1), QStringLiteral("4"));
        t.press(Tecla::Kp9);
        ASSERT_EQ(w.recoveryTable()->recordCount(), 2);
        Finger finger({[](QWidget *d) { answerWith(d, Tecla::Enter); }});
        t.press(Tecla::Enter);
        EXPECT_TRUE(finger.done());
        EXPECT_TRUE(keysGoTo(dbgProd(w)));
        EXPECT_EQ(dbgProd(w)->currentIndex().row(), 0);
    }
    {   // keypad 0 first closes the notice that is still up, then the list: the board, whose
        // keys act again
        ASSERT_NE(Support::DialogService::openDialog(), nullptr);
        t.press(Tecla::Kp0);
        EXPECT_FALSE(panProd(w)->isHidden()) << "the key that closed the notice closed the list too";
        t.press(Tecla::Kp0);
        EXPECT_TRUE(panProd(w)->isHidden());
        EXPECT_TRUE(keysGoTo(nullptr));
        // the finish left the next order selected in slot 1; keypad 6 moves on from it
        ASSERT_EQ(w.selectedSlot(), QStringLiteral("1"));
        t.press(Tecla::Kp6);
        EXPECT_EQ(w.selectedSlot(), QStringLiteral("2"));
    }
}

} // namespace
