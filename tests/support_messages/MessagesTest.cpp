/*
 * Checks the message calls and the window behind them at three levels. Tests on the Scripted
 * fixture swap in a service that records each request and answers from a queue, so what the calls
 * ask can be read back without a window. The Dialog tests build TfrmMensagem directly and drive it
 * with keys and the mouse. The RealService tests remove any installed service, so a call reaches
 * the production one, which blocks in a modal window unless KIV_DIALOGS asks for printing. The
 * installed service, the failure reporter and that variable outlive a single call, so tests set
 * what they rely on first.
 */
#include "platform/Failure.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/HeldKeys.h"
#include "platform/ui/ToolkitKeySender.h"
#include "support/DialogService.h"
#include "support/Mensagem.h"
#include "support/TfrmMensagem.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace Support;

namespace {

// Both rows share the order number and differ only in the integer column, so comparing rows
// notices one that is lost, doubled or out of order.
Platform::DataPacket samplePacket()
{
    Platform::DataPacket p;
    p.columns = {{QStringLiteral("NRPEDIDOKIV"), Platform::FieldType::String, 10},
                 {QStringLiteral("NRITPEDIDOKIV"), Platform::FieldType::Integer, 0}};
    p.rows = {{QStringLiteral("0000000042"), qlonglong(1)}, {QStringLiteral("0000000042"), qlonglong(2)}};
    return p;
}

class Scripted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto s = std::make_unique<ScriptedDialogService>();
        // The plain pointer must be taken before the move: ownership goes to DialogService and s
        // is empty afterwards.
        service = s.get();
        DialogService::install(std::move(s));
    }
    void TearDown() override
    {
        // From here the fixture's pointer must not be used. The reporter is cleared too, because
        // some tests install one and it would otherwise stay for the tests that follow.
        DialogService::install(nullptr);
        Platform::setFailureReporter(nullptr);
    }
    // Not owned; usable only between SetUp and TearDown.
    ScriptedDialogService *service = nullptr;
};

TEST_F(Scripted, MensagemPassesEveryArgumentAndTheAnswer)
{
    // Questions take answers from the front: true goes to the first call, false to the second,
    // which leaves the queue empty.
    service->answers = {true, false};
    EXPECT_TRUE(Mensagem(QStringLiteral("Deseja sair do sistema?"), QString(), QStringLiteral("N"),
                         QStringLiteral("S"), 0, QString(), QStringLiteral("ESQ7"), 0, nullptr));
    EXPECT_FALSE(Mensagem(QStringLiteral("Confirma?"), QString(), QStringLiteral("N"), QStringLiteral("S"), 1,
                          QString(), QString(), 0, nullptr));
    // A notice takes no answer from the queue; an empty queue answers no.
    service->answers = {true};
    Mensagem(QStringLiteral("Pedido finalizado com sucesso."), QString(), QStringLiteral("N"),
             QStringLiteral("N"), 0, QString(), QString(), 0, nullptr);
    EXPECT_EQ(service->answers, QList<bool>{true});
    service->answers.clear();
    EXPECT_FALSE(Mensagem(QStringLiteral("Outra?"), QString(), QStringLiteral("N"), QStringLiteral("S"), 0,
                          QString(), QString(), 0, nullptr));

    // Every call is recorded, including the notice and the question that found no answer. The
    // assertion stops the test before the indexing below could run past the list.
    ASSERT_EQ(service->shown.size(), 4);
    const DialogRequest &r = service->shown[0];
    EXPECT_EQ(r.text, QStringLiteral("Deseja sair do sistema?"));
    EXPECT_EQ(r.t3, QStringLiteral("N"));
    EXPECT_EQ(r.questionFlag, QStringLiteral("S"));
    EXPECT_EQ(r.messageType, 0);
    EXPECT_EQ(r.schemeId, QStringLiteral("ESQ7"));
    EXPECT_EQ(service->shown[1].messageType, 1);
    EXPECT_EQ(service->shown[2].questionFlag, QStringLiteral("N"));
}

