#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <array>

class QTimer;

namespace Platform {
class ClientDataSet;
}

namespace Cli_Ovt05200 {

class AlertPlayer;
class TfrmContrPed;

/// What a refresh tells the cook beyond the board itself: an order that came onto the board
/// flashes its header for a few seconds and plays the new-order sound; an order that the
/// lateness check turned late plays the late sound. The first board of an opening is what the
/// cook finds on opening it, not news: it flashes and sounds nothing.
class BoardAlerts : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlashMs = 400;  ///< header colour and white take turns this often
    static constexpr int FlashTurns = 10; ///< turns of one flash; it ends on the header's colour

    BoardAlerts(TfrmContrPed &board, AlertPlayer &player);

    /// Before the assembly: the status each order of source (the board query) brought, and the
    /// end of any flash, so that the assembly finds every header in its own colour.
    void antesDaMontagem(const Platform::ClientDataSet &source);
    /// After it: the orders of board (cdsMenu_Final) against the last board assembled.
    void depoisDaMontagem(const Platform::ClientDataSet &board);

    /// The clock of slot n's flash (timPiscaN), running while its header flashes.
    QTimer *flashTimer(int slot) const { return m_flash.at(slot); }

private:
    void pisca(int slot);
    void viraCor(int slot);
    void paraDePiscar(int slot);

    TfrmContrPed &m_board;
    AlertPlayer &m_player;
    bool m_temQuadro = false;         ///< a board has been assembled since the window opened
    QSet<QString> m_quadro;           ///< its orders
    QHash<QString, QString> m_statusLido; ///< order -> IDSTATUSPEDKIV the board query brought
    std::array<QTimer *, 9> m_flash{};
    std::array<int, 9> m_turns{};
    std::array<QColor, 9> m_colour{};
};

} // namespace Cli_Ovt05200
