// The queue behind the eight slots: the label on the top bar, its text and colour, its place,
// and how it keeps up with the clock and with a failed refresh.

#include "common/board/BoardFixture.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"
#include "common/db/TestDatabase.h"

#include "board/ColorRef.h"
#include "board/QueueLabel.h"
#include "support/TBlendedBitBtn.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

using Cli_Ovt05200::QueueSummary;
using Cli_Ovt05200::colorRef;
using KivTest::BoardFixture;

namespace {

// The same three values the slots are expected to take for statuses 1, 5 and 3 in the board
// assembly tests, so the queue and the slots have to agree on their colours.
const QColor kInProgress = colorRef(0xFFDC46);
const QColor kAttention = colorRef(0x00FFFF);
const QColor kLate = colorRef(0x0000FE);

/// A board of eight orders, numbered 1 to 8 by the first refresh and older than any that waits
/// behind them (the slots hold the oldest), and so on screen; their long maximum keeps them from
/// turning late, while the orders staged after them take the store's 30 minutes.
void startWithEightOnScreen(BoardFixture &f)
{
    // The order of the calls matters: start() stages the eight under 999 minutes, and the store's
    // maximum goes back to 30 after that. With 30 in force from the beginning, orders more than
    // 100 minutes old would turn late at once.
    f.setStoreMaximum(QStringLiteral("999"));
    for (int n = 1; n <= 8; ++n) {
        BoardFixture::TabLine line;
        // Ages run from 108 minutes for RES 1 down to 101 for RES 8. A waiting order has to stay
        // younger than 101 minutes to remain behind them; the oldest used here is 75.
        line.time = f.minutesAgo(109 - n);
        line.dsComanda = QStringLiteral("RES %1").arg(n);
        line.nrMesa = QString::number(n);
        f.addTabLine(line);
    }
    f.start();
    f.setStoreMaximum(QStringLiteral("30"));
}

/// Orders of those ages after the eight: the next refresh stages them behind the slots.
void addWaiting(BoardFixture &f, const QList<int> &minutes)
{
    // The first waiting order becomes RES 101, clear of tabs 1 to 8, so a new line never joins an
    // order already on screen. A second call on the same fixture would start at 101 again.
    int tab = 100;
    for (int age : minutes) {
        BoardFixture::TabLine line;
        line.time = f.minutesAgo(age);
        line.dsComanda = QStringLiteral("RES %1").arg(++tab);
        line.nrMesa = QString::number(tab);
        line.product = QStringLiteral("SUCO");
        f.addTabLine(line);
    }
}

/// The colour painted inside the label's box, clear of its text.
QColor paintedFill(Cli_Ovt05200::QueueLabel &label)
{
    // Column 2 at half height lies just inside the left edge, before the text begins. Reading the
    // grabbed picture tests what is really painted, which a getter for the colour cannot show.
    const QImage picture = label.grab().toImage();
    return picture.pixelColor(2, picture.height() / 2);
}

struct QueueCase
{
    const char *name;
    QList<int> waiting;       ///< ages in minutes of the orders behind the eight
    // nullptr and "0" differ: nullptr leaves the 30 stored at staging, while "0" is written to the
    // rows and means that no maximum applies.
    const char *maximum;      ///< QTMAXPEDKIV of those orders; nullptr: the store's 30
    QString text;             ///< empty: the label is hidden
    // Not looked at when text is empty, as the test returns before it compares level and fill.
    QueueSummary::Level level;
    QColor fill;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of a dump of the struct's bytes.
void PrintTo(const QueueCase &c, std::ostream *os) { *os << c.name; }

class QueueLabelShows : public ::testing::TestWithParam<std::tuple<Platform::DbKind, QueueCase>>
{
};

// The first refresh stages the waiting orders; a case's own maximum can be written only after
// that, because its rows must exist, and a second refresh then brings it to the label.
TEST_P(QueueLabelShows, HowManyWaitTheOldestWaitAndTheirLateness)
{
    const auto &[kind, c] = GetParam();
    BoardFixture::Options options;
    options.kind = kind;
    options.qtMaxPedKiv = 30;
    BoardFixture f(options);
    startWithEightOnScreen(f);
    auto &w = f.window();
    ASSERT_FALSE(w.queueLabel()->isVisible()) << "eight orders fill the eight slots";
    addWaiting(f, c.waiting);
    f.refresh();
    if (c.maximum) {
        // Order numbers are ten digits with leading zeros, so comparing them as text sorts them as
        // numbers: '0000000009' and above are the waiting orders, and the eight on screen keep
        // their 999.
        f.exec(QStringLiteral("UPDATE PEDIDOKIV SET QTMAXPEDKIV = :M WHERE NRPEDIDOKIV > '0000000008'"),
               {{"M", QString::fromLatin1(c.maximum)}});
        f.refresh();
    }

    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    // The slots must still hold 0000000001 to 0000000008, otherwise a waiting order has moved onto
    // the board and the count in the label would mean something else.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(f.slotOrder(n), QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'))) << "slot " << n;
    EXPECT_EQ(w.queueLabel()->text(), c.text);
    EXPECT_EQ(w.queueLabel()->isVisible(), !c.text.isEmpty());
    if (c.text.isEmpty())
        return;
    EXPECT_EQ(w.queueLabel()->level(), c.level);
    EXPECT_EQ(w.queueLabel()->brushColor(), c.fill);
    EXPECT_EQ(paintedFill(*w.queueLabel()), c.fill);
    // With no slot late, a label that shows Late can have taken its level only from the orders
    // that wait.
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(w.slot(n).lblCol()->caption() == QStringLiteral("Atrasado")) << "slot " << n << " is not late";
}

// Against 30 minutes the attention mark starts past 70 percent, which is 21: 21 is still in
// progress, 22 is attention, 30 is attention and 31 is late. "45,5" reads as 45.5, so 40 minutes
// is past 70 percent of it but not past the whole. "abc" and "0" mark nothing at 40 minutes,
// though the wait is still shown. In {2, 75, 10} the oldest stands in the middle, so the label
// must search for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueueLabelShows,
    ::testing::Combine(
        kBothDatabases,
        ::testing::Values(
            QueueCase{"NoneWaiting", {}, nullptr, {}, QueueSummary::Level::InProgress, kInProgress},
            QueueCase{"SomeWaiting", {5, 12}, nullptr, QStringLiteral("+2 na fila · mais antigo 00h:12min"),
                      QueueSummary::Level::InProgress, kInProgress},
            QueueCase{"OldestIsNotTheFirstWaiting", {2, 75, 10}, nullptr,
                      QStringLiteral("+3 na fila · mais antigo 01h:15min"), QueueSummary::Level::Late, kLate},
            QueueCase{"OneWaitingPastTheMaximum", {3, 31}, nullptr,
                      QStringLiteral("+2 na fila · mais antigo 00h:31min"), QueueSummary::Level::Late, kLate},
            QueueCase{"OneWaitingAtTheMaximum", {30}, nullptr, QStringLiteral("+1 na fila · mais antigo 00h:30min"),
                      QueueSummary::Level::Attention, kAttention},
            QueueCase{"OneWaitingPastSeventyPercent", {3, 22}, nullptr,
                      QStringLiteral("+2 na fila · mais antigo 00h:22min"), QueueSummary::Level::Attention,
                      kAttention},
            QueueCase{"OneWaitingAtSeventyPercent", {21}, nullptr, QStringLiteral("+1 na fila · mais antigo 00h:21min"),
                      QueueSummary::Level::InProgress, kInProgress},
            QueueCase{"MaximumThatIsNoNumber", {40, 35}, "abc", QStringLiteral("+2 na fila · mais antigo 00h:40min"),
                      QueueSummary::Level::InProgress, kInProgress},
            QueueCase{"MaximumWithADecimalComma", {40}, "45,5", QStringLiteral("+1 na fila · mais antigo 00h:40min"),
                      QueueSummary::Level::Attention, kAttention},
            QueueCase{"NoMaximum", {40}, "0", QStringLiteral("+1 na fila · mais antigo 00h:40min"),
                      QueueSummary::Level::InProgress, kInProgress})),
    [](const auto &info) { return dbKindName({std::get<0>(info.param), info.index}) + std::get<1>(info.param).name; });

// QRect::right() is the last column inside the rectangle, so the strict comparisons forbid overlap
// but let neighbours touch. Nothing waits here, so the geometry is that of a hidden label.
TEST(QueueLabel, LiesInTheTopBarBetweenTheClockAndTheBulkFinishAboveTheSlots)
{
    BoardFixture f;
    startWithEightOnScreen(f);
    auto &w = f.window();
    const QRect label = w.queueLabel()->geometry();
    EXPECT_GT(label.left(), lblDataHora(w)->geometry().right());
    EXPECT_LT(label.right(), sbtSuprimento(w)->geometry().left());
    for (int n = 1; n <= 8; ++n) {
        EXPECT_FALSE(label.intersects(w.slot(n).imgCol()->geometry())) << "slot " << n;
        EXPECT_FALSE(label.intersects(w.slot(n).blsBordaCol()->geometry())) << "slot " << n;
    }
    EXPECT_GE(label.top(), 0);
}

TEST(QueueLabel, CountsDownAsAnOrderLeavesTheSlotsAndHidesWhenTheQueueIsEmpty)
{
    BoardFixture f;
    startWithEightOnScreen(f);
    auto &w = f.window();
    addWaiting(f, {4});
    f.refresh();
    ASSERT_EQ(w.queueLabel()->text(), QStringLiteral("+1 na fila · mais antigo 00h:04min"));

    // Status 4 takes order 1 off the board. The other seven move up one slot, the ninth order
    // enters slot 8, and the queue falls from one to none, which must also stop the label's timer.
    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = '0000000001'"));
    f.refresh();

    EXPECT_EQ(f.slotOrder(8), QStringLiteral("0000000009")) << "the order that waited is on screen";
    EXPECT_TRUE(w.queueLabel()->text().isEmpty());
    EXPECT_FALSE(w.queueLabel()->isVisible());
    EXPECT_FALSE(w.queueLabel()->timer()->isActive());
}

// The wait and the colour keep up with the clock between refreshes, as the slot clocks do, and
// a refresh that cannot read the orders keeps the last good queue with the last good board.
TEST(QueueLabel, KeepsCountingWithTheClockAlsoWhileARefreshFails)
{
    BoardFixture::Options options;
    options.qtMaxPedKiv = 30;
    BoardFixture f(options);
    startWithEightOnScreen(f);
    auto &w = f.window();
    addWaiting(f, {5, 12});
    f.refresh();
    ASSERT_EQ(w.queueLabel()->text(), QStringLiteral("+2 na fila · mais antigo 00h:12min"));
    ASSERT_TRUE(w.queueLabel()->timer()->isActive());

    // Renaming the table makes the read of the orders fail without losing a row, and renaming it
    // back further down lets the next refresh succeed on the same data.
    f.exec(QStringLiteral("ALTER TABLE PEDIDOKIV RENAME TO PEDIDOKIV_FORA"));
    f.refresh();
    ASSERT_FALSE(w.refreshFailure().isEmpty()) << "the refresh failed";
    EXPECT_TRUE(w.queueLabel()->isVisible());
    EXPECT_EQ(w.queueLabel()->text(), QStringLiteral("+2 na fila · mais antigo 00h:12min"));

    struct Step { int seconds; QString text; QColor fill; };
    // Seconds count from the start, when the oldest has waited 12 minutes. 59 seconds do not
    // complete a minute, 60 give 13; 10 minutes give 22, past the 21 where attention starts; 19
    // give 31, past the maximum of 30.
    const Step steps[] = {
        {59, QStringLiteral("+2 na fila · mais antigo 00h:12min"), kInProgress},
        {60, QStringLiteral("+2 na fila · mais antigo 00h:13min"), kInProgress},
        {10 * 60, QStringLiteral("+2 na fila · mais antigo 00h:22min"), kAttention},
        {19 * 60, QStringLiteral("+2 na fila · mais antigo 00h:31min"), kLate},
    };
    const QDateTime start = f.now();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.seconds);
        // Each time is set from the same start, so the steps do not add up. No refresh runs
        // between them: the label has to work out text and colour from the queue it kept.
        f.setNow(start.addSecs(step.seconds));
        BoardFixture::tick(w.queueLabel()->timer());
        EXPECT_EQ(w.queueLabel()->text(), step.text);
        EXPECT_EQ(paintedFill(*w.queueLabel()), step.fill);
    }

    f.exec(QStringLiteral("ALTER TABLE PEDIDOKIV_FORA RENAME TO PEDIDOKIV"));
    // The clock still stands 19 minutes on, so a queue read afresh must give the same 31 minutes
    // and Late that the label had reached by itself.
    f.refresh();
    EXPECT_EQ(w.queueLabel()->text(), QStringLiteral("+2 na fila · mais antigo 00h:31min"));
    EXPECT_EQ(w.queueLabel()->level(), QueueSummary::Level::Late);
}

} // namespace