TEST_F(Scripted, MensagemMetodoReturnsThePacketAndShowsNothing)
{
    // A successful result hands its packet through unchanged, so the rows can be compared with the
    // ones put in.
    const Platform::DataPacket packet = samplePacket();
    const Platform::DataPacket got = MensagemMetodo(ServiceResult(packet), true, 0, QStringLiteral("getPedido"),
                                                    QStringLiteral("Cli_Ovt05200"), QStringLiteral("01"), QString());
    ASSERT_EQ(got.columns.size(), 2);
    EXPECT_EQ(got.columns[0].name, QStringLiteral("NRPEDIDOKIV"));
    EXPECT_EQ(got.rows, packet.rows);
    EXPECT_TRUE(service->shown.isEmpty());
}

TEST_F(Scripted, MensagemMetodoOnEmptyReturnsEmptyPacket)
{
    // A default ServiceResult counts as a success without data, not as a failure: nothing is
    // thrown, and the caller must cope with a packet that has no columns.
    const Platform::DataPacket got = MensagemMetodo(ServiceResult(), true, 0, QStringLiteral("setFinalizaPedidos"),
                                                    QStringLiteral("Cli_Ovt05200"), QStringLiteral("01"), QString());
    EXPECT_TRUE(got.columns.isEmpty());
    EXPECT_TRUE(got.rows.isEmpty());
    EXPECT_TRUE(service->shown.isEmpty());
}

TEST_F(Scripted, MensagemMetodoShowsFailureOnceThenAbortsSilently)
{
    // The field where is the middle line expected in the report: the detail, followed by " -
    // código " and the code when there is one. With "01" and an empty code it is just "01".
    struct Case { const char *detail; const char *code; const char *where; };
    for (const Case c : {Case{"01 - 0000000042 - 3 - 013000", "002", "01 - 0000000042 - 3 - 013000 - código 002"},
                         Case{"01", "", "01"}}) {
        // The records would otherwise pile up over the passes, and the check for exactly one
        // dialog would fail on the second.
        service->shown.clear();
        EXPECT_THROW(MensagemMetodo(ServiceResult::failure(QStringLiteral("relation \"PEDIDOKIV\" does not exist")),
                                    true, 0, QStringLiteral("setUpdStatusVenda"), QStringLiteral("Cli_Ovt05200"),
                                    QString::fromUtf8(c.detail), QString::fromUtf8(c.code)),
                     Platform::SilentAbort);
        // The dialog is shown before the exception leaves MensagemMetodo, so the record is already
        // there when the throw has been caught.
        ASSERT_EQ(service->shown.size(), 1) << c.detail;
        const DialogRequest &r = service->shown[0];
        EXPECT_EQ(r.messageType, 3);
        EXPECT_EQ(r.questionFlag, QStringLiteral("N"));
        EXPECT_EQ(r.text, QStringLiteral("Falha em setUpdStatusVenda (Cli_Ovt05200)\n") + QString::fromUtf8(c.where)
                              + QStringLiteral("\n\nrelation \"PEDIDOKIV\" does not exist"));
    }
}

// The report's words, as the refresh job hands them back for the top bar and MensagemMetodo
// shows them.
TEST_F(Scripted, TheFailureReportNamesTheServiceUnitAndDetailAndMensagemMetodoShowsIt)
{
    EXPECT_EQ(failureReport(QStringLiteral("getPedido"), QStringLiteral("Cli_Ovt05200"), QStringLiteral("01"), QString(),
                            QStringLiteral("database is locked")),
              QStringLiteral("Falha em getPedido (Cli_Ovt05200)\n01\n\ndatabase is locked"));
    // Building the report only returns text; showing it is left to MensagemMetodo, whose dialog
    // must carry the same words.
    EXPECT_TRUE(service->shown.isEmpty());
    EXPECT_THROW(MensagemMetodo(ServiceResult::failure(QStringLiteral("database is locked")), true, 0,
                                QStringLiteral("getPedido"), QStringLiteral("Cli_Ovt05200"), QStringLiteral("01"), QString()),
                 Platform::SilentAbort);
    ASSERT_EQ(service->shown.size(), 1);
    EXPECT_EQ(service->shown[0].text, QStringLiteral("Falha em getPedido (Cli_Ovt05200)\n01\n\ndatabase is locked"));
}

