#pragma once

#include "board/AvisoQuadro.h"

#include <QString>

class QTimer;

namespace Cli_Ovt05200 {

/// The store's choice to finish an order on one Enter, with no question, as a kitchen bump bar
/// does; off unless the host folder's KIVSOM.INI says finaliza_sem_pergunta=sim. After each such
/// finish it shows over the footer "Pedido N finalizado — 0 desfaz" for a few seconds, and holds
/// what the order was, so that keypad 0 meanwhile brings it back as it was.
class FinalizaDireta : public AvisoQuadro
{
    Q_OBJECT
public:
    static constexpr int DesfazMs = 5000; ///< how long the finish can be undone

    /// ligada: the store's setting; texto: the banner with %s for the order number.
    FinalizaDireta(bool ligada, const QString &texto, QWidget *parent);

    /// The setting of a host folder's settings file (KIVSOM.INI): on only when it says
    /// finaliza_sem_pergunta=sim (or s, 1, true, on, ligado). A missing file leaves it off.
    static bool ligada(const QString &settingsFile);
    bool ligada() const { return m_ligada; }

    /// The order was finished: shows the banner and holds, for DesfazMs, what it was.
    void finalizado(const QString &stNrPedidoKiv, const QString &stStatus, const QString &stTempo);
    /// True while the last finish can still be undone.
    bool podeDesfazer() const { return !m_stNrPedidoKiv.isEmpty(); }
    /// Takes what the order was and closes the banner: nothing can be undone after it.
    struct Desfeito
    {
        QString stNrPedidoKiv, stStatus, stTempo;
    };
    Desfeito toma();
    /// The timer that ends the banner (timDesfaz).
    QTimer *timer() const { return m_timer; }

private:
    void fecha();

    bool m_ligada;
    QString m_texto;
    QString m_stNrPedidoKiv, m_stStatus, m_stTempo;
    QTimer *m_timer = nullptr;
};

} // namespace Cli_Ovt05200
