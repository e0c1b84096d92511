#include "board/BoardAlerts.h"

#include "board/AlertPlayer.h"
#include "board/ColorRef.h"
#include "board/TfrmContrPed.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/EventGuard.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace Cli_Ovt05200 {

BoardAlerts::BoardAlerts(TfrmContrPed &board, AlertPlayer &player) : QObject(&board), m_board(board), m_player(player)
{
    for (int n = 1; n <= TfrmContrPed::SlotCount; ++n) {
        m_flash[n] = new QTimer(this);
        m_flash[n]->setObjectName(QStringLiteral("timPisca%1").arg(n));
        m_flash[n]->setInterval(FlashMs);
        connect(m_flash[n], &QTimer::timeout, this, [this, n] { Platform::guarded([this, n] { viraCor(n); }); });
    }
}

void BoardAlerts::antesDaMontagem(const Platform::ClientDataSet &source)
{
    for (int n = 1; n <= TfrmContrPed::SlotCount; ++n)
        paraDePiscar(n);
    m_statusLido.clear();
    const int numero = source.findField(QStringLiteral("NRPEDIDOKIV"));
    const int status = source.findField(QStringLiteral("IDSTATUSPEDKIV"));
    if (!source.active() || numero < 0 || status < 0)
        return;
    for (int row = 0; row < source.recordCount(); ++row)
        m_statusLido.insert(source.textAt(row, numero), source.textAt(row, status));
}

void BoardAlerts::depoisDaMontagem(const Platform::ClientDataSet &board)
{
    const int numero = board.findField(QStringLiteral("NRPEDIDOKIV"));
    const int posicao = board.findField(QStringLiteral("POSICAO"));
    const int status = board.findField(QStringLiteral("IDSTATUSVENDA"));
    QSet<QString> quadro;
    QList<int> novos;
    bool atrasou = false;
    for (int row = 0; numero >= 0 && posicao >= 0 && status >= 0 && row < board.recordCount(); ++row) {
        const QString nr = board.textAt(row, numero);
        if (board.textAt(row, status) == QLatin1String("3")
            && m_statusLido.value(nr, QStringLiteral("3")) != QLatin1String("3"))
            atrasou = true;
        if (quadro.contains(nr))
            continue;
        quadro.insert(nr);
        if (!m_quadro.contains(nr))
            novos << board.textAt(row, posicao).toInt();
    }
    const bool avisa = m_temQuadro;
    m_quadro = quadro;
    m_temQuadro = true;
    if (!avisa)
        return;

    for (int slot : std::as_const(novos))
        pisca(slot);
    if (atrasou)
        m_player.play(AlertPlayer::Sound::Late);
    if (!novos.isEmpty())
        m_player.play(AlertPlayer::Sound::NewOrder);
}

void BoardAlerts::pisca(int slot)
{
    if (slot < 1 || slot > TfrmContrPed::SlotCount)
        return;
    m_colour[slot] = m_board.memCabecalho[slot]->palette().color(QPalette::Base);
    m_turns[slot] = 0;
    viraCor(slot);
    m_flash[slot]->start();
}

void BoardAlerts::viraCor(int slot)
{
    ++m_turns[slot];
    if (m_turns[slot] > FlashTurns) {
        paraDePiscar(slot);
        return;
    }
    TfrmContrPed::setControlColor(m_board.memCabecalho[slot],
                                  m_turns[slot] % 2 == 1 ? colorRef(clWhite) : m_colour[slot]);
}

void BoardAlerts::paraDePiscar(int slot)
{
    if (!m_flash[slot]->isActive())
        return;
    m_flash[slot]->stop();
    TfrmContrPed::setControlColor(m_board.memCabecalho[slot], m_colour[slot]);
}

} // namespace Cli_Ovt05200