TEST_F(Scripted, SilentAbortFromMensagemMetodoPassesTheGuardWithoutSecondDialog)
{
    // With the reporter in place a Platform::Failure leaving the guarded step would open a dialog.
    // MensagemMetodo has already shown its own, so it throws SilentAbort, which the guard swallows
    // without reporting.
    installFailureReporter();
    Platform::guarded([] {
        MensagemMetodo(ServiceResult::failure(QStringLiteral("sem conexão")), true, 0, QStringLiteral("getPedido"),
                       QStringLiteral("Cli_Ovt05200"), QStringLiteral("01"), QString());
        // Reached only if MensagemMetodo returned instead of throwing.
        ADD_FAILURE() << "the step must end at the failure";
    });
    ASSERT_EQ(service->shown.size(), 1);
    EXPECT_TRUE(service->shown[0].text.endsWith(QStringLiteral("sem conexão")));
}

TEST_F(Scripted, InstalledReporterShowsFailureAsErrorNotice)
{
    installFailureReporter();
    // The guard catches the Failure and hands its message to the reporter, which shows it as a
    // type 3 notice, the type that the window titles "Erro".
    Platform::guarded([] { throw Platform::Failure(QStringLiteral("Campo 'X' não encontrado.")); });
    ASSERT_EQ(service->shown.size(), 1);
    EXPECT_EQ(service->shown[0].text, QStringLiteral("Campo 'X' não encontrado."));
    EXPECT_EQ(service->shown[0].messageType, 3);
    EXPECT_EQ(service->shown[0].questionFlag, QStringLiteral("N"));
    EXPECT_TRUE(service->shown[0].schemeId.isEmpty());
}

TEST_F(Scripted, OnShowRunsWhileTheDialogIsOpen)
{
    int nested = 0;
    // The text check keeps the hook from answering the inner notice with yet another one, which
    // could recurse without end.
    service->onShow = [&](const DialogRequest &r) {
        if (r.text == QStringLiteral("externa")) {
            ++nested;
            Mensagem(QStringLiteral("interna"), QString(), QStringLiteral("N"), QStringLiteral("N"), 0, QString(),
                     QString(), 0, nullptr);
        }
    };
    // One answer is enough for both dialogs: the inner one is a notice and leaves the queue alone,
    // so true is still there for the outer question.
    service->answers = {true};
    EXPECT_TRUE(Mensagem(QStringLiteral("externa"), QString(), QStringLiteral("N"), QStringLiteral("S"), 0, QString(),
                         QString(), 0, nullptr));
    EXPECT_EQ(nested, 1);
    // The outer request is recorded before its hook runs, hence "externa" at index 0 and "interna"
    // at 1.
    ASSERT_EQ(service->shown.size(), 2);
    EXPECT_EQ(service->shown[1].text, QStringLiteral("interna"));
}

// Sets only the fields the window tests depend on; the others keep their defaults. The flag "S"
// makes a question with two buttons, "N" a notice with one.
DialogRequest request(const char *text, const char *flag, int type)
{
    DialogRequest r;
    r.text = QString::fromUtf8(text);
    r.t3 = QStringLiteral("N");
    r.questionFlag = QString::fromUtf8(flag);
    r.messageType = type;
    return r;
}

// Open means that the key was ignored and the window is still waiting.
enum class Outcome { Open, Yes, No };
struct KeyCase { const char *name; int code; bool question; Outcome outcome; };

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, KeypadAnswers)
{
    const KeyCase c = GetParam();
    TfrmMensagem dialog(request("Deseja sair do sistema?", c.question ? "S" : "N", 0));
    dialog.show();
    Platform::sendToolkitKey(&dialog, c.code);
    // Visibility has to be checked first: a QDialog that nobody has answered already reports
    // Rejected, so an ignored key would otherwise look like No.
    const Outcome got = dialog.isVisible() ? Outcome::Open
                      : dialog.result() == QDialog::Accepted ? Outcome::Yes : Outcome::No;
    EXPECT_EQ(got, c.outcome);
}

