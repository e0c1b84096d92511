#pragma once

#include "board/BoardRead.h"
#include "platform/dataset/DataPacket.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Cli_Ovt05200 {

/// What the window hands the refresh job when it posts it: who the board is and what it shows
/// now, taken at the moment it is posted, so that the job reads nothing of the window.
struct PedidoDeAtualizacao
{
    QString stFilial, stCaixa, stCdSetor;
    /// Today and now on the board's clock.
    QDateTime agora;
    /// Orders shown with every line cancelled for their time: the refresh finishes them.
    QStringList vencidos;
    /// The elapsed time each order of the board on screen shows (CDFILIAL, NRPEDIDOKIV,
    /// QTTEMPOPEDKIV): the refresh stores them.
    Platform::DataPacket tempos;
    /// The read the board shows, for the orders that left it since.
    Platform::DataPacket anterior;
    /// Orders the board already shows removed at the point of sale.
    QSet<QString> jaRemovidos;
    /// The lines shown removed, which take their place on the page as the read's own do.
    Platform::DataPacket removidas;
    /// The page the board shows and the order it keeps selected.
    int pagina = 1;
    QString stSeguido;
};

/// The whole refresh on the calling thread's data module (the board's worker): the first read
/// (which imports), every order's elapsed time with its status, the second read, the times the
/// board on screen shows, the combination lookups, the removed-lines check, the paid flags of
/// the tab orders its page shows and the lateness marks of that page. A failure ends the steps
/// after it as the window's own refresh did, and is told in the read (falha, falhaLeitura) in
/// the words the top bar shows; a read that came before it is handed on. Never raises.
BoardRead atualizaQuadro(const PedidoDeAtualizacao &pedido);

/// The lateness marks of a read's page (see marcasDeAtraso) written in one statement; a failed
/// write is told in leitura.falha (unless it tells another already). A time or maximum that is
/// no number writes nothing: the assembly tells it.
void gravaMarcasDeAtraso(const QString &stFilial, const Platform::DataPacket &fonte, int pagina, const QString &stSeguido,
                         BoardRead &leitura);

/// Of the orders anterior had and lido has not (and that are not in jaRemovidos), the tab lines
/// ("sale|line") of each; an order with a line that is no tab line is left out.
QHash<QString, QStringList> comandasSumidas(const Platform::DataPacket &anterior, const Platform::DataPacket &lido,
                                            const QSet<QString> &jaRemovidos);

} // namespace Cli_Ovt05200
