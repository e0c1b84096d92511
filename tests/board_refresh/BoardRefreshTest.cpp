// The refresh cycle: elapsed times computed and stored, label times stored back, lookups,
// failures, re-entry from timers inside dialogs, and the slot clocks.

#include "common/board/BoardFixture.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"
#include "board/BoardPages.h"
#include "board/ConnectionBar.h"
#include "board/QueueLabel.h"
#include "support/TBlendedBitBtn.h"
#include "platform/ui/ToolkitKeySender.h"
#include "common/db/TestDatabase.h"
#include "data_service/TrdmControlePedido.h"

#include "platform/Worker.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/TBlendedButton.h"
#include "support/TBlendedShape.h"
#include "support/TfrmMensagem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using KivTest::BoardFixture;

namespace {

// The time is counted back from the fixture's clock, not the system's. The coupon decides which
// order a line lands in: lines with the default coupon "1" are gathered into one order, so a test
// that wants a second order passes "2".
BoardFixture::TabLine lineAgo(BoardFixture &f, int minutes, const QString &product = QStringLiteral("X-SALADA"),
                              const QString &coupon = QStringLiteral("1"))
{
    BoardFixture::TabLine line;
    line.time = f.minutesAgo(minutes);
    line.product = product;
    line.coupon = coupon;
    return line;
}

// The column holds text made of hours, minutes and seconds with no separators, so 75 minutes reads
// "011500". Hours may take three digits, as in "1000500" for 100 hours and 5 minutes, so compare
// the whole text and don't cut it at fixed positions from the left.
QString storedElapsed(BoardFixture &f, const QString &nr)
{
    return f.pedido(nr).value(QStringLiteral("QTTEMPOPEDKIV")).toString();
}

// Tests that pass no kind run on SQLite, which those that create triggers depend on, since
// RAISE(ABORT, ...) inside a trigger body is SQLite syntax.
BoardFixture::Options generousStore(Platform::DbKind kind = Platform::DbKind::SQLite)
{
    BoardFixture::Options options;
    options.kind = kind;
    options.qtMaxPedKiv = 6000; // nothing turns late in these tests
    return options;
}

/// What the board shows, slot by slot: the slot is shown, its header, its lines, the colour of
/// its grid, its caption, its clock's label and whether the clock runs, and the selection.
struct BoardLook
{
    // One text per slot, slot 1 first, so two looks can be compared position by position.
    QStringList slotLooks;
    QString selection;
    // The defaulted comparison covers both members, so a single changed caption, colour or clock
    // state in one slot makes two looks unequal.
    bool operator==(const BoardLook &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails, printing
// one slot per line instead of raw bytes.
void PrintTo(const BoardLook &look, std::ostream *os)
{
    *os << look.slotLooks.join(QLatin1Char('\n')).toStdString() << "\nselected: " << look.selection.toStdString();
}

BoardLook lookOf(BoardFixture &f)
{
    auto &w = f.window();
    BoardLook look;
    for (int n = 1; n <= Cli_Ovt05200::TfrmContrPed::SlotCount; ++n) {
        // A hidden slot is reduced to a dash, so whatever text or colour its widgets still hold
        // doesn't count as a difference between two boards.
        if (!w.slot(n).scbCol()->isVisible()) {
            look.slotLooks << QStringLiteral("%1: -").arg(n);
            continue;
        }
        // The number fills %1 first, then the six texts go into %2 to %7 in a single call. That
        // call replaces them in one pass, so a percent sign inside a header or product line isn't
        // taken for a placeholder, as it could be with one arg() per text.
        look.slotLooks << QStringLiteral("%1: %2 | %3 | %4 | %5 | %6 | %7")
                          .arg(n)
                          .arg(f.slotHeader(n).join(QLatin1Char('/')), f.slotRows(n).join(QLatin1Char('/')),
                               w.slot(n).dbgPedido()->palette().color(QPalette::Base).name(), w.slot(n).lblCol()->caption(),
                               w.slot(n).lblTimerCol()->caption(),
                               w.slot(n).timCol()->isActive() ? QStringLiteral("correndo") : QStringLiteral("parado"));
    }
    look.selection = w.selectedSlot();
    return look;
}

class RefreshOnBothDatabases : public ::testing::TestWithParam<Platform::DbKind>
{
};

TEST_P(RefreshOnBothDatabases, OrderOf75MinutesGetsElapsed011500)
{
    BoardFixture f(generousStore(GetParam()));
    f.addTabLine(lineAgo(f, 75));
    BoardFixture::CounterSale sale;
    // The sale is half a minute past seven minutes old, yet "000700" and "00h:07min" are expected
    // below: both the stored time and the label drop the odd seconds instead of rounding up.
    sale.time = f.minutesAgo(7, 30);
    f.addCounterSale(sale);

    f.start();
    auto &w = f.window();

    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_EQ(w.sector(), "01");
    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 2);
    // Keyed by the order's type, so the checks don't depend on whether the tab or the counter sale
    // received the lower order number.
    QHash<QString, QString> elapsed;
    for (const QString &nr : orders)
        elapsed.insert(f.pedido(nr).value("DSTIPOPEDKIV").toString(), storedElapsed(f, nr));
    EXPECT_EQ(elapsed.value("MESA"), "011500");
    EXPECT_EQ(elapsed.value("VENDA"), "000700");

    // Sorted for the same reason: the test fixes which two times are shown, not which slot shows
    // which.
    QStringList labels{w.slot(1).lblTimerCol()->caption(), w.slot(2).lblTimerCol()->caption()};
    labels.sort();
    EXPECT_EQ(labels, QStringList({"00h:07min", "01h:15min"}));
    EXPECT_TRUE(w.slot(1).lblTimerCol()->isVisible());
    EXPECT_TRUE(w.slot(2).lblTimerCol()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Db, RefreshOnBothDatabases, kBothDatabases, dbKindName);

// While another program keeps the refresh waiting on the database, the window's thread goes on:
// a timer of the window fires in the middle of the refresh, the slot clock moves, and when that
// timer lets the database go the refresh ends well. A refresh on the window's thread would
// have waited out the lock and failed before the timer could fire.
TEST_P(RefreshOnBothDatabases, WindowGoesOnWhileTheRefreshWaitsOnTheDatabase)
{
    BoardFixture f(generousStore(GetParam()));
    f.addTabLine(lineAgo(f, 12));
    f.start();
    auto &w = f.window();
    ASSERT_EQ(f.slotRows(1), QStringList({"1  X-SALADA"}));
    f.addTabLine(lineAgo(f, 3, "SUCO", "2"));

    // The lock has to belong to a separate connection with an open transaction; it lasts until
    // that connection rolls back.
    auto other = f.db().newConnection();
    other->beginTransaction();
    // On SQLite an UPDATE that changes no value still takes the database's write lock, so the
    // refresh stalls when it writes. The PostgreSQL statement takes the strongest table lock,
    // which makes even plain reads of the orders wait.
    other->execute(GetParam() == Platform::DbKind::SQLite ? QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV")
                                                          : QStringLiteral("LOCK TABLE PEDIDOKIV IN ACCESS EXCLUSIVE MODE"));
    bool firedInTheRefresh = false;
    QString clockInTheRefresh;
    // Queued before refresh() is called and with no event loop run in between, so it can fire
    // during the refresh only if refresh() lets the window's events through while it waits.
    QTimer::singleShot(0, &w, [&] {
        firedInTheRefresh = w.refreshing();
        // The order was 12 minutes old when the board was read; two more minutes on the fixture's
        // clock must turn the ticked label into "00h:14min".
        f.setNow(f.now().addSecs(120));
        BoardFixture::tick(w.slot(1).timCol());
        clockInTheRefresh = w.slot(1).lblTimerCol()->caption();
        // This is what ends the wait: the refresh can't finish its work on the database before the
        // other transaction lets go.
        other->rollback();
    });
    f.refresh();
    // Covers a run in which the timer didn't fire or stopped short, so the lock isn't still held
    // while the checks run and the fixture is taken down.
    if (other->inTransaction())
        other->rollback();

    EXPECT_TRUE(firedInTheRefresh) << "the window's timer waited for the refresh";
    EXPECT_EQ(clockInTheRefresh, "00h:14min") << "the slot clock stood still during the refresh";
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_TRUE(w.refreshFailure().isEmpty()) << w.refreshFailure().toStdString();
    EXPECT_EQ(f.slotRows(2), QStringList({"1  SUCO"}));
    EXPECT_FALSE(w.refreshing());
}


// An order read with three lines is written once, which stores what three identical writes store.
TEST(Refresh, AnOrderOfSeveralLinesIsWrittenOnceWithItsElapsedTime)
{
    BoardFixture f(generousStore());
    // The trigger below adds one row here for each order row written, so the number of writes can
    // be counted afterwards and not only their final result.
    f.exec("CREATE TABLE ATUALIZACOES (NRPEDIDOKIV VARCHAR(10), IDSTATUSPEDKIV VARCHAR(1), QTTEMPOPEDKIV VARCHAR(10))");
    // UPDATE OF DTULTATU fires whenever a statement sets that column, even to the value it already
    // had, so repeated identical writes would each leave a row.
    f.exec("CREATE TRIGGER CONTA_ATUALIZACOES AFTER UPDATE OF DTULTATU ON PEDIDOKIV BEGIN "
           "INSERT INTO ATUALIZACOES VALUES (NEW.NRPEDIDOKIV, NEW.IDSTATUSPEDKIV, NEW.QTTEMPOPEDKIV); END");
    // Three lines on coupon "1" make one order with three products; the coffee on coupon "2" makes
    // the other.
    f.addTabLine(lineAgo(f, 42, "X-SALADA"));
    f.addTabLine(lineAgo(f, 42, "X-BACON"));
    f.addTabLine(lineAgo(f, 42, "SUCO"));
    f.addTabLine(lineAgo(f, 10, "CAFE", "2"));

    f.start();

    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 2);
    const auto updates = f.rows("SELECT * FROM ATUALIZACOES ORDER BY NRPEDIDOKIV");
    // One row per order. A write for each line read would have logged four: three for the first
    // order and one for the second.
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].value("NRPEDIDOKIV").toString(), orders[0]);
    EXPECT_EQ(updates[0].value("IDSTATUSPEDKIV").toString(), "1");
    // 42 minutes with no full hour and no seconds.
    EXPECT_EQ(updates[0].value("QTTEMPOPEDKIV").toString(), "004200");
    EXPECT_EQ(updates[1].value("NRPEDIDOKIV").toString(), orders[1]);
    EXPECT_EQ(updates[1].value("QTTEMPOPEDKIV").toString(), "001000");
}