// Keypad 0 (96) answers no while the 0 of the main row (48) does nothing, so the two codes must
// stay distinct. A notice also tells Enter from Esc in its result, although it has a single
// button.
INSTANTIATE_TEST_SUITE_P(Cases, DialogKeys, ::testing::Values(
    KeyCase{"question Enter", 13, true, Outcome::Yes},
    KeyCase{"question keypad 0", 96, true, Outcome::No},
    KeyCase{"question Esc", 27, true, Outcome::No},
    KeyCase{"question main 0", 48, true, Outcome::Open},
    KeyCase{"question keypad 1", 97, true, Outcome::Open},
    KeyCase{"notice Enter", 13, false, Outcome::Yes},
    KeyCase{"notice Esc", 27, false, Outcome::No},
    KeyCase{"notice main 0", 48, false, Outcome::Open}));

// A held key's repeats answer nothing; only a fresh press does.
TEST(Dialog, AutoRepeatedKeysLeaveItOpen)
{
    struct Case { const char *flag; int code; };
    // Each of these keys closes its kind of window when freshly pressed, as the last step of the
    // pass proves, so staying open can only be due to the repeats being ignored.
    for (const Case c : {Case{"S", 13}, Case{"S", 96}, Case{"S", 27}, Case{"N", 13}, Case{"N", 27}}) {
        TfrmMensagem dialog(request("Confirma?", c.flag, 0));
        dialog.show();
        for (int i = 0; i < 10; ++i)
            Platform::repeatToolkitKey(&dialog, c.code);
        EXPECT_TRUE(dialog.isVisible()) << c.flag << ' ' << c.code;
        Platform::sendToolkitKey(&dialog, c.code);
        EXPECT_FALSE(dialog.isVisible()) << c.flag << ' ' << c.code;
    }
}

// Enter pressed on the board opens the question and stays down: the X server sends its repeats
// as a release and a press at one instant, which Qt does not always mark. None answers; the
// press after the finger has left the key does.
TEST(Dialog, KeyHeldWhenItOpensAnswersOnlyOnceReleasedAndPressedAgain)
{
    // Has to run before the first press, so that the key going down on the board is seen before
    // the dialog exists.
    Platform::HeldKeys::watch();
    QWidget board;
    board.show();
    using Platform::sendKeyAt;
    // The main Enter and the keypad's arrive as different Qt keys, and the keypad one carries a
    // modifier, so each gets its own pass.
    for (const auto &[key, mods] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        SCOPED_TRACE(key);
        sendKeyAt(&board, QEvent::KeyPress, key, 1000, mods);
        TfrmMensagem dialog(request("Confirma?", "S", 0));
        dialog.show();
        sendKeyAt(&board, QEvent::KeyRelease, key, 1660, mods); // still on its way to the board
        sendKeyAt(&dialog, QEvent::KeyPress, key, 1660, mods);
        // Twenty pairs, at 1700, 1740 and so on up to 2460. In each the release and the press
        // carry the same timestamp, which is what tells a repeat from a finger that lifted and
        // came back.
        for (quint64 at = 1700; at < 2500; at += 40) {
            sendKeyAt(&dialog, QEvent::KeyRelease, key, at, mods);
            sendKeyAt(&dialog, QEvent::KeyPress, key, at, mods);
        }
        EXPECT_TRUE(dialog.isVisible());
        // This release has no press at its own instant; the next one comes 550 later, so it counts
        // as new and answers yes.
        sendKeyAt(&dialog, QEvent::KeyRelease, key, 2550, mods);
        sendKeyAt(&dialog, QEvent::KeyPress, key, 3100, mods);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Lets the key go again, so the next pass does not start with it still recorded as down.
        sendKeyAt(&board, QEvent::KeyRelease, key, 3200, mods);
    }
}

