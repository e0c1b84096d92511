#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Cli_Ovt05200 {

/// One display row of a slot's grid: a piece of one text of an order line, cut to the slot's
/// width.
struct SlotRow
{
    int indice = 0;         ///< the board's running line number; all rows of one text share it
    QString dados;          ///< the row's text
    QString idStatus;       ///< the line's situation (IDSITITPEDKIV): "C" grey, "N" black
    QString stNrPedidoKiv;  ///< the order the row belongs to
    QString stNrItPedidoKiv; ///< the order line it was written for; empty for a sale's components
};

/// What one slot shows: the order placed on it, its header, its rows, the look of its status
/// and the time its clock starts from. A slot without an order (ocupado false) shows nothing.
struct SlotView
{
    bool ocupado = false;
    QString stNrPedidoKiv;
    /// The board status after the lateness check ("1", "2", "3", "5").
    QString stStatus;
    /// "S" paid (a counter sale always), else what the paid flag's question gave.
    QString stPago;
    /// The six-digit elapsed time the slot's clock shows until its first tick.
    QString stTempoPedKiv;
    /// The order time the clock counts from.
    QDateTime dtPedido;
    QStringList cabecalho;
    QList<SlotRow> linhas;

    /// An order on hold does not run its clock.
    bool relogioCorre() const { return stStatus != QLatin1String("2"); }
};

} // namespace Cli_Ovt05200