// The elapsed-time writes of one refresh commit together: a write that fails is reported as the
// write's own failure (one statement writes them all: the detail names the branch), and no order
// keeps its new time.
TEST(Refresh, AFailingElapsedTimeWriteRollsBackTheWholeGroup)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 42, "X-SALADA"));
    f.addTabLine(lineAgo(f, 42, "X-BACON"));
    f.addTabLine(lineAgo(f, 10, "CAFE", "2"));
    f.start();
    ASSERT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 2);
    // Both orders get a time the refresh wouldn't compute and an empty update stamp, so any write
    // that survives the rollback shows. This must run before the trigger below exists, because it
    // sets DTULTATU itself and would be aborted for the second order.
    f.exec("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '009900', DTULTATU = NULL");
    // the first order's writes pass, the second order's fails
    f.exec(QStringLiteral("CREATE TRIGGER FALHA_TEMPO BEFORE UPDATE OF DTULTATU ON PEDIDOKIV WHEN NEW.NRPEDIDOKIV = '%1' "
                          "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END").arg(orders[1]));

    f.refresh();

    // no dialog: the top bar tells, the failure's whole text is kept for the log
    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    // isHidden() asks whether the bar itself was hidden, regardless of whether its parent window
    // is on screen at the moment.
    EXPECT_FALSE(f.window().connectionBar()->isHidden());
    const QString text = f.window().refreshFailure();
    EXPECT_TRUE(text.startsWith("Falha em setUpdStatusVenda (Cli_Ovt05200)")) << text.toStdString();
    EXPECT_TRUE(text.contains("falha injetada")) << text.toStdString();
    for (const QString &nr : orders) {
        EXPECT_EQ(storedElapsed(f, nr), "009900") << nr.toStdString() << ": the group is rolled back";
        EXPECT_TRUE(f.pedido(nr).value(QStringLiteral("DTULTATU")).isNull()) << nr.toStdString();
    }
    // the window's thread has no session of its own; one left by another test is not in a group
    EXPECT_TRUE(!Srv_Ovt05200::rdmControlePedido() || !Srv_Ovt05200::rdmControlePedido()->adcControlePedido.inTransaction());
    // The question is asked on the worker, where the refresh has its own session. A transaction
    // left open there would carry over into the next refresh.
    EXPECT_FALSE(f.window().worker()->run(
        [] { return Srv_Ovt05200::rdmControlePedido()->adcControlePedido.inTransaction(); }))
        << "the refresh's own connection was left in the group's transaction";

    // the next refresh writes them all
    f.exec("DROP TRIGGER FALHA_TEMPO");
    f.refresh();
    EXPECT_TRUE(f.dialogs().shown.isEmpty());
    EXPECT_TRUE(f.window().connectionBar()->isHidden()) << "the first good refresh takes the bar away";
    for (const QString &nr : orders)
        EXPECT_FALSE(f.pedido(nr).value(QStringLiteral("DTULTATU")).isNull()) << nr.toStdString();
}

