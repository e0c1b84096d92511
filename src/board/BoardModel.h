#pragma once

#include "board/BoardRead.h"
#include "board/QueueSummary.h"
#include "board/SlotView.h"
#include "data_service/ServiceFunctions.h"
#include "platform/dataset/DataPacket.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace Cli_Ovt05200 {

/// How a slot's grid cuts its rows: its type and the width its text has, in pixels.
struct SlotLayout
{
    QFont font;
    int textWidth = 0;
};
/// Slots 1..8 (index 0 unused).
using SlotLayouts = std::array<SlotLayout, 9>;

/// Where the board's orders stand on its pages.
struct PaginaDaLeitura
{
    QStringList pedidos; ///< the open orders in board order: oldest order time first, then by number
    int pagina = 1;      ///< the page the slots show
    int paginas = 1;
    int pular = 0;       ///< the orders before the page
    /// The orders the slots show.
    QStringList daPagina() const;
};

/// The page for a read's open orders: the one that shows stSeguido when it is among them,
/// otherwise pagina, or the last page when the orders no longer reach it.
PaginaDaLeitura paginaDaLeitura(const Platform::DataPacket &pedidos, int pagina, const QString &stSeguido);

/// The status the lateness check gives a line, or empty when the line keeps its own. Maximum is
/// rewritten as the six-digit time text it is compared as (empty when it is no number).
QString statusPorAtraso(const QString &stStatus, QString &stQtMaxPedKiv, const QString &stTempoPedKiv);

/// The lateness marks a refresh writes for a read: those of the page's orders, and on a page past
/// the first those of the first page's orders too, one per line as the check runs per line.
QList<Srv_Ovt05200::TempoPedido> marcasDeAtraso(const Platform::DataPacket &pedidos, const PaginaDaLeitura &pagina);

/// A tab order of the page whose paid flag is asked: its branch, tab number and description.
struct ComandaDaPagina
{
    QString stNrPedidoKiv, stCdFilial, stNrComanda, stDsComanda;
};
/// The page's orders that are no counter sale, with the tab of the line the assembly reads the
/// paid flag by.
QList<ComandaDaPagina> comandasDaPagina(const Platform::DataPacket &pedidos, const PaginaDaLeitura &pagina);

/// What MontaMenu makes of a read.
struct Montagem
{
    std::array<SlotView, 9> vistas; ///< slots 1..8
    /// The lines placed on the slots, as the board table (cdsMenu_Final) holds them.
    Platform::DataPacket quadro;
    /// The lateness marks the assembly found (on a page turn, for the next refresh to write).
    QList<Srv_Ovt05200::TempoPedido> marcas;
    /// An order off the screen (on the first page, while another is shown) turned late.
    bool atrasouForaDaTela = false;
    /// The open orders the slots leave out (temFila false: the assembly failed before it
    /// counted them).
    QueueSummary fila;
    bool temFila = false;
    PaginaDaLeitura pagina;
    /// What ended the assembly before its last slot (a time or maximum that is no number);
    /// empty when it laid every slot out.
    QString falha;
};

/// The board table's fields, in declared order (cdsMenu_Final).
const QList<Platform::PacketColumn> &colunasDoQuadro();

/// The board assembly: the page's orders of a read (oldest first), at most eight, each into its
/// slot with its header, its rows cut to the slot's width, its status after the lateness check,
/// its paid flag (idPago; a counter sale is paid, an order never asked unpaid) and its time.
/// fonte is the board query's rows (with the lines shown removed); no database, no widget.
Montagem MontaMenu(const Platform::DataPacket &fonte, const Platform::DataPacket &promCombinada,
                   const Platform::DataPacket &prodCombinado, const QHash<QString, QString> &idPago, int pagina,
                   const QString &stSeguido, const SlotLayouts &layouts);

/// The elapsed time a clock shows, in whole minutes, for a six-digit time text ("011500" is 75);
/// -1 for none (an empty or unreadable text).
int minutosDoTempo(const QString &stTempoPedKiv);
/// The six-digit time text of so many minutes, as the board stores it: 75 gives 011500; hours
/// take a third digit past 99. -1 gives "000000".
QString tempoDosMinutos(int minutos);

/// The board without widgets: the last read and its lookups, the paid flags, the page and the
/// selected order by its number, and the elapsed time each order's clock shows, as a number.
class BoardModel
{
public:
    /// The last read the board took in, or an empty one before the first.
    const BoardRead &leitura() const { return m_leitura; }
    /// True once a read has come.
    bool temLeitura() const { return !m_leitura.pedidos.columns.isEmpty(); }
    /// A refresh's read replaces the last: the paid flags it asked join those kept, and those of
    /// orders no longer open are forgotten. A read without rows (a failed refresh) changes
    /// nothing.
    void recebe(const BoardRead &leitura);

    const QHash<QString, QString> &idPago() const { return m_idPago; }

    int pagina() const { return m_pagina; }
    void setPagina(int pagina) { m_pagina = pagina; }
    /// The order the board keeps selected across reads and pages; empty for none.
    const QString &seguido() const { return m_seguido; }
    void segue(const QString &stNrPedidoKiv) { m_seguido = stNrPedidoKiv; }

    /// The clock of the order shows so many minutes (-1: none).
    void mostraTempo(const QString &stNrPedidoKiv, int minutos) { m_minutos.insert(stNrPedidoKiv, minutos); }
    /// The minutes the order's clock shows, -1 when it shows none.
    int tempoMostrado(const QString &stNrPedidoKiv) const { return m_minutos.value(stNrPedidoKiv, -1); }
    /// The six-digit time to store for the order: what its clock shows.
    QString tempoParaGravar(const QString &stNrPedidoKiv) const { return tempoDosMinutos(tempoMostrado(stNrPedidoKiv)); }
    /// The orders on the slots now change: the clocks of the others are forgotten.
    void mantemTempos(const QSet<QString> &pedidos);

    /// MontaMenu of the last read (plus the removed lines in fonte), on the page and selection
    /// kept.
    Montagem monta(const Platform::DataPacket &fonte, const SlotLayouts &layouts) const;

private:
    BoardRead m_leitura;
    QHash<QString, QString> m_idPago;
    int m_pagina = 1;
    QString m_seguido;
    QHash<QString, int> m_minutos;
};

} // namespace Cli_Ovt05200