TEST(Dialog, KeypadEnterKeyAnswersYes)
{
    TfrmMensagem dialog(request("Confirma?", "S", 1));
    dialog.show();
    // Goes through a plain Qt key event instead of a toolkit code, covering the key and modifier
    // as the keypad delivers them.
    QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(Dialog, KeypadZeroWithNumLockOffAnswersNo)
{
    // With Num Lock off keypad 0 arrives as the keypad's Insert.
    TfrmMensagem dialog(request("Confirma?", "S", 1));
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Insert, Qt::KeypadModifier);
    // Checked as well as the result, because Rejected is also what an unanswered dialog reports.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(Dialog, EnterAnswersYesEvenAfterNoButtonWasTouched)
{
    TfrmMensagem dialog(request("Confirma?", "S", 0));
    dialog.show();
    ASSERT_NE(dialog.noButton(), nullptr);
    // A press without a release can move the focus to the button but does not click it. Enter must
    // still mean yes here, not trigger whichever button was touched last.
    QTest::mousePress(dialog.noButton(), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(Dialog, CaptionsAndTitles)
{
    struct Case { const char *flag; int type; const char *title; const char *yes; const char *no; };
    // The type picks the title and the flag picks the buttons. A null no stands for a notice,
    // where noButton() must return null, so callers have to check it before use.
    for (const Case c : {Case{"S", 0, "Atenção", "Sim", "Não"},
                         Case{"S", 1, "Confirmação", "Sim", "Não"},
                         Case{"N", 0, "Atenção", "OK", nullptr},
                         Case{"N", 3, "Erro", "OK", nullptr}}) {
        TfrmMensagem dialog(request("Texto do aviso", c.flag, c.type));
        EXPECT_EQ(dialog.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.text(), QStringLiteral("Texto do aviso"));
        ASSERT_NE(dialog.yesButton(), nullptr);
        EXPECT_EQ(dialog.yesButton()->text(), QString::fromUtf8(c.yes));
        if (c.no) {
            ASSERT_NE(dialog.noButton(), nullptr);
            EXPECT_EQ(dialog.noButton()->text(), QString::fromUtf8(c.no));
        } else {
            EXPECT_EQ(dialog.noButton(), nullptr);
        }
    }
}

TEST(Dialog, ButtonsAnswer)
{
    for (bool yes : {true, false}) {
        // A new window for each answer, since a click closes it and sets its result.
        TfrmMensagem dialog(request("Confirma?", "S", 0));
        dialog.show();
        QTest::mouseClick(yes ? dialog.yesButton() : dialog.noButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), yes ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(Dialog, WindowIsRounded)
{
    TfrmMensagem dialog(request("Texto", "N", 0));
    const QRegion mask = dialog.mask();
    // An empty region means that no mask was set at all. The checks after it want the corner cut
    // away while the centre and the middle of the top edge stay.
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(dialog.width() / 2, dialog.height() / 2)));
    EXPECT_TRUE(mask.contains(QPoint(dialog.width() / 2, 0)));
}

// Returns the first visible message window, or null if there is none. Hidden ones are skipped, so
// a window that was answered but still exists does not count as open.
TfrmMensagem *openMessageWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfrmMensagem *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The production service runs the real window modally; keys pressed while it runs answer it.
TEST(RealService, ShowsModalWindowAndReturnsAnswer)
{
    // The variable would switch the production service to printing, and no window would appear.
    qunsetenv("KIV_DIALOGS");
    DialogService::install(nullptr);
    struct Case { const char *flag; int code; bool expected; };
    for (const Case c : {Case{"S", 13, true}, Case{"S", 96, false}, Case{"N", 13, false}}) {
        QString seenText;
        // Queued before the call because Mensagem blocks until it is answered. The timer fires
        // inside the window's own event loop, and the references it captures stay valid since the
        // call returns within this pass.
        QTimer::singleShot(0, [&] {
            TfrmMensagem *d = openMessageWindow();
            if (!d)
                return; // the test then blocks and ctest reports a time-out
            seenText = d->text();
            Platform::sendToolkitKey(d, c.code);
        });
        // For the notice, Enter closes the window yet the call returns false: only a question can
        // give yes.
        const bool answer = Mensagem(QStringLiteral("Deseja sair do sistema?"), QString(), QStringLiteral("N"),
                                     QString::fromUtf8(c.flag), 0, QString(), QString(), 0, nullptr);
        EXPECT_EQ(answer, c.expected) << c.flag << ' ' << c.code;
        EXPECT_EQ(seenText, QStringLiteral("Deseja sair do sistema?"));
        // The window must be gone before the next pass, or the lookup could find the old one.
        EXPECT_EQ(openMessageWindow(), nullptr);
    }
}

// Captures what the process writes to stderr while fn runs.
template <typename Fn>
QString captureStderr(Fn fn)
{
    // The swap is made on the file descriptor, so it catches output whichever library writes it.
    // If the file cannot be opened, fn is not run and a marker text comes back. fn has to return
    // normally, because stderr is restored only after it.
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("<no temporary file>");
    // Pushes out earlier buffered text first, so that it does not end up in the capture.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    fn();
    // Must come before the descriptor is put back, or text still buffered would miss the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The writes moved the file position to the end, so reading starts by going back.
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

TEST(RealService, PrintModeWritesOneLineAndAnswersNo)
{
    DialogService::install(nullptr);
    qputenv("KIV_DIALOGS", "print");
    // Starts as true so that the false expected below can only come from the call.
    bool answer = true;
    const QString out = captureStderr([&] {
        answer = Mensagem(QStringLiteral("Falha em getPedido (Cli_Ovt05200)\n01\n\nerro"), QString(),
                          QStringLiteral("N"), QStringLiteral("S"), 3, QString(), QString(), 0, nullptr);
    });
    qunsetenv("KIV_DIALOGS");
    EXPECT_FALSE(answer);
    // Line breaks become spaces and a run of them becomes one: "01\n\nerro" is printed as "01
    // erro", keeping the message on a single line.
    EXPECT_EQ(out, QStringLiteral("[dialogo] Falha em getPedido (Cli_Ovt05200) 01 erro\n"));
    EXPECT_EQ(openMessageWindow(), nullptr);
}


// A question that stands on "Não": Enter answers the button marked, "Sim" takes a step of its
// own (a move to it, or the question's own yes key), through the production service's window.
TEST(RealService, AQuestionThatStandsOnNaoAnswersYesOnlyAfterADeliberateStep)
{
    qunsetenv("KIV_DIALOGS");
    DialogService::install(nullptr);
    // teclaSim is the key that answers yes directly, with 0 for none; sim is the answer expected
    // after all the keys.
    struct Case { const char *name; QList<int> keys; int teclaSim; bool sim; };
    const Case cases[] = {
        {"Enter", {13}, 97, false},
        {"keypad 0", {96}, 97, false},
        {"Esc", {27}, 97, false},
        {"keypad 4, Enter", {100, 13}, 97, true},
        {"Left, Enter", {37, 13}, 97, true},
        {"keypad 4, keypad 6, Enter", {100, 102, 13}, 97, false},
        {"Left, Right, Enter", {37, 39, 13}, 97, false},
        {"its yes key", {97}, 97, true},
        {"keypad 1 with no yes key of its own, Enter", {97, 13}, 0, false},
        {"keypad 4, keypad 0", {100, 96}, 97, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A list rather than a bool, so the comparison below also fails if the window was never
        // found or was looked at twice.
        QList<bool> marked;
        QTimer::singleShot(0, [&] {
            TfrmMensagem *d = openMessageWindow();
            if (!d)
                return; // the test then blocks and ctest reports a time-out
            marked << d->enterSim();
            // Sending stops once a key has answered. In "keypad 4, keypad 6, Enter", 100 moves the
            // mark to "Sim", 102 moves it back and 13 then answers no. With teclaSim 0, key 97
            // does nothing and the Enter after it answers the marked "Não".
            for (int key : c.keys)
                if (d->isVisible())
                    Platform::sendToolkitKey(d, key);
        });
        EXPECT_EQ(PerguntaPadraoNao(QStringLiteral("Deseja sair do sistema?"), QString(), c.teclaSim), c.sim);
        EXPECT_EQ(marked, QList<bool>{false}) << "it opened standing on yes";
        EXPECT_EQ(openMessageWindow(), nullptr);
    }
}

// The scripted service records that the question stands on "Não" and its yes key.
TEST_F(Scripted, PerguntaPadraoNaoIsAQuestionStandingOnNao)
{
    service->answers = {true};
    EXPECT_TRUE(PerguntaPadraoNao(QStringLiteral("Deseja sair do sistema?"), QStringLiteral("ESQ"), 97));
    ASSERT_EQ(service->shown.size(), 1);
    const DialogRequest &r = service->shown[0];
    EXPECT_EQ(r.questionFlag, QStringLiteral("S"));
    EXPECT_EQ(r.messageType, 0);
    EXPECT_EQ(r.schemeId, QStringLiteral("ESQ"));
    // Standing on "Não" is only a mark on the request: the scripted answer is still returned as
    // queued, so here the call gives yes.
    EXPECT_TRUE(r.padraoNao);
    EXPECT_EQ(r.teclaSim, 97);
}

} // namespace
