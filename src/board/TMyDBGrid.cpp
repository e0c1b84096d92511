#include "board/TMyDBGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace Cli_Ovt05200 {

TMyDBGrid::CellDelegate::CellDelegate(TMyDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TMyDBGrid::CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    painter->setFont(m_grid->font());
    // The current cell is highlighted only while the grid holds the focus, as the toolkit's
    // grid does without its always-show-selection option.
    QStyle::State state = option.state;
    if (!m_grid->hasFocus())
        state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // As the toolkit's canvas: the grid's colours, the highlight ones for a selected cell.
    const bool selected = state & QStyle::State_Selected;
    painter->setPen(m_grid->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setBrush(m_grid->palette().color(selected ? QPalette::Highlight : QPalette::Base));
    // A row that the grid's bottom edge cuts through its text shows no text: half a line
    // reads as a line that is not there.
    // So does one that its top edge cuts (the sliver above the last rows at the grid's end).
    if (option.rect.top() < 0
        || option.rect.top() + TMyDBGrid::TextTop + QFontMetrics(m_grid->font()).height()
               > m_grid->viewport()->height()) {
        painter->fillRect(option.rect, painter->brush());
        painter->restore();
        return;
    }
    drawCell(painter, option.rect, index, state);
    painter->restore();
}

void TMyDBGrid::CellDelegate::drawCell(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                       QStyle::State state) const
{
    m_grid->DefaultDrawColumnCell(painter, rect, index, state);
}


TMyDBGrid::TMyDBGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new CellDelegate(this));
    // scrolled by whole rows, as the toolkit's grid: no row shows cut at the top
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

int TMyDBGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TMyDBGrid::setDefaultRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

int TMyDBGrid::rowHeightShowing(int rows) const
{
    // The cell's text is written TextTop pixels below the row's top; as much room is left under it.
    const int line = QFontMetrics(font()).lineSpacing() + 2 * TextTop;
    return qMax(line, viewportHeight() / qMax(1, rows));
}

int TMyDBGrid::VisibleRowCount() const
{
    return qMax(1, viewportHeight() / qMax(1, DefaultRowHeight()));
}

void TMyDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    viewport()->update();
}

int TMyDBGrid::TopRow() const
{
    // scrolled to its end, the grid shows the last rows against its foot: a sliver of the row
    // before them may lie at its top
    int row = rowAt(0);
    if (row < 0)
        return 0;
    if (rowViewportPosition(row) < 0 && row + 1 < model()->rowCount())
        ++row;
    return row;
}

void TMyDBGrid::setTopRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    int column = 0;
    while (column < model()->columnCount() - 1 && isColumnHidden(column))
        ++column;
    scrollTo(model()->index(row, column), QAbstractItemView::PositionAtTop);
}

int TMyDBGrid::textWidth() const
{
    int right = width() - frameWidth();
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        right -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (const QWidget *box = parentWidget())
        right = qMin(right, box->width() - x());
    return right - frameWidth() - 2 * TextLeft;
}

int TMyDBGrid::viewportHeight() const
{
    // The laid-out height, also before the grid is first shown and its viewport placed.
    return height() - 2 * frameWidth() - (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height());
}

void TMyDBGrid::DefaultDrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                      QStyle::State state)
{
    painter->fillRect(rect, painter->brush());
    painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
}

} // namespace Cli_Ovt05200
