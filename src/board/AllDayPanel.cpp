/*
 * Flattens the all-day counts into one list of rows, each product followed by its components, cuts
 * that list into pages by the panel's height and paints the page in view. The page is held as an
 * index into the flat list, with a stack of the starts of earlier pages. linhasQueCabem alone lays
 * a page out: painting, the text rows and the forward turn call it, so they agree on what is
 * shown. The waits are worked out there too, so the timer only has to repaint.
 */
#include "board/AllDayPanel.h"

#include "board/ColorRef.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"
#include "support/Elapsed.h"
#include "support/QuantityText.h"
#include "support/TextHelpers.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace Cli_Ovt05200 {

namespace {

// linhasPorPagina subtracts these heights and paintEvent places the bands by the same ones: a band
// changed in one must change in the other, or the last rows run into the footer.
constexpr int kMargem = 14;
constexpr int kTitulo = 44;   ///< title band
constexpr int kCabecalho = 30; ///< column titles
constexpr int kLinha = 36;    ///< a product's row
constexpr int kRodape = 30;   ///< the keys that close it

QFont fonte(int pixels, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

namespace {

/// A row of the counts as the pages cut them: a product's (componente -1) or one of its components'.
struct Plana
{
    int produto;
    int componente;
};

// Product A with two components, then B with none, give {0,-1}, {0,0}, {0,1}, {1,-1}. m_inicio,
// m_anteriores and the next page's start are indices into this list, not product numbers.
QList<Plana> planas(const QList<AllDayCounts::Produto> &todos)
{
    QList<Plana> rows;
    for (int p = 0; p < todos.size(); ++p) {
        rows.append({p, -1});
        for (int c = 0; c < todos.at(p).componentes.size(); ++c)
            rows.append({p, c});
    }
    return rows;
}

} // namespace

AllDayPanel::AllDayPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("panTotal"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorRef(clWhite));
    setPalette(pal);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timTotal"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Platform::guarded([this] { update(); }); });
    // Hidden explicitly: Qt would otherwise show a child together with its parent.
    hide();
}

void AllDayPanel::mostra(const AllDayCounts &counts)
{
    // An empty m_anteriores goes with m_inicio 0, so the loop below ends on the first page at
    // worst. The index is kept, not the product: after new counts the same page may begin at
    // another one.
    m_counts = counts;
    // fewer products now: the page shown is one that still has some
    while (!m_anteriores.isEmpty() && m_inicio >= planas(m_counts.produtos()).size())
        m_inicio = m_anteriores.takeLast();
    update();
}

void AllDayPanel::alterna()
{
    if (isHidden())
        abre();
    else
        fecha();
}

void AllDayPanel::abre()
{
    show();
    raise();
    // The clock runs only from abre to fecha; a plain show() would not start it.
    m_timer->start();
}

void AllDayPanel::fecha()
{
    m_timer->stop();
    hide();
    // it opens on the first products again
    m_inicio = 0;
    m_anteriores.clear();
}

int AllDayPanel::linhasPorPagina() const
{
    // At a height of 600: (600 - 44 - 30 - 30 - 28) / 36 = 13 rows. The minimum of 3 leaves a low
    // panel something to page through.
    return std::max(3, (height() - kTitulo - kCabecalho - kRodape - 2 * kMargem) / kLinha);
}

QList<AllDayPanel::Linha> AllDayPanel::linhasQueCabem(int *proxima) const
{
    const QDateTime agora = Support::Clock::now();
    const QList<AllDayCounts::Produto> &todos = m_counts.produtos();
    const QList<Plana> rows = planas(todos);
    const int total = int(rows.size());
    const int inicio = std::clamp(m_inicio, 0, total);
    const int cabem = linhasPorPagina();

    const auto produto = [&](int p, bool continuacao) {
        const AllDayCounts::Produto &prod = todos.at(p);
        const QString espera =
            prod.maisAntigo.isValid() ? Support::Elapsed::between(prod.maisAntigo, agora).label() : QString();
        // An unknown sum shows a dash, not an empty text: linhas() and paintEvent take an empty
        // quantity as the mark of a counting row ("+N", "acima").
        return Linha{false, continuacao ? prod.nome + QStringLiteral(" (cont.)") : prod.nome,
                     prod.semQuantidade ? QStringLiteral("—") : Support::quantityText(prod.quantidade),
                     QString::number(prod.pedidos), espera};
    };
    const auto componente = [&](const Plana &r) {
        const AllDayCounts::Componente &c = todos.at(r.produto).componentes.at(r.componente);
        return Linha{true, c.nome, c.semQuantidade ? QStringLiteral("—") : Support::quantityText(c.quantidade), {}, {}};
    };

    QList<Linha> linhas;
    // the products wholly on the pages before; one whose components go on here is not
    const int acima = inicio < total ? rows.at(inicio).produto : int(todos.size());
    if (inicio > 0 && acima > 0)
        linhas.append({false, acima == 1 ? QStringLiteral("1 produto acima") : QStringLiteral("%1 produtos acima").arg(acima),
                       {}, {}, {}});
    // a page that goes on with a product's components names the product again
    if (inicio < total && rows.at(inicio).componente >= 0)
        linhas.append(produto(rows.at(inicio).produto, true));
    // Rows that only introduce the page. A product is held over to the next page only when a row
    // of this page's own already stands, so a turn always moves on.
    const int cabecalho = int(linhas.size());

    // Every row fills the page; when not all that is left fits, its last row counts what is left.
    int i = inicio;
    for (; i < total; ++i) {
        // True when all that is left fits without a counting row. Otherwise the last place is kept
        // for that row: with 13 places and 20 products without components, rows 0 to 11 are taken,
        // i stops at 12 and the thirteenth place says "+8 produtos".
        const bool cabeTudo = total - i <= cabem - linhas.size();
        if (!cabeTudo && linhas.size() >= cabem - 1 && i > inicio) // a page shows one row at least
            break;
        const Plana &r = rows.at(i);
        // a product with components does not stand alone at the foot of a page
        if (!cabeTudo && r.componente < 0 && !todos.at(r.produto).componentes.isEmpty()
            && linhas.size() >= cabem - 2 && linhas.size() > cabecalho)
            break;
        linhas.append(r.componente < 0 ? produto(r.produto, false) : componente(r));
    }
    if (i < total) {
        int produtosDepois = 0;
        for (int k = i; k < total; ++k)
            produtosDepois += rows.at(k).componente < 0 ? 1 : 0;
        // With no product row left, the rest are components of the last product and are counted
        // themselves: three such rows give "+3 componentes".
        const int depois = produtosDepois > 0 ? produtosDepois : total - i;
        const QString que = produtosDepois > 0 ? (depois == 1 ? QStringLiteral("produto") : QStringLiteral("produtos"))
                                               : (depois == 1 ? QStringLiteral("componente") : QStringLiteral("componentes"));
        linhas.append({false, QStringLiteral("+%1 %2").arg(depois).arg(que), {}, {}, {}});
    }
    if (proxima)
        *proxima = i;
    return linhas;
}

void AllDayPanel::pagina(int sentido)
{
    if (sentido > 0) {
        int proxima = 0;
        linhasQueCabem(&proxima);
        if (proxima >= planas(m_counts.produtos()).size() || proxima <= m_inicio)
            return;
        // The start is recorded because it can't be computed backwards: pages differ in length
        // with their counting rows and the products held over.
        m_anteriores.append(m_inicio);
        m_inicio = proxima;
    } else {
        if (m_anteriores.isEmpty())
            return;
        m_inicio = m_anteriores.takeLast();
    }
    update();
}

QStringList AllDayPanel::linhas() const
{
    QStringList textos;
    for (const Linha &l : linhasQueCabem()) {
        if (l.componente)
            textos << QStringLiteral("  ") + l.nome + QLatin1Char('|') + l.quantidade;
        else if (l.quantidade.isEmpty())
            textos << l.nome;
        else
            textos << l.nome + QLatin1Char('|') + l.quantidade + QLatin1Char('|') + l.pedidos + QLatin1Char('|')
                          + l.espera;
    }
    return textos;
}

void AllDayPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.setPen(QPen(colorRef(clNavy), 3));
    painter.setBrush(colorRef(clWhite));
    painter.drawRoundedRect(area, 10, 10);

