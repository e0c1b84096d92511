#pragma once

#include <QStyle>
#include <QTableView>
#include <functional>

namespace Cli_Ovt05200 {

/// A data grid that lets its owner set the default row height of its rows, and draws its cells
/// through a cell-drawing handler as the toolkit's data grid does.
class TMyDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TMyDBGrid(QWidget *parent = nullptr);

    int DefaultRowHeight() const;
    void setDefaultRowHeight(int height);

    /// With default drawing on, a cell is drawn by the grid before the handler runs.
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on) { m_defaultDrawing = on; viewport()->update(); }

    /// Cell-drawing handler: grid, cell rectangle, column number, the cell's index, draw state, painter.
    using DrawColumnCell =
        std::function<void(TMyDBGrid *, const QRect &, int, const QModelIndex &, QStyle::State, QPainter *)>;
    DrawColumnCell OnDrawColumnCell;

    /// Draws the cell the grid's way with the painter's current font, pen and brush: the
    /// background in the brush and the cell's text in the pen. The grid sets them to its own
    /// colours (the highlight ones for a selected cell) before the handler runs.
    void DefaultDrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index, QStyle::State state);

    /// The toolkit's grid has no type-ahead search: a typed character moves no row.
    void keyboardSearch(const QString &) override {}

private:
    bool m_defaultDrawing = false;
};

} // namespace Cli_Ovt05200
