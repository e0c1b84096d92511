// The orders behind the slots, eight to a page: keypad 3 and 7 on the real window, commands on a
// page, the selection across refreshes and pages, a page that empties, the way back to the first
// page, the queue label and the lateness check while another page is shown, and paging that
// asks the database nothing.

#include "CommandsTest.h"
#include "common/board/BoardParts.h"
#include "common/db/TestDatabase.h"

#include "board/AlertPlayer.h"
#include "board/BoardAlerts.h"
#include "board/BoardPages.h"
#include "board/QueueLabel.h"
#include "board/TClickLabel.h"
#include "platform/db/Query.h"

#include <QTimer>

using namespace KivTest;

namespace {

/// The order numbers the eight slots show, in slot order ("" for an empty slot).
QStringList slots_(CommandsTest &t)
{
    QStringList shown;
    for (int n = 1; n <= TfrmContrPed::SlotCount; ++n)
        shown << t.orderIn(n);
    return shown;
}

/// Orders nr[from..from+count) and then empty slots up to eight.
QStringList page(const QStringList &nr, int from)
{
    QStringList expected = nr.mid(from, 8);
    while (expected.size() < 8)
        expected << QString();
    return expected;
}

QString pageCaption(CommandsTest &t)
{
    const auto *label = t.w().pages()->label();
    return label->isHidden() ? QString() : label->caption();
}

class Pages : public ::testing::TestWithParam<Platform::DbKind>
{
};

TEST_P(Pages, Keypad3And7TurnPagesAndEveryCommandWorksOnAPage)
{
    CommandsTest t(on(GetParam()));
    t.addOrders(20);
    t.start();
    const QStringList nr = t.board->orderNumbers();
    ASSERT_EQ(nr.size(), 20);
    EXPECT_EQ(slots_(t), page(nr, 0));
    EXPECT_EQ(pageCaption(t), QString::fromUtf8("Página 1 de 3"));
    EXPECT_EQ(t.w().queueLabel()->text().section(QStringLiteral(" · "), 0, 0), QStringLiteral("+12 na fila"));

    // keypad 7 on the first page and 3 on the last do nothing
    t.press(Tecla::Kp7);
    EXPECT_EQ(slots_(t), page(nr, 0));
    t.press(Tecla::Kp3);
    EXPECT_EQ(slots_(t), page(nr, 8));
    EXPECT_EQ(pageCaption(t), QString::fromUtf8("Página 2 de 3"));
    t.press(Tecla::Kp3);
    EXPECT_EQ(slots_(t), page(nr, 16));
    EXPECT_EQ(pageCaption(t), QString::fromUtf8("Página 3 de 3"));
    t.press(Tecla::Kp3);
    EXPECT_EQ(slots_(t), page(nr, 16));
    // on a page every order not on screen is in the queue, the first page's too
    EXPECT_EQ(t.w().queueLabel()->text().section(QStringLiteral(" · "), 0, 0), QStringLiteral("+16 na fila"));
    t.press(Tecla::Kp7);
    EXPECT_EQ(slots_(t), page(nr, 8));

    // an order coming into view by paging is no news: nothing flashes, nothing sounds
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(t.w().alerts()->flashTimer(n)->isActive()) << "slot " << n;
    EXPECT_TRUE(t.w().alertPlayer()->attempts().isEmpty());

    // select, options, hold, finish: on the orders of this page
    t.press(Tecla::Kp6);
    t.press(Tecla::Kp6);
    EXPECT_EQ(t.borders(), QList<int>{2});
    t.press(Tecla::Kp5);
    EXPECT_FALSE(blbFinaliza(t.w())->isHidden());
    t.press(Tecla::Kp5);
    t.press(Tecla::Kp0);
    EXPECT_EQ(t.statusOf(nr[9]), QStringLiteral("2"));
    EXPECT_EQ(pageCaption(t), QString::fromUtf8("Página 2 de 3")) << "the command's refresh left the page";
    EXPECT_EQ(t.borders(), QList<int>{2}) << "the selection did not follow its order";
    t.press(Tecla::Kp0);
    EXPECT_EQ(t.statusOf(nr[9]), QStringLiteral("1"));

    t.dialogs().answers = {true};
    t.press(Tecla::Enter);
    EXPECT_TRUE(t.board->dialogTexts().contains(QString::fromUtf8("Confirma finalização do pedido %1 ?").arg(nr[9])))
        << t.board->dialogTexts().join(" | ").toStdString();
    EXPECT_EQ(t.statusOf(nr[9]), QStringLiteral("4"));
    QStringList rest = nr;
    rest.removeAt(9);
    EXPECT_EQ(slots_(t), page(rest, 8));
    EXPECT_EQ(t.statusOf(nr[8]), QStringLiteral("1"));
    EXPECT_EQ(t.statusOf(nr[10]), QStringLiteral("1"));
}

TEST_P(Pages, TheSelectionFollowsItsOrderAcrossPagesAndAnEmptiedPageGoesBack)
{
    CommandsTest t(on(GetParam()));
    t.addOrders(17);
    t.start();
    const QStringList nr = t.board->orderNumbers();
    t.press(Tecla::Kp3);
    t.press(Tecla::Kp6); // slot 1 of page 2: the ninth order
    ASSERT_EQ(t.borders(), QList<int>{1});

    // an order of the first page finished elsewhere: the ninth is the eighth now, on page 1
    t.setStatus(nr[0], QStringLiteral("4"));
    t.board->refresh();
    EXPECT_EQ(pageCaption(t), QString::fromUtf8("Página 1 de 2"));
    EXPECT_EQ(t.orderIn(8), nr[8]);
    EXPECT_EQ(t.borders(), QList<int>{8});

    // turning the page leaves the selection behind
    t.press(Tecla::Kp3);
    EXPECT_TRUE(t.borders().isEmpty());
    EXPECT_EQ(slots_(t), page(nr.mid(1), 8));

    // the last page's orders finish elsewhere: the board goes back a page
    for (const QString &n : nr.mid(9))
        t.setStatus(n, QStringLiteral("4"));
    t.board->refresh();
    EXPECT_EQ(slots_(t), page(nr.mid(1, 8), 0));
    EXPECT_EQ(pageCaption(t), QString()) << "one page of orders shows no page caption";
}

INSTANTIATE_TEST_SUITE_P(Db, Pages, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) { return info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL"; });

TEST(PagesAlone, AMinuteWithoutAKeyGoesBackToTheFirstPageAndAKeyPutsItOff)
{
    CommandsTest t;
    t.addOrders(10);
    t.start();
    const QStringList nr = t.board->orderNumbers();
    QTimer *volta = t.w().pages()->timer();
    EXPECT_FALSE(volta->isActive()) << "the first page needs no way back";
    t.press(Tecla::Kp3);
    ASSERT_TRUE(volta->isActive());
    EXPECT_EQ(volta->interval(), 60000);
    EXPECT_EQ(slots_(t), page(nr, 8));

    // a key, any, starts the minute again; a refresh does not end it
    volta->start(30000);
    t.press(Tecla::Kp8);
    EXPECT_GT(volta->remainingTime(), 50000);
    t.board->refresh();
    EXPECT_TRUE(volta->isActive());

    BoardFixture::tick(volta);
    EXPECT_EQ(slots_(t), page(nr, 0));
    EXPECT_EQ(pageCaption(t), QString::fromUtf8("Página 1 de 2"));
    EXPECT_FALSE(volta->isActive());
}

TEST(PagesAlone, OnAnotherPageTheFirstPagesOrdersStillTurnLateAndTheQueueLabelSaysSo)
{
    CommandsTest t(on(Platform::DbKind::SQLite, 30));
    for (int i = 1; i <= 8; ++i)
        t.addOrder(QStringLiteral("RES %1").arg(i), 20);
    t.addOrder(QStringLiteral("RES 9"), 1);
    t.start();
    const QStringList nr = t.board->orderNumbers();
    t.press(Tecla::Kp3);
    ASSERT_EQ(t.orderIn(1), nr[8]);
    ASSERT_EQ(t.statusOf(nr[0]), QStringLiteral("1"));

    // eleven minutes on: the first page's orders pass the maximum while page 2 is shown
    t.board->setNow(t.board->now().addSecs(11 * 60));
    t.board->refresh();
    EXPECT_EQ(t.orderIn(1), nr[8]) << "the refresh left the page";
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.statusOf(nr[i]), QStringLiteral("3")) << nr[i].toStdString();
    EXPECT_EQ(t.statusOf(nr[8]), QStringLiteral("1"));
    EXPECT_EQ(t.w().queueLabel()->level(), Cli_Ovt05200::QueueSummary::Level::Late);
    ASSERT_FALSE(t.w().alertPlayer()->attempts().isEmpty());
    EXPECT_EQ(t.w().alertPlayer()->attempts().constLast().sound, Cli_Ovt05200::AlertPlayer::Sound::Late);
}

TEST(PagesAlone, TheCaptionOfManyPagesFitsItsPlaceOnTheTopBar)
{
    CommandsTest t;
    t.addOrders(100);
    t.start();
    for (int i = 0; i < 11; ++i)
        t.press(Tecla::Kp3);
    const auto *label = t.w().pages()->label();
    ASSERT_EQ(label->caption(), QString::fromUtf8("Página 12 de 13"));
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->caption()), label->width());
    EXPECT_GE(label->font().pixelSize(), 16) << "too small to read from the line";
    EXPECT_EQ(t.orderIn(1), t.board->orderNumbers().value(88));
}

TEST(PagesAlone, PagesTurnWithoutTheDatabase)
{
    CommandsTest t;
    t.addOrders(12);
    t.start();
    const QStringList nr = t.board->orderNumbers();
    // a database that is gone: a turned page still shows at once, from the rows read last,
    // and asks it nothing
    t.board->exec(QStringLiteral("ALTER TABLE PEDIDOKIV RENAME TO PEDIDOKIV_FORA"));
    const quint64 antes = Platform::Query::statementCount();
    t.press(Tecla::Kp3);
    EXPECT_EQ(Platform::Query::statementCount(), antes);
    EXPECT_EQ(slots_(t), page(nr, 8));
    t.press(Tecla::Kp6);
    EXPECT_EQ(t.borders(), QList<int>{1});
    t.press(Tecla::Kp7);
    EXPECT_EQ(slots_(t), page(nr, 0));
    EXPECT_TRUE(t.board->dialogTexts().isEmpty()) << t.board->dialogTexts().join(" | ").toStdString();
}

} // namespace
