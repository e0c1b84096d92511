#include "platform/Failure.h"
#include "platform/Worker.h"
#include "platform/ui/ComponentFinder.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/HeldKeys.h"
#include "platform/ui/ToolkitKeySender.h"
#include "platform/ui/ToolkitKeys.h"
#include "platform/ui/WindowRegion.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

#include <memory>
#include <stdexcept>

using namespace Platform;

namespace {

TEST(ComponentFinder, IgnoresLetterCaseAndSearchesAllDescendants)
{
    QWidget form;
    auto *panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("panSlot1"));
    auto *timer = new QTimer(panel);
    timer->setObjectName(QStringLiteral("timCol1"));
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("lblTimerCol1"));
    auto *grid = new QWidget(&form);
    grid->setObjectName(QStringLiteral("dbgPedido3"));

    struct Case { QString name; QObject *expected; };
    for (const Case &c : {Case{QStringLiteral("TimCol") + QStringLiteral("1"), timer},
                          Case{QStringLiteral("timcol1"), timer},
                          Case{QStringLiteral("DBGPEDIDO3"), grid},
                          Case{QStringLiteral("lblTimerCol1"), label},
                          Case{QStringLiteral("blsBordaCol"), nullptr},
                          Case{QStringLiteral("timCol"), nullptr},
                          Case{QStringLiteral("timCol12"), nullptr},
                          Case{QString(), nullptr}})
        EXPECT_EQ(findComponent(&form, c.name), c.expected) << c.name.toStdString();
}

TEST(ComponentFinder, AnswersFollowRenamesRemovalsAndMoves)
{
    QWidget form;
    QWidget elsewhere;
    auto *first = new QLabel(&form);
    first->setObjectName(QStringLiteral("lblCol1"));
    ASSERT_EQ(findComponent(&form, QStringLiteral("LBLCOL1")), first);

    first->setObjectName(QStringLiteral("lblCol9"));
    EXPECT_EQ(findComponent(&form, QStringLiteral("lblCol1")), nullptr);
    EXPECT_EQ(findComponent(&form, QStringLiteral("lblcol9")), first);

    auto *second = new QLabel(&form);
    second->setObjectName(QStringLiteral("lblCol1"));
    EXPECT_EQ(findComponent(&form, QStringLiteral("lblCol1")), second);
    delete second;
    EXPECT_EQ(findComponent(&form, QStringLiteral("lblCol1")), nullptr);

    first->setParent(&elsewhere);
    EXPECT_EQ(findComponent(&form, QStringLiteral("lblCol9")), nullptr);
    EXPECT_EQ(findComponent(&elsewhere, QStringLiteral("lblCol9")), first);
}

TEST(ComponentFinder, TypedLookupChecksTheType)
{
    QWidget form;
    auto *label = new QLabel(&form);
    label->setObjectName(QStringLiteral("lblTimerCol2"));
    auto *timer = new QTimer(&form);
    timer->setObjectName(QStringLiteral("timCol2"));
    EXPECT_EQ(findComponent<QLabel>(&form, QStringLiteral("LBLTIMERCOL2")), label);
    EXPECT_EQ(findComponent<QTimer>(&form, QStringLiteral("timcol2")), timer);
    EXPECT_EQ(findComponent<QLabel>(&form, QStringLiteral("timCol2")), nullptr);
    EXPECT_EQ(findComponent<QLabel>(nullptr, QStringLiteral("timCol2")), nullptr);
}

class Guard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFailureReporter([this](const QString &m) { reported.append(m); });
    }
    void TearDown() override { setFailureReporter(nullptr); }
    QStringList reported;
};

TEST_F(Guard, ReportsEachKindOfFailureOnce)
{
    struct Case { std::function<void()> handler; QString message; };
    const QList<Case> cases = {
        {[] { throw Failure(QStringLiteral("Campo 'X' não encontrado.")); }, QStringLiteral("Campo 'X' não encontrado.")},
        {[] { throw DatabaseFailure(QStringLiteral("conexão perdida"), true); }, QStringLiteral("conexão perdida")},
        {[] { throw std::runtime_error("falha interna"); }, QStringLiteral("falha interna")},
        {[] { throw 42; }, QStringLiteral("Ocorreu um erro inesperado.")},
    };
    for (const Case &c : cases) {
        reported.clear();
        guarded(c.handler);
        EXPECT_EQ(reported, QStringList{c.message});
    }
}

