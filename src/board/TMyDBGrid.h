#pragma once

#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

namespace Cli_Ovt05200 {

/// A data grid that lets its owner set the default row height of its rows, and draws its cells
/// through its item delegate as the toolkit's data grid does.
class TMyDBGrid : public QTableView
{
    Q_OBJECT
public:
    /// Draws the grid's cells as the toolkit's data grid does: the painter set to the grid's
    /// font and colours (the highlight ones for a selected cell while the grid holds the focus),
    /// no text on a row that an edge of the grid cuts, and the rest to drawCell.
    class CellDelegate : public QStyledItemDelegate
    {
    public:
        explicit CellDelegate(TMyDBGrid *grid);
        void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;

    protected:
        /// One cell of a row shown whole, with the painter at the grid's font, pen and brush.
        /// By default the grid's own drawing.
        virtual void drawCell(QPainter *painter, const QRect &rect, const QModelIndex &index,
                              QStyle::State state) const;
        TMyDBGrid *grid() const { return m_grid; }

    private:
        TMyDBGrid *m_grid;
    };

    explicit TMyDBGrid(QWidget *parent = nullptr);

    /// How far below a row's top the cell drawing writes the row's text.
    static constexpr int TextTop = 2;
    /// How far right of a row's left the cell drawing writes the row's text; as much is left
    /// free at the right, so that no letter touches the edge.
    static constexpr int TextLeft = 2;

    int DefaultRowHeight() const;
    void setDefaultRowHeight(int height);
    /// The row height at which the grid shows rows whole rows of its font in its height: the
    /// font's line with the cell's margins, grown to share out the height left over, so that no
    /// part of a further row's text shows.
    int rowHeightShowing(int rows) const;
    /// How many whole rows the grid shows at once (at least one).
    int VisibleRowCount() const;
    /// The first row in view (from 0).
    int TopRow() const;
    /// Scrolls so that row (from 0) is the first in view, or as near as the rows go.
    void setTopRow(int row);
    /// The width in pixels in which a cell shows its text whole: the part of the grid that
    /// neither its parent (a scroll box narrower than the grid) nor its scroll bar covers,
    /// less the text's margins.
    int textWidth() const;

    /// With default drawing on, a delegate of its own draws a cell the grid's way first.
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on) { m_defaultDrawing = on; viewport()->update(); }

    /// Draws the cell the grid's way with the painter's current font, pen and brush: the
    /// background in the brush and the cell's text in the pen. The delegate sets them to the
    /// grid's colours (the highlight ones for a selected cell) before it draws.
    void DefaultDrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index, QStyle::State state);

    /// The toolkit's grid has no type-ahead search: a typed character moves no row.
    void keyboardSearch(const QString &) override {}

protected:
    /// Scrolling paints the whole view anew: a row that an edge cut was painted without its
    /// text, and its pixels moved into view would show the row sliced.
    void scrollContentsBy(int dx, int dy) override;

private:
    int viewportHeight() const;

    bool m_defaultDrawing = false;
};

} // namespace Cli_Ovt05200
