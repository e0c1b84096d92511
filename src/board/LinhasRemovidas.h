#pragma once

#include "platform/dataset/DataPacket.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Platform { class ClientDataSet; }

namespace Cli_Ovt05200 {

/// Lines removed at the point of sale (a tab line deleted, which the refresh's clean-up follows
/// by deleting its staged line, and the order with its last line). Instead of vanishing unseen
/// they stay on the board as cancelled lines, struck through with the change alert, until the
/// cook selects their order or for two minutes. The board's own read (what it compares, counts
/// and finishes) never holds them.
class LinhasRemovidas
{
public:
    static constexpr int MostraMs = 120000; ///< how long a removed line is shown unless selected

    /// A refresh's read of the board query: the lines the last read had and this one has not,
    /// of orders this one still has, are removed now. The orders this one no longer has at all
    /// are handed back: only the caller can ask whether they were finished or removed.
    QStringList leitura(const Platform::DataPacket &lido);
    /// The tab lines ("sale|line") of an order leitura() handed back; empty when one of its lines
    /// is no tab line (the point of sale's removal is followed for tab lines only).
    QStringList linhasDeComanda(const QString &stNrPedidoKiv) const;
    /// Of the orders leitura() handed back, those removed with all their lines at the point of sale.
    void pedidosRemovidos(const QStringList &nrs);
    /// The removed lines, cancelled (situation "C", removed at the time noticed), added to the
    /// rows of a board read.
    void acrescenta(Platform::ClientDataSet &fonte) const;
    /// The rows of a board read with the removed lines added, as acrescenta() adds them.
    Platform::DataPacket comRemovidas(const Platform::DataPacket &lido) const;
    /// Every removed line shown, in the cancelled form acrescenta() gives it (the columns of the
    /// last read).
    Platform::DataPacket mostradas() const;
    /// The orders removed with all their lines, still shown.
    const QSet<QString> &pedidosRemovidos() const { return m_pedidosRemovidos; }
    /// A read without the removed lines acrescenta() added.
    Platform::DataPacket semRemovidas(const Platform::DataPacket &lido) const;
    /// The cook selected the order: its removed lines are seen and go at the next assembly.
    void aoSelecionar(const QString &stNrPedidoKiv);
    /// True when every line of the order is a removed one (the order itself is gone).
    bool pedidoRemovido(const QString &stNrPedidoKiv) const { return m_pedidosRemovidos.contains(stNrPedidoKiv); }
    /// Forgets the order's removed lines.
    void esquece(const QString &stNrPedidoKiv);
    bool vazio() const { return m_removidas.isEmpty(); }

private:
    struct Removida
    {
        QVariantList linha;
        QDateTime desde;
    };
    void vence();

    QList<Platform::PacketColumn> m_colunas;
    /// The last read's rows: order -> line -> row.
    QHash<QString, QHash<QString, QVariantList>> m_anterior;
    /// Shown removed: order -> line -> row and since when.
    QHash<QString, QHash<QString, Removida>> m_removidas;
    /// Orders gone with every line, whose lines leitura() kept until the caller tells.
    QHash<QString, QHash<QString, QVariantList>> m_sumidos;
    QSet<QString> m_pedidosRemovidos;
};

} // namespace Cli_Ovt05200