TEST_F(Guard, SilentAbortAndSuccessReportNothing)
{
    bool ran = false;
    guarded([&] { ran = true; });
    guarded([] { throw SilentAbort(); });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(Guard, NestedGuardReportsOnceAndOuterHandlerGoesOn)
{
    bool after = false;
    guarded([&] {
        guarded([] { throw Failure(QStringLiteral("interna")); });
        after = true;
    });
    EXPECT_TRUE(after);
    EXPECT_EQ(reported, QStringList{QStringLiteral("interna")});
}

TEST_F(Guard, FailureWhileReportingIsReportedToo)
{
    // A dialog opened by the reporter runs its own event loop; a handler failing there is
    // reported as well, and a reporter that throws or is replaced meanwhile breaks nothing.
    bool inner = false;
    setFailureReporter([&](const QString &m) {
        reported.append(m);
        if (!inner) {
            inner = true;
            guarded([] { throw Failure(QStringLiteral("durante o aviso")); });
            setFailureReporter([&](const QString &x) { reported.append(QStringLiteral("novo:") + x); throw 1; });
        }
    });
    guarded([] { throw Failure(QStringLiteral("primeira")); });
    guarded([] { throw Failure(QStringLiteral("segunda")); });
    EXPECT_EQ(reported, (QStringList{QStringLiteral("primeira"), QStringLiteral("durante o aviso"),
                                     QStringLiteral("novo:segunda")}));
}

TEST(WindowRegion, RoundedCornersOfFortyPixels)
{
    QWidget w;
    setRoundedRegion(&w, 1024, 768, 40, 40);
    const QRegion mask = w.mask();
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 1024, 768));
    struct Case { QPoint p; bool inside; };
    for (const Case c : {Case{{0, 0}, false}, Case{{2, 2}, false}, Case{{1023, 0}, false},
                         Case{{0, 767}, false}, Case{{1021, 765}, false},
                         Case{{20, 20}, true}, Case{{512, 0}, true}, Case{{0, 384}, true},
                         Case{{1023, 384}, true}, Case{{512, 767}, true}, Case{{512, 384}, true},
                         Case{{1024, 384}, false}, Case{{512, 768}, false}})
        EXPECT_EQ(mask.contains(c.p), c.inside) << c.p.x() << ',' << c.p.y();
}

struct KeyCase { int key; Qt::KeyboardModifiers modifiers; int code; };

TEST(ToolkitKeys, MapsQtKeysToBoardCodes)
{
    const Qt::KeyboardModifiers kp = Qt::KeypadModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const QList<KeyCase> cases = {
        {Qt::Key_Return, none, 13}, {Qt::Key_Enter, kp, 13}, {Qt::Key_Enter, none, 13},
        {Qt::Key_Escape, none, 27},
        {Qt::Key_Left, none, 37}, {Qt::Key_Up, none, 38}, {Qt::Key_Right, none, 39}, {Qt::Key_Down, none, 40},
        {Qt::Key_Left, kp, 37}, {Qt::Key_Down, kp, 40},
        {Qt::Key_0, kp, 96}, {Qt::Key_1, kp, 97}, {Qt::Key_5, kp, 101}, {Qt::Key_9, kp, 105},
        {Qt::Key_0, none, 48}, {Qt::Key_1, none, 49}, {Qt::Key_9, none, 57},
        // keypad with Num Lock off: still the digits; the same keys off the keypad are not
        {Qt::Key_Insert, kp, 96}, {Qt::Key_End, kp, 97}, {Qt::Key_Clear, kp, 101}, {Qt::Key_PageUp, kp, 105},
        {Qt::Key_PageDown, kp, 99}, {Qt::Key_Home, kp, 103},
        {Qt::Key_Insert, none, 0}, {Qt::Key_PageUp, none, 0}, {Qt::Key_End, none, 0},
        // keys outside the table are no code at all, whatever their value's low bits say
        {Qt::Key_NumLock, none, 0}, {Qt::Key_ScrollLock, none, 0}, {Qt::Key_Back, none, 0},
        {Qt::Key_Forward, none, 0}, {Qt::Key_VolumeUp, none, 0}, {Qt::Key_F1, none, 0},
        {Qt::Key_Tab, none, 0}, {Qt::Key_Delete, none, 0}, {Qt::Key_Plus, none, 0}, {Qt::Key_Minus, none, 0},
        {Qt::Key_A, none, 0}, {Qt::Key_Slash, none, 0}, {Qt::Key_Period, none, 0}, {Qt::Key_Comma, none, 0},
        // the keypad's / and its decimal key (a point, a comma on a Brazilian keypad, Delete with
        // Num Lock off) start the bulk finish together
        {Qt::Key_Slash, kp, 111}, {Qt::Key_Period, kp, 110}, {Qt::Key_Comma, kp, 110}, {Qt::Key_Delete, kp, 110},
        // the keypad's + and - page a slot's lines
        {Qt::Key_Plus, kp, 107}, {Qt::Key_Minus, kp, 109}, {Qt::Key_Asterisk, kp, 106}, {Qt::Key_Asterisk, none, 0},
        {Qt::Key_Percent, none, 0}, {Qt::Key_ParenLeft, none, 0}, {Qt::Key_QuoteLeft, none, 0},
    };
    for (const KeyCase &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(toolkitKeyCode(&e), c.code) << std::hex << c.key << " mod " << int(c.modifiers);
    }
}

