/*
 * Lays a stamp over each slot whose order has nothing but cancelled lines, and times how long each
 * such order has been so. The labels are made once, hidden, one per slot. depoisDaMontagem() has
 * to run after each assembly: it shows or hides them and starts or drops the times in m_desde,
 * from which vencidos() tells the orders whose time is up.
 */
#include "board/SeloCancelado.h"

#include "platform/dataset/ClientDataSet.h"
#include "support/Clock.h"
#include "support/StatusPedido.h"

#include <QFont>
#include <QFrame>
#include <QLabel>

namespace Cli_Ovt05200 {

SeloCancelado::SeloCancelado(QWidget &board, const SlotWidgets &slotWidgets) : QObject(&board), m_slots(slotWidgets)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(30);
    f.setBold(true);
    for (int n = 1; n <= SlotWidget::Count; ++n) {
        auto *selo = new QLabel(QStringLiteral("CANCELADO"), &board);
        selo->setObjectName(QStringLiteral("lblCancelado%1").arg(n));
        selo->setFont(f);
        selo->setAlignment(Qt::AlignCenter);
        selo->setStyleSheet(QStringLiteral("QLabel { color: #c00000; background: rgba(255, 255, 255, 190); "
                                           "border: 3px solid #c00000; border-radius: 6px; }"));
        // the lines stay readable around it, and clicks reach the slot
        selo->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Read once, here: the slots need their final geometry before this object is made, as the
        // stamp does not follow later moves.
        const QRect area = m_slots[n]->scbCol()->geometry();
        const QSize tamanho(212, 48);
        // The 30 outweighs half the height (24), so the stamp's top lies 6 pixels below the
        // centre: for a centre at (200, 300) it starts at (94, 306).
        selo->setGeometry(QRect(area.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2 - 30), tamanho));
        selo->hide();
        m_selos[n] = selo;
    }
}

void SeloCancelado::depoisDaMontagem(const Platform::ClientDataSet &quadro, const std::function<bool(const QString &)> &aberto)
{
    const int numero = quadro.findField(QStringLiteral("NRPEDIDOKIV"));
    const int posicao = quadro.findField(QStringLiteral("POSICAO"));
    const int situacao = quadro.findField(QStringLiteral("IDSITITPEDKIV"));
    // slot -> its order, and whether every line of it is cancelled
    QHash<int, QString> pedidoDoSlot;
    QHash<QString, bool> todasCanceladas;
    // If a column is missing no row is read, and every stamp ends up hidden.
    for (int row = 0; numero >= 0 && posicao >= 0 && situacao >= 0 && row < quadro.recordCount(); ++row) {
        const QString nr = quadro.textAt(row, numero);
        pedidoDoSlot.insert(quadro.textAt(row, posicao).toInt(), nr);
        const bool cancelada = Support::ehSituacao(quadro.textAt(row, situacao), Support::SituacaoLinha::Cancelada);
        // Starts as true and is lowered by the first line that is not cancelled; later cancelled
        // lines cannot raise it again.
        todasCanceladas[nr] = todasCanceladas.value(nr, true) && cancelada;
    }
    const QDateTime agora = Support::Clock::now();
    // An order that is on no slot but still open keeps its time; only one no longer open loses it.
    m_desde.removeIf([&](const auto &it) { return !aberto(it.key()); });
    for (auto it = todasCanceladas.cbegin(); it != todasCanceladas.cend(); ++it) {
        // A line that is not cancelled ends the count, so a later full cancellation starts from
        // zero. An order already timed keeps its first instant across assemblies.
        if (!it.value())
            m_desde.remove(it.key());
        else if (!m_desde.contains(it.key()))
            m_desde.insert(it.key(), agora);
    }
    for (int n = 1; n <= SlotWidget::Count; ++n) {
        const bool mostra = todasCanceladas.value(pedidoDoSlot.value(n), false) && m_slots[n]->ocupado();
        m_selos[n]->setVisible(mostra);
        if (mostra)
            m_selos[n]->raise();
    }
}

// Only reports: an order is named again at every call until depoisDaMontagem() drops its time.
QStringList SeloCancelado::vencidos() const
{
    const QDateTime agora = Support::Clock::now();
    QStringList nrs;
    for (auto it = m_desde.cbegin(); it != m_desde.cend(); ++it)
        if (it.value().msecsTo(agora) >= SaiMs)
            nrs << it.key();
    nrs.sort();
    return nrs;
}

} // namespace Cli_Ovt05200
