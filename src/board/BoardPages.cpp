/*
 * Holds which group of eight orders the slots show, and reports it as a caption and an offset into
 * the order list. escolhe() fits the page to the current orders, muda() and primeira() move it,
 * and each change passes through mostra(), which also starts or stops the countdown. The
 * countdown's end only emits voltar(); the page moves when primeira() is called.
 */
#include "board/BoardPages.h"

#include "board/TClickLabel.h"
#include "platform/ui/EventGuard.h"

#include <QFontMetrics>
#include <QTimer>
#include <algorithm>

namespace Cli_Ovt05200 {

BoardPages::BoardPages(const QString &caption, QWidget *parent) : QObject(parent), m_caption(caption)
{
    m_label = new TClickLabel(parent);
    m_label->setObjectName(QStringLiteral("lblPagina"));
    m_label->hide();
    m_volta = new QTimer(this);
    m_volta->setObjectName(QStringLiteral("timVoltaPagina"));
    m_volta->setSingleShot(true);
    m_volta->setInterval(VoltaMs);
    connect(m_volta, &QTimer::timeout, this, [this] { Platform::guarded([this] { emit voltar(); }); });
}

int BoardPages::escolhe(const QStringList &pedidos, const QString &stNrSelecionado)
{
    // Rounds up: 17 orders give (17 + 7) / 8 = 3 pages. No orders still give one, which keeps the
    // clamp's range valid.
    m_paginas = std::max<int>(1, (pedidos.size() + PorPagina - 1) / PorPagina);
    // the selection follows its order to the page that shows it now
    const int selecionado = stNrSelecionado.isEmpty() ? -1 : int(pedidos.indexOf(stNrSelecionado));
    if (selecionado >= 0)
        m_pagina = selecionado / PorPagina + 1;
    // a page the orders no longer reach: the last one that holds orders
    m_pagina = std::clamp(m_pagina, 1, m_paginas);
    mostra();
    // Page 3 gives 16, the index of its first order.
    return (m_pagina - 1) * PorPagina;
}

bool BoardPages::muda(int sentido)
{
    const int pagina = std::clamp(m_pagina + (sentido > 0 ? 1 : -1), 1, m_paginas);
    if (pagina == m_pagina)
        return false;
    m_pagina = pagina;
    mostra();
    return true;
}

bool BoardPages::primeira()
{
    if (m_pagina == 1)
        return false;
    m_pagina = 1;
    mostra();
    return true;
}

void BoardPages::teclaPressionada()
{
    if (m_volta->isActive())
        m_volta->start(VoltaMs);
}

void BoardPages::adia()
{
    // start(1000) also replaces the timer's interval, which is why the other starts pass VoltaMs
    // explicitly.
    m_volta->start(1000);
}

void BoardPages::mostra()
{
    const QString caption = m_caption.arg(m_pagina).arg(m_paginas);
    // as large as the top bar's place holds: "Página 12 de 14" takes a smaller type than "2 de 4"
    QFont font = m_label->font();
    for (int pixels = MaiorFonte; pixels > 10; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(caption) <= m_label->width() - 4)
            break;
    }
    m_label->setFont(font);
    m_label->setCaption(caption);
    m_label->setVisible(m_paginas > 1);
    if (m_pagina > 1) {
        // A countdown already running is left alone, so repeated calls of escolhe() don't put off
        // the return.
        if (!m_volta->isActive())
            m_volta->start(VoltaMs);
    } else {
        m_volta->stop();
    }
}

} // namespace Cli_Ovt05200
