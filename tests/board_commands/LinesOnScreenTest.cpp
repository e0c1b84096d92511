// What a cook sees of an order's lines: the rows of its slot drawn on the screen, and what the
// slot's arrows bring into view. Every check reads the board's own painting.

#include "CommandsTest.h"
#include "board/SlotWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSet>

using namespace KivTest;
using Cli_Ovt05200::TMyDBGrid;

namespace {

/// A line's text as the slot's grid draws it: the grid's font in black on the slot's colour.
QImage drawnText(TMyDBGrid *grid, const QString &text)
{
    const QFontMetrics metrics(grid->font());
    QImage image(metrics.horizontalAdvance(text), metrics.height(), QImage::Format_RGB32);
    image.fill(grid->palette().color(QPalette::Base));
    QPainter painter(&image);
    painter.setFont(grid->font());
    painter.setPen(Qt::black);
    painter.drawText(QPoint(0, metrics.ascent()), text);
    return image;
}

bool sameAt(const QImage &shot, const QImage &part, const QPoint &at)
{
    if (!shot.rect().contains(QRect(at, part.size())))
        return false;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if ((shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (part.pixel(x, y) & 0xFFFFFF))
                return false;
    return true;
}

class LinesOnScreen
{
public:
    /// An order of lineCount lines in the given slot (orders of one line fill the slots before).
    LinesOnScreen(int slot, int lineCount) : m_slot(slot)
    {
        for (int n = 1; n < slot; ++n)
            t.addOrder(QStringLiteral("RES %1").arg(n));
        for (int i = 1; i <= lineCount; ++i) {
            BoardFixture::TabLine line;
            line.dsComanda = QStringLiteral("MESA LONGA");
            line.product = QStringLiteral("PRATO %1").arg(i, 2, 10, QLatin1Char('0'));
            line.time = t.board->minutesAgo(5);
            t.board->addTabLine(line);
            m_lines << QStringLiteral("1  ") + line.product;
        }
        t.start();
    }

    /// The board as the screen shows it, and where the slot's grid lies on it.
    struct Shot
    {
        TMyDBGrid *grid;
        QImage image;
        QRect box;     ///< the scroll box, which cuts the grid to its size
        QPoint gridAt; ///< the grid's top left corner
    };
    Shot shoot()
    {
        TfrmContrPed &w = t.w();
        TMyDBGrid *grid = w.slot(m_slot).dbgPedido();
        return {grid, w.grab().toImage(), w.slot(m_slot).scbCol()->geometry(),
                w.slot(m_slot).scbCol()->mapTo(&w, grid->geometry().topLeft())};
    }

    /// The lines whose whole text the screen shows in the slot now.
    QStringList onScreen()
    {
        const Shot shot = shoot();
        QStringList shown;
        for (const QString &line : m_lines) {
            const QImage text = drawnText(shot.grid, line);
            for (int y = qMax(shot.box.top(), shot.gridAt.y()); y + text.height() <= shot.box.bottom() + 1; ++y)
                if (sameAt(shot.image, text, QPoint(shot.gridAt.x() + 2, y))) {
                    shown << line;
                    break;
                }
        }
        return shown;
    }

    /// True when, under the last line whose text shows, the slot shows nothing but its colour:
    /// no sliver of a line cut by the slot's edge.
    bool blankUnderTheLastLine()
    {
        const Shot shot = shoot();
        const int textHeight = QFontMetrics(shot.grid->font()).height();
        int below = shot.gridAt.y();
        for (int top = below; top + 2 + textHeight <= shot.box.bottom() + 1; top += shot.grid->DefaultRowHeight())
            below = top + 2 + textHeight;
        const QRgb colour = shot.grid->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
        for (int y = below; y <= shot.box.bottom(); ++y)
            for (int x = shot.box.left(); x <= shot.box.right(); ++x)
                if ((shot.image.pixel(x, y) & 0xFFFFFF) != colour)
                    return false;
        return true;
    }
    QStringList lines(int from, int to) const { return m_lines.mid(from - 1, to - from + 1); }
    const QStringList &lines() const { return m_lines; }
    bool downArrow() { return !t.w().slot(m_slot).bbbProdAbaixoCol()->isHidden(); }
    void pageDown() { CommandsTest::click(t.w().slot(m_slot).bbbProdAbaixoCol()); }
    bool atLastLine() { return t.w().slot(m_slot).cdsPedidosGrid()->recNo() == m_lines.size(); }
    QString currentLine() { return m_lines.value(t.w().slot(m_slot).cdsPedidosGrid()->recNo() - 1); }

    CommandsTest t;

private:
    int m_slot;
    QStringList m_lines;
};

struct LinesCase
{
    const char *name;
    int slot, lines;
    int shown; ///< lines whose text is on screen before any paging
    bool arrow;
    int rows;  ///< whole rows the slot shows: what the arrow pages by
};

void PrintTo(const LinesCase &c, std::ostream *os) { *os << c.name; }

class SlotLines : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(SlotLines, TheFirstLinesShowWholeAndTheArrowBringsTheRestWithoutSkippingAny)
{
    const LinesCase &c = GetParam();
    LinesOnScreen board(c.slot, c.lines);

    const QStringList first = board.onScreen();
    EXPECT_EQ(first, board.lines(1, c.shown));
    EXPECT_EQ(board.downArrow(), c.arrow);
    EXPECT_TRUE(board.blankUnderTheLastLine());

    QSet<QString> seen(first.begin(), first.end());
    for (int page = 1; c.arrow && !board.atLastLine() && page <= c.lines; ++page) {
        board.pageDown();
        const QStringList shown = board.onScreen();
        EXPECT_GE(shown.size(), c.rows) << "page " << page << ": " << shown.join(", ").toStdString();
        EXPECT_TRUE(shown.contains(board.currentLine())) << "page " << page;
        seen.unite(QSet<QString>(shown.begin(), shown.end()));
    }
    EXPECT_EQ(seen.size(), c.lines) << "lines never on screen";
}

INSTANTIATE_TEST_SUITE_P(
    Board, SlotLines,
    ::testing::Values(LinesCase{"seven_lines_all_on_screen", 1, 7, 7, false, 7},
                      LinesCase{"eighth_line_behind_the_arrow", 1, 8, 7, true, 7},
                      LinesCase{"twenty_lines_paged_by_seven", 1, 20, 7, true, 7},
                      LinesCase{"bottom_row_slot", 5, 8, 7, true, 7},
                      // slot 4 shows as many lines as the others
                      LinesCase{"slot_four_seven_lines_all_on_screen", 4, 7, 7, false, 7},
                      LinesCase{"slot_four_eighth_line_behind_the_arrow", 4, 8, 7, true, 7},
                      LinesCase{"slot_four_twenty_lines_paged_by_seven", 4, 20, 7, true, 7}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
