#pragma once

#include "board/SlotCellDelegate.h"

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <array>

class QFrame;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace Platform {
class ClientDataSet;
class DataSetModel;
}
namespace Support {
class TBlendedShape;
}

namespace Cli_Ovt05200 {

class TClickLabel;
class TMyDBGrid;
struct StatusLook;

/// One of the board's eight slots: its status picture, the selection ring round it, the status
/// caption, the clock label, the header memo, the grid of the order's lines with its table, the
/// paging arrows and the clock's timer.
///
/// The widgets lie on the board itself, not in a box of their own: the ring reaches into the
/// gap between the slots, and the option buttons and the panels lie over the slots in the
/// board's stacking order. Each widget is named after its family and the slot number
/// (dbgPedido3, timCol3), as the board's names are.
class SlotWidget : public QObject
{
    Q_OBJECT
public:
    /// The board's slots: four on top, four below.
    static constexpr int Count = 8;

    /// Slot n (1..8) made on board, at its place there, empty.
    SlotWidget(QWidget *board, int n);

    /// The slot's number, 1..8.
    int numero() const { return m_n; }
    /// The slot number of a position text "1".."8"; 0 for anything else.
    static int numeroDe(const QString &stPosicao);

    /// The slot's widgets and its clock, each named after its family and the slot's number: the
    /// selection ring, the status picture, the clock label, the status caption, the paging
    /// arrows, the box that clips the header memo and the grid, and the clock's timer.
    Support::TBlendedShape *blsBordaCol() const { return m_borda; }
    TClickLabel *imgCol() const { return m_img; }
    TClickLabel *lblTimerCol() const { return m_timer; }
    TClickLabel *lblCol() const { return m_caption; }
    TClickLabel *bbbProdAcimaCol() const { return m_acima; }
    TClickLabel *bbbProdAbaixoCol() const { return m_abaixo; }
    QFrame *scbCol() const { return m_scb; }
    QPlainTextEdit *memCabecalho() const { return m_memo; }
    TMyDBGrid *dbgPedido() const { return m_grid; }
    QTimer *timCol() const { return m_timCol; }
    /// The grid's rows: INDICE (the line's index in the order), DADOS (the row's text), IDSTATUS.
    Platform::ClientDataSet *cdsPedidosGrid() const { return m_lines; }
    /// The grid's model of cdsPedidosGrid: DADOS shown, IDSTATUS hidden.
    Platform::DataSetModel *dtsPedidosGrid() const { return m_model; }

    /// Opens the line table, ordered by INDICE, and lets the grid draw its cells its own way
    /// before the slot's drawing.
    void prepara();
    /// The drawing of the grid's cells.
    const SlotCellDelegate *delegate() const { return m_delegate; }
    /// Where the grid's change marks come from.
    void setMarca(SlotCellDelegate::Marca marca) { m_delegate->setMarca(std::move(marca)); }

    /// Empty: nothing of it shows, its header is cleared and its clock stopped. The ring is the
    /// board's to hide, with its selection.
    void limpa();
    /// Appends stDados as the rows of the line of index inIndice, cut at words where the text no
    /// longer fits the grid's width (an empty text is one blank row).
    void insereLinha(const QString &stDados, const QString &stStatus, int inIndice);
    /// Shows the order: its header lines, the look of its status (nullptr keeps the look the
    /// slot had), figura its status picture, legenda its status caption, relogio its clock's
    /// caption; the clock runs unless the order is on hold.
    void mostra(const QStringList &cabecalho, const StatusLook *look, const QPixmap &figura, const QString &legenda,
                const QString &relogio, bool emEspera);
    /// The clock label's caption.
    void mostraRelogio(const QString &relogio);

    /// True while the slot shows an order.
    bool ocupado() const;
    /// The selection ring shown or hidden.
    void setSelecionado(bool on);
    bool selecionado() const;
    /// The status caption, which the option buttons take the place of.
    void setLegendaVisivel(bool on);
    bool legendaVisivel() const;

    /// The grid from row topo (from 0) on, as far as its rows go, with its arrows where rows are
    /// out of view.
    void mostraLinhasDesde(int topo);
    /// Pages the lines down (sentido > 0) or up by the rows the grid shows, when there are rows
    /// that way, as the arrows do.
    void paginaLinhas(int sentido);

signals:
    /// The picture was clicked: the slot is selected.
    void clicado(int n);
    /// The picture was double-clicked: the slot's options open or close.
    void duploClique(int n);
    /// A second of the slot's clock passed.
    void relogioTicou(int n);

private:
    /// The arrows' own paging: up (sentido < 0) or down by the rows the grid shows.
    void seta(int sentido);

    const int m_n;
    TClickLabel *m_img = nullptr;
    Support::TBlendedShape *m_borda = nullptr;
    TClickLabel *m_timer = nullptr;
    TClickLabel *m_caption = nullptr;
    TClickLabel *m_acima = nullptr;
    TClickLabel *m_abaixo = nullptr;
    QFrame *m_scb = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    TMyDBGrid *m_grid = nullptr;
    QTimer *m_timCol = nullptr;
    Platform::ClientDataSet *m_lines = nullptr;
    Platform::DataSetModel *m_model = nullptr;
    SlotCellDelegate *m_delegate = nullptr;
};

/// The board's slots by number, 1..8 (index 0 unused).
using SlotWidgets = std::array<SlotWidget *, SlotWidget::Count + 1>;

} // namespace Cli_Ovt05200