TEST(ToolkitKeys, KeypadDigitWhateverNumLockSays)
{
    const Qt::KeyboardModifiers kp = Qt::KeypadModifier;
    const QList<KeyCase> cases = {
        // Num Lock on
        {Qt::Key_0, kp, 0}, {Qt::Key_4, kp, 4}, {Qt::Key_9, kp, 9},
        // Num Lock off: the second meanings, arrows included
        {Qt::Key_Insert, kp, 0}, {Qt::Key_End, kp, 1}, {Qt::Key_Down, kp, 2}, {Qt::Key_PageDown, kp, 3},
        {Qt::Key_Left, kp, 4}, {Qt::Key_Clear, kp, 5}, {Qt::Key_Right, kp, 6}, {Qt::Key_Home, kp, 7},
        {Qt::Key_Up, kp, 8}, {Qt::Key_PageUp, kp, 9},
        // no keypad digit
        {Qt::Key_0, Qt::NoModifier, -1}, {Qt::Key_Down, Qt::NoModifier, -1}, {Qt::Key_Insert, Qt::NoModifier, -1},
        {Qt::Key_Enter, kp, -1}, {Qt::Key_Delete, kp, -1}, {Qt::Key_Plus, kp, -1},
    };
    for (const KeyCase &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(keypadDigit(&e), c.code) << std::hex << c.key << " mod " << int(c.modifiers);
    }
}

// An X server sends a held key's repeat as a release and a press at the same instant; when Qt
// cannot pair them it delivers both unmarked. The press is still a repeat.
TEST(HeldKeys, AReleaseAndAPressAtOneInstantAreARepeat)
{
    HeldKeys::watch();
    QWidget board, dialog;
    board.show();
    dialog.show();
    const auto send = [&](QWidget *to, QEvent::Type type, quint64 time, bool marked = false) {
        QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, 36, 0xff0d, 0, QString(), marked);
        e.setTimestamp(time);
        QCoreApplication::sendEvent(to, &e);
        return HeldKeys::isRepeat(&e);
    };

    EXPECT_FALSE(send(&board, QEvent::KeyPress, 1000)) << "a fresh press";
    // held: the repeats come to the dialog that the press opened, the first release to the board
    send(&board, QEvent::KeyRelease, 1660);
    EXPECT_TRUE(send(&dialog, QEvent::KeyPress, 1660)) << "the repeat Qt did not mark";
    send(&dialog, QEvent::KeyRelease, 1700, true);
    EXPECT_TRUE(send(&dialog, QEvent::KeyPress, 1700, true)) << "the repeat Qt marked";
    send(&dialog, QEvent::KeyRelease, 1740);
    EXPECT_TRUE(send(&dialog, QEvent::KeyPress, 1740));
    // the finger leaves the key and presses it again
    send(&dialog, QEvent::KeyRelease, 1850);
    EXPECT_FALSE(send(&dialog, QEvent::KeyPress, 2400));
    send(&dialog, QEvent::KeyRelease, 2500);
    // without the platform's time only Qt's mark tells
    EXPECT_FALSE(send(&dialog, QEvent::KeyPress, 0));
    EXPECT_TRUE(send(&dialog, QEvent::KeyPress, 0, true));
}

class KeyRecorder : public QWidget
{
public:
    QList<int> codes;

protected:
    void keyPressEvent(QKeyEvent *e) override { codes.append(toolkitKeyCode(e)); }
};

