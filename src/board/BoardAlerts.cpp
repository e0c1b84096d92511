/*
 * Compares each board read with the orders shown before and turns the differences into flashing
 * headers, marked lines and sounds. A refresh goes through three steps in a fixed order:
 * antesDaMontagem finds the changes and clears the slots, linhaEscrita ties an order's marks to
 * the grid indexes its lines land on, and depoisDaMontagem maps orders to slots, starts the
 * flashes and asks for the sounds. Between refreshes, timers turn the header colours and expire
 * the marks, and selecting an order drops its marks early.
 */
#include "board/BoardAlerts.h"

#include "board/AlertPlayer.h"
#include "board/ColorRef.h"
#include "board/ControlColours.h"
#include "board/TMyDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace Cli_Ovt05200 {

namespace {

/// Each order of a read with its lines' situations.
QHash<QString, QHash<QString, QString>> linhasPorPedido(const Platform::DataPacket &lidos)
{
    QHash<QString, QHash<QString, QString>> pedidos;
    const int numero = lidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int item = lidos.columnIndex(QStringLiteral("NRITPEDIDOKIV"));
    const int situacao = lidos.columnIndex(QStringLiteral("IDSITITPEDKIV"));
    // If one of the three columns is missing the result is empty, which reads the same as a board
    // without orders.
    if (numero < 0 || item < 0 || situacao < 0)
        return pedidos;
    for (const QVariantList &row : lidos.rows)
        pedidos[row.value(numero).toString()].insert(row.value(item).toString(), row.value(situacao).toString());
    return pedidos;
}

bool cancelada(const QString &situacao)
{
    return situacao == QLatin1String("C");
}

} // namespace

BoardAlerts::BoardAlerts(const SlotWidgets &slotWidgets, AlertPlayer &player, QObject *parent)
    : QObject(parent), m_slots(slotWidgets), m_player(player)
{
    // Slots count from 1, so element 0 of the per-slot arrays stays unused and 0 can stand for "no
    // slot".
    for (int n = 1; n <= SlotWidget::Count; ++n) {
        m_slots[n]->setMarca([this, n](int inIndice) { return marcaDaGrade(n, inIndice); });
        m_flash[n] = new QTimer(this);
        m_flash[n]->setObjectName(QStringLiteral("timPisca%1").arg(n));
        m_flash[n]->setInterval(FlashMs);
        connect(m_flash[n], &QTimer::timeout, this, [this, n] { Platform::guarded([this, n] { viraCor(n); }); });
    }
    m_timerMarcas = new QTimer(this);
    m_timerMarcas->setObjectName(QStringLiteral("timMarcas"));
    m_timerMarcas->setInterval(1000);
    connect(m_timerMarcas, &QTimer::timeout, this, [this] { Platform::guarded([this] { venceMarcas(); }); });
}

void BoardAlerts::antesDaMontagem(const Platform::ClientDataSet &source)
{
    // A closed table counts as a packet without columns: flashes and grid marks end, but the
    // orders seen and their flagged changes are kept.
    antesDaMontagem(source.active() ? source.packet() : Platform::DataPacket());
}

