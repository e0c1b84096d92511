#include "board/SlotCellDelegate.h"

#include "board/ColorRef.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "support/StatusPedido.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionFocusRect>

namespace Cli_Ovt05200 {

SlotCellDelegate::SlotCellDelegate(TMyDBGrid *grid, int n, const Platform::ClientDataSet &lines)
    : TMyDBGrid::CellDelegate(grid), m_n(n), m_lines(lines)
{
}

void SlotCellDelegate::drawCell(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                QStyle::State state) const
{
    if (grid()->DefaultDrawing())
        TMyDBGrid::CellDelegate::drawCell(painter, rect, index, state);
    dbgPedidoNDrawColumnCell(painter, rect, index, state);
}

void SlotCellDelegate::dbgPedidoNDrawColumnCell(QPainter *painter, const QRect &Rect, const QModelIndex &Column,
                                                QStyle::State State) const
{
    TMyDBGrid *Sender = grid();

    const auto *model = qobject_cast<const Platform::DataSetModel *>(Column.model());
    const QString fieldName = (model && Column.column() < model->columns().size())
                                  ? model->columns().at(Column.column()).field
                                  : QString();
    const QString text = Column.data(Qt::DisplayRole).toString();

    // Grid 4 first writes its text wrapped; the one-line drawing below then paints over it.
    if (m_n == 4 && fieldName.compare(QLatin1String("DADOS"), Qt::CaseInsensitive) == 0) {
        painter->fillRect(Rect, painter->brush());
        const QRect wrapped = Rect;
        painter->drawText(wrapped, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }

    painter->fillRect(Rect, painter->brush());

    // Cancelled lines in grey, normal ones in black, any other in the grid's colour.
    const bool linha = Column.row() >= 0 && Column.row() < m_lines.recordCount();
    QString situacao;
    const int status = m_lines.findField(QStringLiteral("IDSTATUS"));
    if (status >= 0 && linha)
        situacao = m_lines.textAt(Column.row(), status);
    if (Support::ehSituacao(situacao, Support::SituacaoLinha::Cancelada))
        painter->setPen(colorRef(0x969696));
    else if (Support::ehSituacao(situacao, Support::SituacaoLinha::Normal))
        painter->setPen(colorRef(clBlack));

    // A line that joined the order after it was shown in the change's colour, its quantity with
    // a leading "+" (in the place of one of its two blanks, so the row keeps its width); one
    // cancelled since struck out.
    QString shown = text;
    const int indice = m_lines.findField(QStringLiteral("INDICE"));
    if (m_marca && indice >= 0 && linha) {
        const MarcaDeLinha marca = m_marca(m_lines.valueAt(Column.row(), indice).toInt());
        if (marca == MarcaDeLinha::Nova) {
            painter->setPen(colorRef(CorLinhaNova));
            static const QRegularExpression produto(QStringLiteral("^(\\S+)  "));
            shown.replace(produto, QStringLiteral("+\\1 "));
        } else if (marca == MarcaDeLinha::Cancelada) {
            QFont riscada = painter->font();
            riscada.setStrikeOut(true);
            painter->setFont(riscada);
        }
    }

    // One line from the cell's top left corner.
    const QFontMetrics metrics(painter->font());
    painter->drawText(QPoint(Rect.left() + TMyDBGrid::TextLeft, Rect.top() + TMyDBGrid::TextTop + metrics.ascent()),
                      shown);

    if (State & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(Sender);
        focus.rect = Rect;
        Sender->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, Sender);
    }
}

} // namespace Cli_Ovt05200
