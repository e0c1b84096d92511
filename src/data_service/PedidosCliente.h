#pragma once

#include "platform/dataset/DataPacket.h"
#include "support/ServiceResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The customer's whole order: the staged orders of one sale across the production sectors, as
// the pickup screen and the counter see it. The grouping lives here and nowhere else.
namespace Srv_Ovt05200 {

using Support::ServiceResult;

/// The customer order a staged order's key belongs to: the key without its sector for a kitchen
/// coupon ("C|coupon|sector") and a counter sale ("B|register|sale|sector"). A tab line without
/// coupon ("L|sale|tab|line|sector") and keys of older forms are an order of their own: the key
/// itself.
QString chavePedidoCliente(const QString &dsChavePedKiv);

/// One customer order as the pickup screen shows it.
struct PedidoCliente
{
    QString chave;     ///< chavePedidoCliente of its staged orders
    QString rotulo;    ///< the ticket code, else the lowest order number without its leading zeros (3 digits at least)
    QString nome;      ///< the consumer's name, only when names were asked for
    bool pronto = false;
    QDateTime desde;   ///< in preparation: the earliest order time; ready: when its last order was finished
    std::optional<int> estimativaMin; ///< minutes still to wait, when the history can tell
    QStringList numeros;   ///< its staged orders (NRPEDIDOKIV), lowest first
    QStringList produtos;  ///< products of its open lines, each once (for the estimate)
};

/// The customer orders of the rows of adqPedidosCliente (one row per staged order: NRPEDIDOKIV,
/// DSCHAVEPEDKIV, IDSTATUSPEDKIV, DTPEDIDOKIV, DTULTATU, CDSENHAPED, NMCONSUMIDOR), in no
/// particular order. In preparation while any of its orders is not finished (status not "4"),
/// ready otherwise. boNomes: keep the consumer's name.
QList<PedidoCliente> agrupaPedidosCliente(const Platform::DataPacket &pedidos, bool boNomes);

/// What the pickup screen shows: the customer orders in preparation and the ready ones, newest
/// first in each.
struct EstadoClientes
{
    QList<PedidoCliente> preparo;
    QList<PedidoCliente> pronto;
    bool operator==(const EstadoClientes &) const;
};

/// The median preparation minutes of products, from the finished orders of the history, and
/// how many finished orders hold each.
struct TemposProdutos
{
    QHash<QString, double> mediana;
    QHash<QString, int> pedidos;
    static constexpr int MinimoPedidos = 20;
    /// The preparation minutes expected of an order with these products: the slowest product's
    /// median; none when one of them is in fewer than MinimoPedidos finished orders.
    std::optional<double> previsto(const QStringList &produtos) const;
};

/// Reads the branch's customer orders: every unfinished staged order, and the finished ones of
/// the last inMinutosPronto minutes (the finished list is read by its date index, never whole).
/// A ready order leaves when it was delivered after it became ready, or when it has been ready
/// longer than inMinutosPronto. The estimate comes from tempos, when given. Never raises: the
/// empty value and estado filled, or the failure text. Connects when not connected.
ServiceResult getPedidosCliente(const QString &STCDFILIAL, int inMinutosPronto, bool boNomes,
                                const TemposProdutos *tempos, EstadoClientes &estado);

/// The median preparation minutes of the products of the branch's orders finished in the last
/// inDias days (the boards' finished orders and the speed-of-service history). Never raises.
ServiceResult getTemposProdutos(const QString &STCDFILIAL, int inDias, TemposProdutos &tempos);

/// Marks the customer order handed over at the counter: a row of ENTREGAKIV with now, the
/// register and the moment it became ready. A second mark of the same ready order writes
/// nothing (boGravou false). Never raises: the empty value, or the failure text.
ServiceResult setEntregaPedido(const QString &STCDFILIAL, const QString &STDSCHAVEPEDKIV, const QDateTime &DTPRONTO,
                               const QString &STCDCAIXA, bool &boGravou);

} // namespace Srv_Ovt05200
