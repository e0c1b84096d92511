#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include "board/MarcaDeLinha.h"
#include "board/SlotWidget.h"

#include <array>

class QTimer;

namespace Platform {
class ClientDataSet;
struct DataPacket;
}

namespace Cli_Ovt05200 {

class AlertPlayer;

/// What a refresh tells the cook beyond the board itself: an order that came onto the board
/// flashes its header for a few seconds and plays the new-order sound; an order that the
/// lateness check turned late plays the late sound. The first board of an opening is what the
/// cook finds on opening it, not news: it flashes and sounds nothing. An order the cook has
/// seen is no news again: paging back to it, or its coming into view by a refresh, flashes
/// nothing.
///
/// An order that changed after it was shown (a line added to it, a line of it cancelled) plays
/// the change sound once and flashes its header in the change colour, with its new lines in
/// purple with a "+" and its cancelled ones struck through, until the cook selects it or for
/// two minutes.
class BoardAlerts : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlashMs = 400;  ///< header colour and white take turns this often
    static constexpr int FlashTurns = 10; ///< turns of one flash; it ends on the header's colour
    static constexpr int MarcaMs = 120000; ///< how long a change stays flagged unless selected
    static constexpr quint32 CorAlteracao = 0xFF00FF; ///< magenta: no status and no new order's
    static constexpr quint32 CorLinhaNova = Cli_Ovt05200::CorLinhaNova; ///< purple: the type of a line added

    /// How a line of an order that changed is marked.
    using Marca = MarcaDeLinha;

    /// The alerts of slotWidgets, sounded on player; a child of parent. The slots' grids take their
    /// change marks from here.
    BoardAlerts(const SlotWidgets &slotWidgets, AlertPlayer &player, QObject *parent);

    /// Before the assembly: the status each order of source (the board query) brought, the
    /// changes to the orders shown before, and the end of any flash, so that the assembly finds
    /// every header in its own colour.
    void antesDaMontagem(const Platform::DataPacket &source);
    /// The same for rows loaded in a table.
    void antesDaMontagem(const Platform::ClientDataSet &source);
    /// During it: the rows of grid index inIndice of slot's table belong to that line.
    void linhaEscrita(int slot, int inIndice, const QString &stNrPedidoKiv, const QString &stNrItPedidoKiv);
    /// After it: the orders of board (cdsMenu_Final) against those shown before. noticias false
    /// (a page turned): nothing on it is news, and nothing sounds.
    void depoisDaMontagem(const Platform::ClientDataSet &board, bool noticias = true);
    /// An order off the screen turned late in this assembly: the late sound is asked too.
    void atrasouForaDaTela() { m_atrasouFora = true; }
    /// The cook selected that order: its change is seen.
    void aoSelecionar(const QString &stNrPedidoKiv);

    /// How the rows of grid index inIndice of slot's table are drawn.
    Marca marcaDaGrade(int slot, int inIndice) const;
    /// The orders whose change is still flagged.
    QList<QString> alterados() const { return m_marcas.keys(); }

    /// The clock of slot n's flash (timPiscaN), running while its header flashes.
    QTimer *flashTimer(int slot) const { return m_flash.at(slot); }
    /// The colour slot n's header takes turns with while it flashes.
    QColor flashColour(int slot) const { return m_corPisca.at(slot); }
    /// Ends the flags of changes past their two minutes (timMarcas, every second while any is up).
    QTimer *marcaTimer() const { return m_timerMarcas; }

private:
    struct Alteracao
    {
        QHash<QString, Marca> linhas; ///< item -> how it is marked
        QDateTime desde;              ///< the last change
    };
    void pisca(int slot, const QColor &cor, bool semFim);
    void viraCor(int slot);
    void paraDePiscar(int slot);
    void venceMarcas();
    int slotDe(const QString &stNrPedidoKiv) const;
    /// Slot n (0: none) shows its order's change no more: unmarked, not flashing, drawn again.
    void desmarca(int slot);

    SlotWidgets m_slots;
    AlertPlayer &m_player;
    bool m_temQuadro = false;             ///< a board has been assembled since the window opened
    /// Open orders shown since the window opened, each with its lines' situations as last read.
    QHash<QString, QHash<QString, QString>> m_vistos;
    QHash<QString, QString> m_statusLido; ///< order -> IDSTATUSPEDKIV the board query brought
    QHash<QString, Alteracao> m_marcas;   ///< order -> its flagged change
    QSet<QString> m_alteradosAgora;       ///< orders that changed in this refresh
    QHash<QString, int> m_slotDoPedido;   ///< order -> its slot, of the last assembly
    bool m_atrasouFora = false;           ///< an order off the screen turned late in this one
    std::array<QHash<int, Marca>, 9> m_grade; ///< slot -> grid index -> mark, of this assembly
    std::array<QTimer *, 9> m_flash{};
    std::array<int, 9> m_turns{};
    std::array<bool, 9> m_semFim{};
    std::array<QColor, 9> m_colour{};
    std::array<QColor, 9> m_corPisca{};
    QTimer *m_timerMarcas = nullptr;
};

} // namespace Cli_Ovt05200