struct LabelCase
{
    // Names the case in the test's name and in failure messages, so it must consist of letters,
    // digits or underscores.
    const char *name;
    int minutesLater; ///< the slot clock ticked so much later than the board was read
    QString label;    ///< what the clock then shows
    // The elapsed time the next refresh must write for the first order, in the column's own
    // format.
    QString stored;
};

void PrintTo(const LabelCase &c, std::ostream *os) { *os << c.name; }

class ShownTime : public ::testing::TestWithParam<LabelCase>
{
};

// The time a slot's clock shows is kept as a number, which the next refresh stores (not its
// caption read back).
TEST_P(ShownTime, IsStoredAfterTheBoardIsReadAndTheLabelIsRewritten)
{
    const LabelCase &c = GetParam();
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 75));
    f.addTabLine(lineAgo(f, 5, "SUCO", "2"));
    f.start();
    auto &w = f.window();
    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 2);
    // Kept so the clock can be put back to the moment the board was read once the slot clock has
    // ticked.
    const QDateTime read = f.now();
    f.setNow(read.addSecs(c.minutesLater * 60));
    // Only slot 1 is ticked. Slot 2 keeps the time it was read with, which is why the second order
    // must still be stored as "000500" at the end.
    BoardFixture::tick(w.slot(1).timCol());
    ASSERT_EQ(w.slot(1).lblTimerCol()->caption(), c.label);
    // With the clock back at the reading time, the order is 75 minutes old again. A refresh that
    // worked the stored time out anew would write "011500", so the later value in the column can
    // only have come from the slot clock.
    f.setNow(read);

    f.refresh();

    EXPECT_EQ(storedElapsed(f, orders[0]), c.stored);
    EXPECT_EQ(storedElapsed(f, orders[1]), "000500");
    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), "01h:15min") << "the board shows the time of this refresh";
}