void BoardAlerts::antesDaMontagem(const Platform::DataPacket &source)
{
    for (int n = 1; n <= SlotWidget::Count; ++n) {
        paraDePiscar(n);
        m_grade[n].clear();
    }
    m_statusLido.clear();
    m_alteradosAgora.clear();
    m_atrasouFora = false;
    const int numero = source.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int status = source.columnIndex(QStringLiteral("IDSTATUSPEDKIV"));
    if (numero < 0 || status < 0)
        return;
    for (const QVariantList &row : source.rows)
        m_statusLido.insert(row.value(numero).toString(), row.value(status).toString());

    // The orders shown before, against what they are now: a line that was not there, a line
    // cancelled since. An order that left the board is forgotten with its flags.
    const QHash<QString, QHash<QString, QString>> agora = linhasPorPedido(source);
    const QDateTime instante = Support::Clock::now();
    // Only orders already in m_vistos are compared; one that is new to the read is left for
    // depoisDaMontagem to recognise by its absence there.
    for (auto it = m_vistos.begin(); it != m_vistos.end();) {
        const auto lido = agora.constFind(it.key());
        if (lido == agora.constEnd()) {
            m_marcas.remove(it.key());
            it = m_vistos.erase(it);
            continue;
        }
        QHash<QString, Marca> mudou;
        for (auto linha = lido->cbegin(); linha != lido->cend(); ++linha) {
            const auto antes = it->constFind(linha.key());
            if (antes == it->constEnd())
                mudou.insert(linha.key(), cancelada(linha.value()) ? Marca::Cancelada : Marca::Nova);
            else if (cancelada(linha.value()) && !cancelada(*antes))
                mudou.insert(linha.key(), Marca::Cancelada);
        }
        // New marks are merged into those still up, so a line marked Nova and cancelled later
        // becomes Cancelada, and the time starts again for the whole order.
        if (!mudou.isEmpty()) {
            Alteracao &alteracao = m_marcas[it.key()];
            alteracao.linhas.insert(mudou);
            alteracao.desde = instante;
            m_alteradosAgora.insert(it.key());
        }
        *it = *lido;
        ++it;
    }
    if (!m_marcas.isEmpty())
        m_timerMarcas->start();
}

void BoardAlerts::linhaEscrita(int slot, int inIndice, const QString &stNrPedidoKiv, const QString &stNrItPedidoKiv)
{
    const auto alteracao = m_marcas.constFind(stNrPedidoKiv);
    if (alteracao == m_marcas.constEnd() || slot < 1 || slot > SlotWidget::Count)
        return;
    const Marca marca = alteracao->linhas.value(stNrItPedidoKiv, Marca::Nenhuma);
    if (marca != Marca::Nenhuma)
        m_grade[slot].insert(inIndice, marca);
}

void BoardAlerts::depoisDaMontagem(const Platform::ClientDataSet &board, bool noticias)
{
    const int numero = board.findField(QStringLiteral("NRPEDIDOKIV"));
    const int posicao = board.findField(QStringLiteral("POSICAO"));
    const int status = board.findField(QStringLiteral("IDSTATUSVENDA"));
    QSet<QString> quadro;
    QList<int> novos, alterados;
    m_slotDoPedido.clear();
    bool atrasou = noticias && m_atrasouFora;
    m_atrasouFora = false;
    for (int row = 0; numero >= 0 && posicao >= 0 && status >= 0 && row < board.recordCount(); ++row) {
        const QString nr = board.textAt(row, numero);
        // Late means read with another status but assembled as "3"; an order missing from the read
        // defaults to "3" and so does not count. The test stands before the duplicate check below
        // because an order has a row per line and each row is looked at.
        if (noticias && board.textAt(row, status) == QLatin1String("3")
            && m_statusLido.value(nr, QStringLiteral("3")) != QLatin1String("3"))
            atrasou = true;
        if (quadro.contains(nr))
            continue;
        quadro.insert(nr);
        const int slot = board.textAt(row, posicao).toInt();
        m_slotDoPedido.insert(nr, slot);
        if (!m_vistos.contains(nr))
            novos << slot;
        else if (m_marcas.contains(nr))
            alterados << slot;
    }
    // A changed order that is not on this board keeps its marks but asks for no sound; clearing
    // the set afterwards keeps a later page turn from sounding the same change.
    bool alterouNaTela = false;
    for (const QString &nr : std::as_const(m_alteradosAgora))
        alterouNaTela = alterouNaTela || quadro.contains(nr);
    m_alteradosAgora.clear();

    // Must follow the loop above, which tells new orders by their absence from m_vistos.
    const QHash<QString, QHash<QString, QString>> mostrados = linhasPorPedido(board.packet());
    for (auto it = mostrados.cbegin(); it != mostrados.cend(); ++it)
        m_vistos.insert(it.key(), it.value());
    // m_temQuadro is read before it is set, so the first assembly announces nothing even when
    // noticias is true.
    const bool avisa = m_temQuadro && noticias;
    m_temQuadro = true;

    // a change stays flagged until it is seen, also across refreshes and pages
    for (int slot : std::as_const(alterados))
        pisca(slot, colorRef(CorAlteracao), true);
    if (!avisa)
        return;

    for (int slot : std::as_const(novos))
        pisca(slot, colorRef(clWhite), false);
    if (atrasou)
        m_player.play(AlertPlayer::Sound::Late);
    if (!novos.isEmpty())
        m_player.play(AlertPlayer::Sound::NewOrder);
    if (alterouNaTela)
        m_player.play(AlertPlayer::Sound::Changed);
}