TEST(ToolkitKeys, SenderRoundTrips)
{
    const QList<int> codes = {13, 27, 37, 38, 39, 40, 96, 100, 105, 48, 53, 57};
    KeyRecorder w;
    w.show();
    for (int code : codes)
        sendToolkitKey(&w, code);
    EXPECT_EQ(w.codes, codes);
}

// The worker runs its jobs on its own thread, in order, with the state it made there; the
// caller's thread answers its own timers while a job handed over runs; results and failures
// come back.
TEST(Worker, RunsJobsOnItsThreadWhileTheCallersThreadGoesOn)
{
    const QThread *caller = QThread::currentThread();
    const QThread *stateMadeOn = nullptr;
    const QThread *stateReleasedOn = nullptr;
    QList<const QThread *> ranOn;
    {
        QObject receiver;
        Worker worker([&] {
            stateMadeOn = QThread::currentThread();
            return std::shared_ptr<void>(new int(0), [&](void *state) {
                stateReleasedOn = QThread::currentThread();
                delete static_cast<int *>(state);
            });
        });
        // the job waits until the caller's thread has answered a timer: with the caller blocked
        // it would wait out its bound
        QAtomicInt fired;
        QTimer::singleShot(0, [&] { fired.storeRelease(1); });
        std::optional<bool> answered;
        worker.post(
            &receiver,
            [&] {
                ranOn << QThread::currentThread();
                for (int i = 0; i < 1000 && !fired.loadAcquire(); ++i)
                    QThread::msleep(10);
                return bool(fired.loadAcquire());
            },
            [&](bool result) { answered = result; });
        for (int i = 0; i < 2000 && !answered; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        ASSERT_TRUE(answered.has_value());
        EXPECT_TRUE(*answered) << "the caller's thread did not answer its timer during the job";
        EXPECT_EQ(worker.run([] { return QStringLiteral("pronto"); }), QStringLiteral("pronto"));
        EXPECT_THROW(worker.run([] { throw Failure(QStringLiteral("falha no trabalho")); }), Failure);
        worker.run([&] {
            ranOn << QThread::currentThread();
            // a job that hands work to its own worker runs it at once
            worker.run([&] { ranOn << QThread::currentThread(); });
        });
        EXPECT_EQ(stateReleasedOn, nullptr);
    }
    ASSERT_EQ(ranOn.size(), 3);
    EXPECT_NE(ranOn[0], caller);
    EXPECT_EQ(ranOn[1], ranOn[0]);
    EXPECT_EQ(ranOn[2], ranOn[0]);
    EXPECT_EQ(stateMadeOn, ranOn[0]);
    EXPECT_EQ(stateReleasedOn, ranOn[0]) << "the thread's state goes on its own thread";
}

// A job handed over without waiting: the caller goes on at once, the job runs in turn with the
// waited ones, and its result comes back on the receiver's thread from its event loop; a
// receiver gone by then hears nothing.
TEST(Worker, PostedJobsRunInTurnAndAnswerOnTheReceiversThread)
{
    const QThread *caller = QThread::currentThread();
    // before the worker, so that it outlives the worker's last answer to it
    QObject receiver;
    Worker worker;
    QAtomicInt release;
    QList<QString> order;  // touched by one thread at a time: the jobs run one after another
    const QThread *answeredOn = nullptr;
    QString answer;
    worker.post(
        &receiver,
        [&] {
            // holds the worker until the caller, which did not wait, says so
            for (int i = 0; i < 1000 && !release.loadAcquire(); ++i)
                QThread::msleep(5);
            order << (release.loadAcquire() ? QStringLiteral("posted") : QStringLiteral("the caller waited"));
            return QStringLiteral("feito");
        },
        [&](QString result) {
            answeredOn = QThread::currentThread();
            answer = result;
        });
    release.storeRelease(1);
    worker.run([&] { order << QStringLiteral("waited"); });
    EXPECT_EQ(order, QStringList({QStringLiteral("posted"), QStringLiteral("waited")}));
    for (int i = 0; i < 100 && answer.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answer, QStringLiteral("feito"));
    EXPECT_EQ(answeredOn, caller);

    // (run() would take the answer in its own loop: the caller waits without one here)
    bool heard = false;
    auto gone = std::make_unique<QObject>();
    worker.post(gone.get(), [] { return 1; }, [&](int) { heard = true; });
    QSemaphore queued;
    worker.post(&receiver, [&] { queued.release(); return 0; }, [](int) {});
    queued.acquire();  // the first job is done and its answer queued
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

} // namespace