// Both cases start from an order 75 minutes old. 75 + 50 = 125 minutes gives 02h:05min; 98 * 60 +
// 50 = 5930, plus 75 is 6005 minutes, or 100h:05min, which checks that hours aren't cut to two
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ShownTime,
                         ::testing::Values(LabelCase{"TwoHoursFive", 50, "02h:05min", "020500"},
                                           LabelCase{"HundredHours", 98 * 60 + 50, "100h:05min", "1000500"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Refresh, FailingLookupIsReportedAndTheBoardIsStillAssembled)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    f.start();
    auto &w = f.window();
    ASSERT_TRUE(f.dialogTexts().isEmpty());
    // Remembered before the failure, to prove that the slot still holds the same order and not one
    // imported again under a new number.
    const QString nr = f.orderNumbers().value(0);
    // Takes away a table that the lookup needs while leaving the orders' own table in place, so
    // the refresh fails partway and still has orders to show.
    f.exec("DROP TABLE ITCOMANDAEST");

    f.refresh();

    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_FALSE(w.connectionBar()->isHidden());
    EXPECT_TRUE(w.refreshFailure().contains("getPromCombinada")) << w.refreshFailure().toStdString();
    EXPECT_TRUE(w.slot(1).scbCol()->isVisible());
    EXPECT_EQ(f.slotOrder(1), nr);
    EXPECT_EQ(f.slotRows(1), QStringList({"1  X-SALADA"}));
    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), "00h:12min");
    EXPECT_FALSE(w.refreshing());
}

TEST(Refresh, FailingImportShowsTheBarAndKeepsTheLastGoodBoard)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    f.start();
    auto &w = f.window();
    ASSERT_TRUE(w.slot(1).scbCol()->isVisible());
    // Taken after a good refresh and before the table goes, so equality afterwards means the
    // failed refresh altered nothing that is visible in the slots or the selection.
    const BoardLook before = lookOf(f);
    f.exec("DROP TABLE PEDIDOKIV");

    f.refresh();

    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_EQ(w.connectionBar()->text(), QStringLiteral("Sem conexão com o banco desde 12:00:00 — tentando de novo"));
    EXPECT_TRUE(w.refreshFailure().startsWith("Falha em getPedido (Cli_Ovt05200)")) << w.refreshFailure().toStdString();
    EXPECT_EQ(lookOf(f), before);
    // "Total", the page caption, the queue, the clock and the logo stay in view beside the
    // bar, which holds its whole text
    const QList<QWidget *> inView = {sbtTotal(w), w.pages()->label(), w.queueLabel(), lblDataHora(w), Image1(w)};
    for (QWidget *keep : inView)
        EXPECT_FALSE(w.connectionBar()->geometry().intersects(keep->geometry())) << keep->objectName().toStdString();
    // The height the wrapped text needs at the bar's present width must fit in the height the bar
    // has, or its last line would be cut off.
    EXPECT_LE(w.connectionBar()->heightForWidth(w.connectionBar()->width()), w.connectionBar()->height());
    // The data behind the slots must survive as well: clocks and keys still work from the board
    // table while the bar is up.
    EXPECT_EQ(w.boardTable()->recordCount(), 1);
}

