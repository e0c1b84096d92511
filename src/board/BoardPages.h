#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace Cli_Ovt05200 {

class TClickLabel;

/// The orders behind the eight slots, eight at a time: which page the slots show, the top bar's
/// "Página 2 de 4", and the way back to the first page after a minute without a key. The first
/// page is the board of the oldest orders; a page is chosen again at every assembly, so
/// that it follows the selected order and never stays past the last order.
class BoardPages : public QObject
{
    Q_OBJECT
public:
    static constexpr int PorPagina = 8;
    static constexpr int VoltaMs = 60000; ///< a page past the first goes back after this without a key
    static constexpr int MaiorFonte = 22; ///< the caption's type, in pixels, where it fits

    /// caption is the top bar's text with %1 for the page and %2 for the count.
    BoardPages(const QString &caption, QWidget *parent);

    /// The page for the board's open orders (distinct numbers, in board order), the one that
    /// shows stNrSelecionado when it is among them; otherwise the page shown, or the last one
    /// when there are fewer pages now. Returns how many orders the slots leave before it.
    int escolhe(const QStringList &pedidos, const QString &stNrSelecionado);
    /// One page on (sentido > 0) or back; false when there is no page that way.
    bool muda(int sentido);
    /// Back to the first page; false when it is shown already.
    bool primeira();
    /// A key was pressed: the way back to the first page starts again.
    void teclaPressionada();
    /// The way back could not be taken now: it is asked again in a second.
    void adia();

    int pagina() const { return m_pagina; }
    int paginas() const { return m_paginas; }
    /// The top bar's caption ("Página 2 de 4"), hidden while the orders fill one page.
    TClickLabel *label() const { return m_label; }
    /// Runs while a page past the first is shown (timVoltaPagina); its end asks voltar().
    QTimer *timer() const { return m_volta; }

signals:
    /// A minute without a key on a page past the first.
    void voltar();

private:
    void mostra();

    QString m_caption;
    int m_pagina = 1;
    int m_paginas = 1;
    TClickLabel *m_label = nullptr;
    QTimer *m_volta = nullptr;
};

} // namespace Cli_Ovt05200