void BoardAlerts::aoSelecionar(const QString &stNrPedidoKiv)
{
    // An order without a flagged change stops here, so selecting a new order does not cut its
    // white flash short.
    if (stNrPedidoKiv.isEmpty() || !m_marcas.remove(stNrPedidoKiv))
        return;
    desmarca(slotDe(stNrPedidoKiv));
}

BoardAlerts::Marca BoardAlerts::marcaDaGrade(int slot, int inIndice) const
{
    if (slot < 1 || slot > SlotWidget::Count)
        return Marca::Nenhuma;
    return m_grade[slot].value(inIndice, Marca::Nenhuma);
}

void BoardAlerts::venceMarcas()
{
    const QDateTime agora = Support::Clock::now();
    for (auto it = m_marcas.begin(); it != m_marcas.end();) {
        if (it->desde.msecsTo(agora) < MarcaMs) {
            ++it;
            continue;
        }
        // The slot is looked up while the iterator's key is still valid, and the entry is erased
        // before desmarca, which stops the timer once m_marcas is empty.
        const int slot = slotDe(it.key());
        it = m_marcas.erase(it);
        desmarca(slot);
    }
}

void BoardAlerts::desmarca(int slot)
{
    if (slot >= 1 && slot <= SlotWidget::Count) {
        m_grade[slot].clear();
        paraDePiscar(slot);
        // The grid asks for its marks through the setMarca callback, so emptying m_grade shows
        // only after a repaint.
        m_slots[slot]->dbgPedido()->viewport()->update();
    }
    if (m_marcas.isEmpty())
        m_timerMarcas->stop();
}

int BoardAlerts::slotDe(const QString &stNrPedidoKiv) const
{
    return m_slotDoPedido.value(stNrPedidoKiv, 0);
}

void BoardAlerts::pisca(int slot, const QColor &cor, bool semFim)
{
    if (slot < 1 || slot > SlotWidget::Count)
        return;
    // The header's own colour is saved only when no flash is running; during one the palette may
    // hold the flash colour, which would then be restored as the header's own.
    if (!m_flash[slot]->isActive())
        m_colour[slot] = m_slots[slot]->memCabecalho()->palette().color(QPalette::Base);
    m_corPisca[slot] = cor;
    m_semFim[slot] = semFim;
    m_turns[slot] = 0;
    viraCor(slot);
    m_flash[slot]->start();
}

void BoardAlerts::viraCor(int slot)
{
    ++m_turns[slot];
    // Odd turns show the flash colour and even ones the header's own. Turn 1 comes at once from
    // pisca, turn 10 after about 3.6 seconds, and turn 11 ends the flash unless it is endless.
    if (m_turns[slot] > FlashTurns && !m_semFim[slot]) {
        paraDePiscar(slot);
        return;
    }
    setControlColor(m_slots[slot]->memCabecalho(),
                                  m_turns[slot] % 2 == 1 ? m_corPisca[slot] : m_colour[slot]);
}

void BoardAlerts::paraDePiscar(int slot)
{
    // Without a running flash m_colour may be unset or out of date, so the header is left as it
    // is.
    if (!m_flash[slot]->isActive())
        return;
    m_flash[slot]->stop();
    setControlColor(m_slots[slot]->memCabecalho(), m_colour[slot]);
}

} // namespace Cli_Ovt05200