/// The support log's lines while a board runs, as "W text" or "I text" (warning or info).
class KivLog
{
public:
    // Filter rules and the message handler are global to the process, so an object of this class
    // must live no longer than the test it serves. Lines kept from an earlier test are dropped
    // first.
    explicit KivLog(const char *rules)
    {
        QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda can't capture anything and has to
        // write to the static list. Messages of other categories and levels are swallowed, not
        // passed on to the previous handler.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (qstrcmp(context.category, "kiv") == 0 && (type == QtWarningMsg || type == QtInfoMsg))
                lines() << (type == QtWarningMsg ? QStringLiteral("W ") : QStringLiteral("I ")) + text;
        });
    }
    // Puts back the handler that was found and clears the rules, so a failing test doesn't change
    // the logging of those that follow.
    ~KivLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // A function-local static, because the handler has no object to reach. All instances share the
    // one list.
    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }
    // Counts by beginning, since the lines end in durations and details that differ from run to
    // run. The "W " or "I " prefix is part of what is matched, so "W " alone counts the warnings
    // of any text.
    static int count(const QString &start)
    {
        return int(std::count_if(lines().begin(), lines().end(), [&](const QString &l) { return l.startsWith(start); }));
    }

private:
    QtMessageHandler m_previous = nullptr;
};

struct SpellCase
{
    const char *name;
    // Qt logging rules as given to setFilterRules(); an empty text leaves the category at its
    // defaults.
    const char *rules;
    // Whether the informational line of each refresh is expected in the log as well as the
    // warnings.
    bool infoLines;
};

class RefreshLog : public ::testing::TestWithParam<SpellCase> {};

// A run of failed refreshes is one warning when it starts and one when the board refreshes
// again, by default; the support log switched on adds each failure, and a failed refresh is
// never followed by the line of a good one.
TEST_P(RefreshLog, FailuresAreWarnedOncePerRun)
{
    const SpellCase c = GetParam();
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    // Must stand before start(), whose refresh is the first good one and is counted in the
    // expected total.
    KivLog log(c.rules);
    f.start();
    // Renamed and not dropped, so that the same orders are there again when the table returns.
    f.exec("ALTER TABLE PEDIDOKIV RENAME TO PEDIDOKIV_FORA");
    for (int i = 0; i < 3; ++i)
        f.refresh();
    ASSERT_FALSE(f.window().connectionBar()->isHidden());
    f.exec("ALTER TABLE PEDIDOKIV_FORA RENAME TO PEDIDOKIV");
    f.refresh();
    f.refresh();
    const std::string all = KivLog::lines().join('\n').toStdString();

    EXPECT_TRUE(f.window().connectionBar()->isHidden());
    EXPECT_EQ(KivLog::count("W sem conexão com o banco, o quadro não atualiza: "), 1) << all;
    EXPECT_EQ(KivLog::count("W conexão com o banco restabelecida: o quadro atualiza de novo, após "), 1) << all;
    EXPECT_TRUE(all.find("(falhas: 3)") != std::string::npos) << all;
    // The whole run of three failures and two good refreshes gives exactly these two warnings; the
    // second and third failures add none.
    EXPECT_EQ(KivLog::count("W "), 2) << all;
    EXPECT_EQ(KivLog::count("I atualização falhou após "), c.infoLines ? 3 : 0) << all;
    // Three good refreshes: the one made by start() and the two after the table came back.
    EXPECT_EQ(KivLog::count("I atualização em "), c.infoLines ? 3 : 0) << all;
    const QStringList &lines = KivLog::lines();
    // Starts at the second line because each is compared with the one before it. A good refresh's
    // line may not directly follow a failure, so after a failed run the warning that the
    // connection is back has to come in between.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("I atualização em "))) {
            EXPECT_FALSE(lines[i - 1].contains(QLatin1String("o quadro não atualiza")) || lines[i - 1].startsWith(QLatin1String("I atualização falhou")))
                << "a failed refresh reads as a good one:\n" << all;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Refresh, RefreshLog,
                         ::testing::Values(SpellCase{"ByDefault", "", false}, SpellCase{"SupportLogOn", "kiv=true", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Refresh, ImportFailingAtStartLeavesTheBoardOpenAndEmpty)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    // Dropped before the window is opened, so there is no earlier board to keep, unlike a failure
    // later on.
    f.exec("DROP TABLE PEDIDOKIV");

    ASSERT_NO_THROW(f.start());
    auto &w = f.window();

    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_FALSE(w.connectionBar()->isHidden());
    EXPECT_TRUE(w.refreshFailure().contains("getPedido")) << w.refreshFailure().toStdString();
    EXPECT_EQ(w.sector(), "01") << "the sector was read before the failure";
    EXPECT_TRUE(w.boardTable()->isEmpty());
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(w.slot(n).scbCol()->isVisible()) << n;
}

TEST(Refresh, FailingTicksRetryAtTheirIntervalWithNothingWaitingForAKey)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    f.start();
    auto &w = f.window();
    ASSERT_EQ(f.orderNumbers().size(), 1);
    // Read before the failures, so a retry that slowed the timer down or sped it up would show.
    const int interval = w.refreshTimer()->interval();
    f.exec("DROP TABLE ITCOMANDAEST");

    // Each tick retries: the orders are read and a new sale shows, the lookup still fails.
    f.refresh();
    // Added between two failing refreshes: it can reach the board only if the second one really
    // read the sales again and didn't stop at the first failure.
    f.addTabLine(lineAgo(f, 1, "SUCO", "2"));
    f.refresh();

    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_EQ(f.orderNumbers().size(), 2) << "the second tick imported the new sale";
    EXPECT_TRUE(w.slot(1).scbCol()->isVisible());
    EXPECT_TRUE(w.slot(2).scbCol()->isVisible());
    EXPECT_FALSE(w.connectionBar()->isHidden());
    EXPECT_TRUE(w.refreshTimer()->isActive());
    EXPECT_EQ(w.refreshTimer()->interval(), interval) << "the retry keeps the refresh interval";
    EXPECT_FALSE(w.refreshing());
}

