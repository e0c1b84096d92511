#pragma once

#include <functional>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include "board/SlotWidget.h"

#include <array>

class QLabel;

namespace Platform { class ClientDataSet; }

namespace Cli_Ovt05200 {

/// An order whose every line was cancelled or removed at the point of sale is nothing to cook:
/// its slot says "CANCELADO" over its lines, Enter clears it without a question, and it leaves
/// the board by itself two minutes after it was first shown so.
class SeloCancelado : public QObject
{
    Q_OBJECT
public:
    static constexpr int SaiMs = 120000; ///< how long a cancelled order stays on the board

    /// The seals of slotWidgets, on board over them.
    SeloCancelado(QWidget &board, const SlotWidgets &slotWidgets);

    /// After an assembly: the seal on the slots whose order has only cancelled lines. aberto:
    /// whether the board holds an order now, on this page or another; the others are forgotten.
    void depoisDaMontagem(const Platform::ClientDataSet &quadro, const std::function<bool(const QString &)> &aberto);
    /// True when the order was shown with every line cancelled.
    bool cancelado(const QString &stNrPedidoKiv) const { return m_desde.contains(stNrPedidoKiv); }
    /// The cancelled orders shown so for SaiMs or more.
    QStringList vencidos() const;
    /// The seal of slot n (lblCancelado1..8).
    QLabel *selo(int slot) const { return m_selos.at(slot); }

private:
    SlotWidgets m_slots;
    std::array<QLabel *, 9> m_selos{};
    QHash<QString, QDateTime> m_desde; ///< order -> first shown cancelled
};

} // namespace Cli_Ovt05200
