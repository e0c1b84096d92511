// Keypad + and − on a real X server (Xvfb, no window manager), typed by xdotool as raw keycodes:
// each press pages the selected slot by the rows it shows, the arrows go where there is nothing
// more, and what the screen shows of the slot is its rows whole, accents and all (the pixels that
// scrolling moves are no rows sliced). The board runs in a process of this program of its own on
// the X server, where the rows in view are read from the grid and the screen from the server.

#include "board_x11/XServer.h"
#include "board/SlotWidget.h"
#include "common/board/BoardFixture.h"

#include "board/TMyDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/TBlendedShape.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <gtest/gtest.h>

using KivTest::BoardFixture;
using KivTest::XServer;
using KivTest::xdotool;

namespace {

constexpr int KeyKp6 = 85, KeyKpAdd = 86, KeyKpSubtract = 82; ///< X keycodes of the standard map

const char *const kChildFilter = "LinePagingOnX.DISABLED_OnTheBoardOnTheServer";

/// The first and last rows (from 0) that slot n's grid shows whole.
QPair<int, int> rowsInView(Cli_Ovt05200::TMyDBGrid *grid)
{
    int first = grid->rowAt(0);
    if (first >= 0 && grid->rowViewportPosition(first) < 0)
        ++first; // a sliver of a row at the top is no row in view
    const int last = grid->rowAt(grid->viewport()->height() - grid->rowHeight(0));
    return {first, last < 0 ? grid->model()->rowCount() - 1 : last};
}

/// How many pixels of grid's rows the X server's screen shows otherwise than the grid paints
/// them now, but for those of the widgets over it (the slot's arrows, where they show).
int staleOnScreen(Cli_Ovt05200::TMyDBGrid *grid, const QList<QWidget *> &over)
{
    QWidget *view = grid->viewport();
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y(), view->width(), view->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage painted = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != painted.size())
        return view->width() * view->height();
    QRegion covered;
    for (QWidget *widget : over)
        if (widget->isVisible())
            covered += QRect(view->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
    int stale = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            stale += screen.pixel(x, y) != painted.pixel(x, y) && !covered.contains(QPoint(x, y)) ? 1 : 0;
    return stale;
}

// The board's side, run by the test below in a process on the X server.
TEST(LinePagingOnX, DISABLED_OnTheBoardOnTheServer)
{
    ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
    BoardFixture f;
    for (int i = 1; i <= 10; ++i) {
        BoardFixture::TabLine line;
        line.product = QString::fromUtf8("FILÉ À PARMEGIANA ÉPICA À MODA %1").arg(i);
        f.addTabLine(line);
    }
    f.start();
    Cli_Ovt05200::TfrmContrPed &w = f.window();
    auto *grid = w.slot(1).dbgPedido();
    ASSERT_EQ(w.slot(1).cdsPedidosGrid()->recordCount(), 20) << "each name takes two rows";
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return w.isVisible() && grid->isVisible(); }));
    // the keyboard goes where the pointer is when no window manager gives the focus
    const QPoint centre = w.mapToGlobal(w.rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
    ASSERT_TRUE(BoardFixture::waitUntil([&] {
        xdotool({QStringLiteral("key"), QString::number(KeyKp6)});
        BoardFixture::waitUntil([&] { return !w.selectedSlot().isEmpty(); }, 500);
        return w.selectedSlot() == QLatin1String("1");
    })) << "keypad 6 did not reach the board";
    ASSERT_EQ(rowsInView(grid), qMakePair(0, 6));
    const QList<QWidget *> arrows = {w.slot(1).bbbProdAcimaCol(), w.slot(1).bbbProdAbaixoCol()};

    struct Step
    {
        int key;
        QPair<int, int> inView;
        bool up, down;
    };
    const Step steps[] = {
        {KeyKpAdd, {7, 13}, true, true},      {KeyKpAdd, {13, 19}, true, false},
        {KeyKpAdd, {13, 19}, true, false},    {KeyKpSubtract, {6, 12}, true, true},
        {KeyKpSubtract, {0, 6}, false, true}, {KeyKpSubtract, {0, 6}, false, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.inView.first);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::number(step.key)}));
        EXPECT_TRUE(BoardFixture::waitUntil([&] {
            return rowsInView(grid) == step.inView && w.slot(1).bbbProdAcimaCol()->isVisible() == step.up
                && w.slot(1).bbbProdAbaixoCol()->isVisible() == step.down;
        })) << "in view " << rowsInView(grid).first << " to " << rowsInView(grid).second;
        EXPECT_TRUE(BoardFixture::waitUntil([&] { return staleOnScreen(grid, arrows) == 0; }))
            << staleOnScreen(grid, arrows) << " pixels on the screen are not the rows in view";
    }
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("1")) << "paging moved the selection";
}

TEST(LinePagingOnX, KeypadPlusAndMinusPageBySlotFromTheXServersKeys)
{
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start (./kiv installs xvfb and xdotool)";
    QProcess board;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    board.setProcessEnvironment(env);
    board.setProcessChannelMode(QProcess::MergedChannels);
    board.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(kChildFilter)),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(board.waitForFinished(180000)) << "the board's process did not end";
    const QString output = QString::fromUtf8(board.readAll());
    EXPECT_EQ(board.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