struct HiccupCase
{
    const char *name;
    const char *away, *back; ///< what takes the orders' table away and brings it back
    const char *failing;      ///< the service named in the notice
};

void PrintTo(const HiccupCase &c, std::ostream *os) { *os << c.name; }

// Each test takes a pair, the database kind and the hiccup, so each way of failing is tried on
// both databases.
class Hiccup : public ::testing::TestWithParam<std::tuple<Platform::DbKind, HiccupCase>>
{
};

TEST_P(Hiccup, BoardStaysClocksRunAndKeysWorkUnderTheBarThatGoesWhenARetryWorks)
{
    const auto &[kind, c] = GetParam();
    BoardFixture f(generousStore(kind));
    f.addTabLine(lineAgo(f, 12));
    f.addTabLine(lineAgo(f, 3, "SUCO", "2"));
    f.start();
    auto &w = f.window();
    ASSERT_TRUE(w.slot(2).scbCol()->isVisible());
    ASSERT_TRUE(f.dialogTexts().isEmpty());
    const BoardLook before = lookOf(f);
    f.db().exec(QString::fromLatin1(c.away));

    f.refresh();
    // Moved between the two failures, so the bar would read 12:02:00 if each failure restarted its
    // time. It must still say 12:00:00.
    f.setNow(f.now().addSecs(120));
    f.refresh();

    EXPECT_TRUE(f.dialogs().shown.isEmpty()) << f.dialogTexts().join('\n').toStdString();
    EXPECT_EQ(w.connectionBar()->text(), QStringLiteral("Sem conexão com o banco desde 12:00:00 — tentando de novo"))
        << "the time of the first failure";
    EXPECT_TRUE(w.refreshFailure().startsWith(QStringLiteral("Falha em %1 (Cli_Ovt05200)").arg(c.failing)))
        << w.refreshFailure().toStdString();
    EXPECT_TRUE(lookOf(f) == before) << "slots, headers, lines, colours, captions and clocks as they were";
    // The failed refreshes left the label at 12 minutes; the tick alone brings in the two minutes
    // that have passed.
    BoardFixture::tick(w.slot(1).timCol());
    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), "00h:14min") << "the slot clock kept running";
    // the keys work on the board on screen
    Platform::sendToolkitKey(&w, Platform::ToolkitKey::Right);
    // Nothing was selected before, so the first press of the right key lands on slot 1.
    EXPECT_EQ(w.selectedSlot(), "1");

    // The database is back, with a new sale: the next tick works and the bar goes.
    f.db().exec(QString::fromLatin1(c.back));
    f.addTabLine(lineAgo(f, 1, "CAFE", "3"));
    f.refresh();
    EXPECT_TRUE(w.connectionBar()->isHidden());
    EXPECT_TRUE(w.slot(3).scbCol()->isVisible()) << "the refresh that worked shows the new sale";
    EXPECT_EQ(f.slotRows(3), QStringList({"1  CAFE"}));
    EXPECT_EQ(w.selectedSlot(), "1") << "the selection stays with its order";
    EXPECT_FALSE(w.refreshing());
}

