#pragma once

#include "board/MarcaDeLinha.h"
#include "board/TMyDBGrid.h"

#include <functional>

namespace Platform {
class ClientDataSet;
}

namespace Cli_Ovt05200 {

/// Draws a row of a slot's grid: one line of text from the cell's top left corner, cancelled
/// lines in grey, and, for an order that changed after it was shown, a line added since in the
/// change's type with a "+" before its quantity and a line cancelled since struck out.
class SlotCellDelegate : public TMyDBGrid::CellDelegate
{
public:
    /// The mark of the rows of grid index inIndice of this slot.
    using Marca = std::function<MarcaDeLinha(int inIndice)>;

    /// grid is slot n's, showing lines (INDICE, DADOS, IDSTATUS).
    SlotCellDelegate(TMyDBGrid *grid, int n, const Platform::ClientDataSet &lines);

    /// Where the change marks come from; without one no row is marked.
    void setMarca(Marca marca) { m_marca = std::move(marca); }

    /// The slot's own drawing of one cell, over whatever the painter holds there, with the
    /// painter's font, pen and brush as the grid's.
    void dbgPedidoNDrawColumnCell(QPainter *painter, const QRect &Rect, const QModelIndex &Column,
                                  QStyle::State State) const;

protected:
    void drawCell(QPainter *painter, const QRect &rect, const QModelIndex &index, QStyle::State state) const override;

private:
    int m_n;
    const Platform::ClientDataSet &m_lines;
    Marca m_marca;
};

} // namespace Cli_Ovt05200
