#pragma once

#include "board/AllDayCounts.h"

#include <QFrame>
#include <QStringList>

class QTimer;

namespace Cli_Ovt05200 {

/// The all-day counts over the board: one row per product still to make in the sector's open
/// orders, with its quantity, its number of orders and the longest wait among them, its
/// components under it, in type to be read from the line. Shown and hidden by the keypad's * and
/// the top bar's "Total"; the board gives it new counts at every refresh. Its clock ticks every
/// second while it is shown, so the waits keep up as the slot clocks do.
class AllDayPanel : public QFrame
{
    Q_OBJECT
public:
    explicit AllDayPanel(QWidget *parent = nullptr);

    /// The counts shown from now on (also while hidden: they are there when it opens).
    void mostra(const AllDayCounts &counts);
    /// Opens it over the board, or closes it.
    void alterna();
    void abre();
    void fecha();

    /// The rows as painted: "product|quantity|orders|wait" for a product, "  component|quantity"
    /// for a component of the product above; as many as fit, then "+N produtos" ("+1 produto") when some do not.
    QStringList linhas() const;
    /// The clock that keeps the waits up to date (timTotal).
    QTimer *timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Linha
    {
        bool componente = false;
        QString nome, quantidade, pedidos, espera;
    };
    QList<Linha> linhasQueCabem() const;

    AllDayCounts m_counts;
    QTimer *m_timer = nullptr;
};

} // namespace Cli_Ovt05200