// Both hiccups name getPedido: taking away the sales table makes the same service fail as taking
// away the orders table, so the notice can't tell them apart by name.
INSTANTIATE_TEST_SUITE_P(
    Db, Hiccup,
    ::testing::Combine(kBothDatabases,
                       ::testing::Values(HiccupCase{"OrdersGone", "ALTER TABLE PEDIDOKIV RENAME TO PEDIDOKIV_FORA",
                                                    "ALTER TABLE PEDIDOKIV_FORA RENAME TO PEDIDOKIV", "getPedido"},
                                         HiccupCase{"SalesGone", "ALTER TABLE ITCOMANDAVEN RENAME TO ITCOMANDAVEN_FORA",
                                                    "ALTER TABLE ITCOMANDAVEN_FORA RENAME TO ITCOMANDAVEN",
                                                    "getPedido"})),
    [](const auto &info) {
        // dbKindName expects GoogleTest's own parameter record, so one is put together from the
        // pair's first half; the hiccup's name is added to keep the four test names distinct.
        return dbKindName({std::get<0>(info.param), info.index}) + std::get<1>(info.param).name;
    });

// Looks through the application's top-level windows, so it finds a dialog whoever opened it.
// Closed ones not yet deleted are left out by the visibility check.
QList<Support::TfrmMensagem *> openNotices()
{
    QList<Support::TfrmMensagem *> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Support::TfrmMensagem *>(w); d && d->isVisible())
            open << d;
    return open;
}

// The evening's hiccup on the screen itself: another program holds the database's write lock,
// the refresh timer ticks on its own, the dialogs are real windows: none opens, the top bar says
// the database is busy, and goes when the lock does.
TEST(RefreshOnScreen, LockedDatabaseKeepsTheBoardAndTheBarGoesWhenTheLockDoes)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    f.addTabLine(lineAgo(f, 3, "SUCO", "2"));
    f.start();
    auto &w = f.window();
    // Takes away the service that records dialogs for the other tests. From here on a dialog would
    // open as a real window, which openNotices() can see.
    Support::DialogService::install(nullptr);
    const BoardLook before = lookOf(f);
    auto other = f.db().newConnection();
    other->beginTransaction();
    other->execute(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = QTMAXPEDKIV"));

    bool released = false, kept = false, anyNotice = false;
    QString text;
    QTimer watch;
    watch.setInterval(10);
    // Runs on the window's own thread between other events, so it can read the widgets directly.
    // It watches for dialogs during the whole test, but acts on the bar just once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        anyNotice = anyNotice || !openNotices().isEmpty();
        if (released || w.connectionBar()->isHidden())
            return;
        // Text and look are taken before the rollback: once the lock is gone a retry can succeed,
        // hide the bar and redraw the board.
        text = w.connectionBar()->text();
        kept = lookOf(f) == before;
        other->rollback();
        released = true;
    });
    watch.start();
    // Shortened so that the window's own timer starts the refreshes soon; this test doesn't call
    // refresh() after the lock is taken.
    w.refreshTimer()->setInterval(50);

    QElapsedTimer waited;
    waited.start();
    // Ends as soon as the lock has been released and the bar has gone again. The 90 seconds are
    // only a ceiling for a run in which that doesn't happen, since each failed attempt may first
    // wait on the lock.
    while (!(released && w.connectionBar()->isHidden()) && waited.elapsed() < 90000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    watch.stop();
    w.refreshTimer()->stop();
    // Without the bar the watch didn't release the lock, so it is done here before the assertion
    // can leave the test.
    if (!released)
        other->rollback();

    ASSERT_TRUE(released) << "the bar never showed";
    // A locked database is told apart from a missing table, which the other tests see reported as
    // "Sem conexão com o banco".
    EXPECT_EQ(text, QStringLiteral("Banco ocupado desde 12:00:00 — tentando de novo"));
    EXPECT_TRUE(kept);
    EXPECT_FALSE(anyNotice) << "a failed refresh opened a dialog";
    EXPECT_TRUE(w.connectionBar()->isHidden());
    EXPECT_TRUE(w.slot(1).scbCol()->isVisible());
    EXPECT_TRUE(w.slot(2).scbCol()->isVisible());
}

