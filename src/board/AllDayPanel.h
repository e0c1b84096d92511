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
    /// The products after those shown (sentido > 0), or back to those before; nothing when
    /// there are none that way.
    void pagina(int sentido);

    /// The rows as painted: "product|quantity|orders|wait" for a product, "  component|quantity"
    /// for a component of the product above; as many as fill the page, then "+N produtos"
    /// ("+1 produto", or "+N componentes" when only the last product's go on) when some do not;
    /// after + turned a page, "N produtos acima" first for those before, and the product again,
    /// "product (cont.)|...", when its components go on.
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
    /// The rows of the page from row m_inicio of all the products' and components' rows on, and
    /// where the next page starts.
    QList<Linha> linhasQueCabem(int *proxima = nullptr) const;
    int linhasPorPagina() const;

    AllDayCounts m_counts;
    int m_inicio = 0;          ///< the first row shown, of the products' and components' rows
    QList<int> m_anteriores;   ///< where the pages before began
    QTimer *m_timer = nullptr;
};

} // namespace Cli_Ovt05200