    const int esquerda = kMargem + 6;
    const int largura = width() - 2 * (kMargem + 6);
    // columns: the name takes what the three numbers leave
    const int colEspera = 170, colPedidos = 130, colQtd = 110;
    const int xEspera = esquerda + largura - colEspera;
    const int xPedidos = xEspera - colPedidos;
    const int xQtd = xPedidos - colQtd;
    // At a width of 1000: esquerda 20, largura 960, xEspera 810, xPedidos 680, xQtd 570, which
    // leaves 540 for the name.
    const int larguraNome = xQtd - esquerda - 10;

    int y = kMargem;
    painter.setPen(colorRef(clNavy));
    painter.setFont(fonte(30, true));
    painter.drawText(QRect(esquerda, y, largura, kTitulo), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Total a preparar"));
    y += kTitulo;

    painter.setFont(fonte(18, true));
    painter.setPen(colorRef(clGray));
    // Draws with the painter's current pen and font and shortens the name by that font's metrics,
    // so both must be set before each call.
    const auto colunas = [&](int top, int h, const QString &nome, const QString &qtd, const QString &pedidos,
                             const QString &espera) {
        painter.drawText(QRect(esquerda, top, larguraNome, h), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(nome, Qt::ElideRight, larguraNome));
        painter.drawText(QRect(xQtd, top, colQtd, h), Qt::AlignRight | Qt::AlignVCenter, qtd);
        painter.drawText(QRect(xPedidos, top, colPedidos, h), Qt::AlignRight | Qt::AlignVCenter, pedidos);
        painter.drawText(QRect(xEspera, top, colEspera, h), Qt::AlignRight | Qt::AlignVCenter, espera);
    };
    colunas(y, kCabecalho, QStringLiteral("Produto"), QStringLiteral("Qtd"), QStringLiteral("Pedidos"),
            QStringLiteral("Maior espera"));
    y += kCabecalho;
    painter.drawLine(esquerda, y, esquerda + largura, y);

    const QList<Linha> linhas = linhasQueCabem();
    if (m_counts.produtos().isEmpty()) {
        painter.setFont(fonte(26, true));
        painter.drawText(QRect(esquerda, y + 8, largura, kLinha), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Nenhum item a preparar."));
    }
    bool faixa = false;
    for (const Linha &l : linhas) {
        if (!l.componente) {
            // Component rows neither flip nor take the stripe, so it alternates over the other
            // rows however many components lie between.
            faixa = !faixa;
            if (faixa)
                painter.fillRect(QRect(esquerda - 6, y, largura + 12, kLinha), colorRef(0xF4EDE6));
        }
        painter.setPen(colorRef(l.componente ? clGray : clBlack));
        painter.setFont(fonte(l.componente ? 22 : 28, !l.componente));
        const QString nome = l.componente ? QStringLiteral("    ") + l.nome : l.nome;
        colunas(y, kLinha, nome, l.quantidade, l.pedidos, l.espera);
        y += kLinha;
    }

    painter.setPen(colorRef(clNavy));
    painter.setFont(fonte(18, true));
    // The paging keys are named when a page lies before this one, or when the last row has no
    // quantity: that is the "+N" row that ends a page with more to come.
    const bool maisDeUma = m_inicio > 0 || (linhas.size() > 0 && linhas.constLast().quantidade.isEmpty());
    painter.drawText(QRect(esquerda, height() - kMargem - kRodape, largura, kRodape), Qt::AlignRight | Qt::AlignVCenter,
                     maisDeUma ? QString::fromUtf8("+ e − mais produtos     *, 0 ou Enter fecha")
                               : QStringLiteral("*, 0 ou Enter fecha"));
}

} // namespace Cli_Ovt05200