TEST(Refresh, ClearsWhatThePreviousBoardShowedAndKeepsItsCaptions)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 12));
    f.addTabLine(lineAgo(f, 3, "SUCO", "2"));
    f.start();
    auto &w = f.window();
    ASSERT_TRUE(w.slot(2).scbCol()->isVisible());
    // Slot 2 selected with its options open and slot 1 paged down, as the operator leaves them.
    QTest::mouseClick(w.slot(2).imgCol(), Qt::LeftButton);
    ASSERT_EQ(w.selectedSlot(), QStringLiteral("2"));
    ASSERT_TRUE(w.slot(2).blsBordaCol()->isVisible());
    // These are shown by hand, to stand for what an operator may have open; the refresh has to
    // hide them whatever made them visible.
    blbEspera(w)->show();
    blbFinaliza(w)->show();
    w.slot(1).bbbProdAcimaCol()->show();
    const QString caption = w.slot(1).lblCol()->caption();
    const QString timer = w.slot(1).lblTimerCol()->caption();
    // With this status neither order is on the board after the next refresh, so both slots are
    // left without an order.
    f.exec("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4'");

    f.refresh();

    EXPECT_TRUE(w.selectedSlot().isEmpty());
    EXPECT_FALSE(w.slot(2).blsBordaCol()->isVisible());
    EXPECT_FALSE(blbEspera(w)->isVisible());
    EXPECT_FALSE(blbFinaliza(w)->isVisible());
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        for (QWidget *hidden : std::initializer_list<QWidget *>{
                 w.slot(n).dbgPedido(), w.slot(n).memCabecalho(), w.slot(n).imgCol(), w.slot(n).bbbProdAcimaCol(), w.slot(n).bbbProdAbaixoCol(),
                 w.slot(n).lblCol(), w.slot(n).lblTimerCol(), w.slot(n).scbCol()})
            EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
        EXPECT_TRUE(w.slot(n).memCabecalho()->toPlainText().isEmpty());
        EXPECT_FALSE(w.slot(n).timCol()->isActive());
        EXPECT_TRUE(w.slot(n).cdsPedidosGrid()->isEmpty());
    }
    // The labels are hidden but their text isn't cleared, so a caption read from a hidden slot
    // tells nothing about a present order.
    EXPECT_EQ(w.slot(1).lblCol()->caption(), caption);
    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), timer);
}

// --- slot clocks ---------------------------------------------------------------------------------

struct ClockCase
{
    const char *name;
    // How far the fixture's clock moves on after the board was read, before the tick.
    qint64 seconds;
    QString label;
};

void PrintTo(const ClockCase &c, std::ostream *os) { *os << c.name; }

class SlotClock : public ::testing::TestWithParam<ClockCase>
{
};

TEST_P(SlotClock, AdvancesFromTheOrderTimeMinuteByMinute)
{
    const ClockCase &c = GetParam();
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 75));
    f.addTabLine(lineAgo(f, 3, "SUCO", "2"));
    f.start();
    auto &w = f.window();
    ASSERT_TRUE(w.slot(1).timCol()->isActive());
    ASSERT_EQ(w.slot(1).lblTimerCol()->caption(), "01h:15min");
    // The table is put on the second order while the first slot's clock ticks. A tick that moved
    // to its own order and stayed there would be caught by the last check.
    w.boardTable()->setRecNo(2);

    f.setNow(f.now().addSecs(c.seconds));
    BoardFixture::tick(w.slot(1).timCol());

    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), c.label);
    EXPECT_EQ(w.slot(2).lblTimerCol()->caption(), "00h:03min") << "each clock moves its own label";
    EXPECT_EQ(w.boardTable()->recNo(), 2) << "the tick leaves the board table where it was";
}

// Counted from 75 minutes: 59 seconds more is still minute 75, 60 seconds makes 76, 45 minutes
// makes 120 or 02h:00min, and 99 hours makes 100h:15min, with hours running past two digits and
// not wrapping at a day.
INSTANTIATE_TEST_SUITE_P(Cases, SlotClock,
                         ::testing::Values(ClockCase{"SameMinute", 59, "01h:15min"},
                                           ClockCase{"NextMinute", 60, "01h:16min"},
                                           ClockCase{"NextHour", 45 * 60, "02h:00min"},
                                           ClockCase{"PastNinetyNineHours", 99 * 3600, "100h:15min"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SlotClockOnHold, DoesNotRunAndKeepsTheStoredTime)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 20));
    f.start();
    auto &w = f.window();
    // Status '2' is the one the board captions "Em Espera". The order stays in its slot, but its
    // clock must be stopped by the next refresh.
    f.exec("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '2'");

    f.refresh();

    EXPECT_EQ(w.slot(1).lblCol()->caption(), "Em Espera");
    EXPECT_FALSE(w.slot(1).timCol()->isActive());
    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), "00h:20min");
}

TEST(RefreshStart, BoardStaysOpenForARegisterWithASector)
{
    BoardFixture f(generousStore());
    f.addTabLine(lineAgo(f, 2));
    ASSERT_NO_THROW(f.start());
    auto &w = f.window();

    EXPECT_EQ(w.sector(), "01");
    // The footer is checked beside sector() so that the value read at start is also seen to reach
    // the screen.
    EXPECT_TRUE(lblRodape(w)->caption().contains("Setor: 01")) << lblRodape(w)->caption().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.selectedSlot().isEmpty());
}

} // namespace
