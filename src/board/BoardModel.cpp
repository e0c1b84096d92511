#include "board/BoardModel.h"

#include "board/BoardPages.h"
#include "board/GridRows.h"
#include "board/QuantityText.h"
#include "board/TimeTexts.h"
#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/Elapsed.h"
#include "support/TextHelpers.h"

#include <QFontMetrics>
#include <QSet>
#include <algorithm>
#include <limits>

namespace Cli_Ovt05200 {

using Platform::ClientDataSet;
using Platform::DataPacket;
using Platform::FieldType;
using Support::EmptyString;

namespace {

QString fieldText(ClientDataSet &table, const char *field)
{
    return table.fieldByName(QLatin1String(field)).asString();
}

QString nextSlot(const QString &slot)
{
    return QString::number(slot.toInt() + 1);
}

bool temColunas(const DataPacket &p)
{
    return !p.columns.isEmpty();
}

/// The rows of a read in board order: oldest first, by the time each order's clock counts from,
/// then by number; an order that came in already late (a counter sale paid long after it was
/// opened) is on the first page, not behind the slots.
void carregaEmOrdem(ClientDataSet &tabela, const DataPacket &pedidos)
{
    tabela.loadPacket(pedidos);
    if (!temColunas(pedidos))
        return;
    tabela.clearIndexDefs();
    tabela.addIndex(QStringLiteral("Indice"), QStringLiteral("DTPEDIDOKIV;NRPEDIDOKIV"), true);
    tabela.setIndexName(QStringLiteral("Indice"));
}

/// A line cancelled at the point of sale: its situation, or its cancellation time.
bool linhaCancelada(ClientDataSet &table)
{
    return fieldText(table, "IDSITITPEDKIV") == QLatin1String("C") || !fieldText(table, "DTCANCITPED").isEmpty();
}

QStringList emOrdem(ClientDataSet &fonte)
{
    QStringList pedidos;
    if (!fonte.active() || fonte.fieldCount() == 0)
        return pedidos;
    for (fonte.first(); !fonte.eof(); fonte.next()) {
        const QString nr = fieldText(fonte, "NRPEDIDOKIV");
        if (pedidos.isEmpty() || pedidos.constLast() != nr)
            pedidos << nr;
    }
    return pedidos;
}

PaginaDaLeitura pagina(const QStringList &pedidos, int pagina, const QString &stSeguido)
{
    PaginaDaLeitura p;
    p.pedidos = pedidos;
    constexpr int porPagina = BoardPages::PorPagina;
    p.paginas = std::max<int>(1, int((pedidos.size() + porPagina - 1) / porPagina));
    // the selection follows its order to the page that shows it now
    const int selecionado = stSeguido.isEmpty() ? -1 : int(pedidos.indexOf(stSeguido));
    if (selecionado >= 0)
        pagina = selecionado / porPagina + 1;
    // a page the orders no longer reach: the last one that holds orders
    p.pagina = std::clamp(pagina, 1, p.paginas);
    p.pular = (p.pagina - 1) * porPagina;
    return p;
}

} // namespace

QStringList PaginaDaLeitura::daPagina() const
{
    return pedidos.mid(pular, BoardPages::PorPagina);
}

PaginaDaLeitura paginaDaLeitura(const DataPacket &pedidos, int numero, const QString &stSeguido)
{
    ClientDataSet fonte;
    carregaEmOrdem(fonte, pedidos);
    return pagina(emOrdem(fonte), numero, stSeguido);
}

QString statusPorAtraso(const QString &stStatus, QString &stQtMaxPedKiv, const QString &stTempoPedKiv)
{
    // late by text comparison, attention by number, as the stored texts compare
    if (EmptyString(stQtMaxPedKiv) || QString::compare(stQtMaxPedKiv, QLatin1String("0")) <= 0)
        return {};
    stQtMaxPedKiv = tempoMaximo(stQtMaxPedKiv);
    if (EmptyString(stQtMaxPedKiv) || stStatus == QLatin1String("3"))
        return {}; // a maximum that is no number: the order is shown as it is
    if (QString::compare(stQtMaxPedKiv, stTempoPedKiv) < 0)
        return QStringLiteral("3");
    if (strToFloat(stQtMaxPedKiv) * 0.7L < strToFloat(stTempoPedKiv))
        return QStringLiteral("5");
    return {};
}

QList<Srv_Ovt05200::TempoPedido> marcasDeAtraso(const DataPacket &pedidos, const PaginaDaLeitura &pagina)
{
    QList<Srv_Ovt05200::TempoPedido> marcas;
    const int numero = pedidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int status = pedidos.columnIndex(QStringLiteral("IDSTATUSPEDKIV"));
    const int maximo = pedidos.columnIndex(QStringLiteral("QTMAXPEDKIV"));
    const int tempo = pedidos.columnIndex(QStringLiteral("QTTEMPOPEDKIV"));
    if (numero < 0 || status < 0 || maximo < 0 || tempo < 0)
        return marcas;
    QSet<QString> conferidos;
    for (const QString &nr : pagina.daPagina())
        conferidos.insert(nr);
    // on a page past the first the first page's orders are checked as when they are on screen
    if (pagina.pular > 0)
        for (const QString &nr : pagina.pedidos.mid(0, BoardPages::PorPagina))
            conferidos.insert(nr);
    for (const QVariantList &row : pedidos.rows) {
        const QString nr = row.value(numero).toString();
        if (!conferidos.contains(nr))
            continue;
        QString stMaximo = row.value(maximo).toString();
        const QString stTempo = row.value(tempo).toString();
        const QString stNovo = statusPorAtraso(row.value(status).toString(), stMaximo, stTempo);
        if (!stNovo.isEmpty())
            marcas.append({nr, stNovo, stTempo});
    }
    return marcas;
}

QList<ComandaDaPagina> comandasDaPagina(const DataPacket &pedidos, const PaginaDaLeitura &pagina)
{
    QList<ComandaDaPagina> comandas;
    if (!temColunas(pedidos))
        return comandas;
    ClientDataSet fonte;
    carregaEmOrdem(fonte, pedidos);
    const QStringList daPagina = pagina.daPagina();
    // the assembly reads the flag by the order's last line on its slot: its live lines come
    // first, then its cancelled ones
    struct Ultima
    {
        int viva = 0, cancelada = 0;
    };
    QHash<QString, Ultima> ultimas;
    for (fonte.first(); !fonte.eof(); fonte.next()) {
        const QString nr = fieldText(fonte, "NRPEDIDOKIV");
        if (!daPagina.contains(nr))
            continue;
        Ultima &u = ultimas[nr];
        (linhaCancelada(fonte) ? u.cancelada : u.viva) = fonte.recNo();
    }
    for (const QString &nr : daPagina) {
        const Ultima u = ultimas.value(nr);
        const int recNo = u.cancelada ? u.cancelada : u.viva;
        if (!recNo)
            continue;
        fonte.setRecNo(recNo);
        if (fieldText(fonte, "DSTIPOPEDKIV") == QLatin1String("VENDA"))
            continue;
        comandas.append({nr, fieldText(fonte, "CDFILIAL"), fieldText(fonte, "NRCOMANDA"), fieldText(fonte, "DSCOMANDA")});
    }
    return comandas;
}

const QList<Platform::PacketColumn> &colunasDoQuadro()
{
    static const QList<Platform::PacketColumn> colunas = {
        {QStringLiteral("CHAVE"), FieldType::String, 50},        {QStringLiteral("NRPEDIDO"), FieldType::String, 50},
        {QStringLiteral("NRPEDIDOKIV"), FieldType::String, 10},  {QStringLiteral("POSICAO"), FieldType::String, 2},
        {QStringLiteral("QTDEPROD"), FieldType::Float, 0},       {QStringLiteral("NMPRODUTO"), FieldType::String, 50},
        {QStringLiteral("DATA"), FieldType::DateTime, 0},        {QStringLiteral("CDFILIAL"), FieldType::String, 4},
        {QStringLiteral("CDCAIXA"), FieldType::String, 3},       {QStringLiteral("NRSEQVENDA"), FieldType::String, 10},
        {QStringLiteral("DTVENDA"), FieldType::DateTime, 0},     {QStringLiteral("IDSTATUSVENDA"), FieldType::String, 1},
        {QStringLiteral("VENDA"), FieldType::String, 15},        {QStringLiteral("NRMESA"), FieldType::String, 4},
        {QStringLiteral("QTTEMPOPEDKIV"), FieldType::String, 10}, {QStringLiteral("QTMAXPEDKIV"), FieldType::String, 10},
        {QStringLiteral("NRCOMANDA"), FieldType::String, 10},    {QStringLiteral("DSCOMANDA"), FieldType::String, 50},
        {QStringLiteral("TXPRODCOMVEN"), FieldType::String, 2000}, {QStringLiteral("NRPRODCOMVEN"), FieldType::String, 6},
        {QStringLiteral("NRSEQUITVEND"), FieldType::String, 3},  {QStringLiteral("IDSITITPEDKIV"), FieldType::String, 1},
        {QStringLiteral("DTCANCELAMENTO"), FieldType::DateTime, 0}, {QStringLiteral("CDSENHAPED"), FieldType::String, 5},
        {QStringLiteral("NMCONSUMIDOR"), FieldType::String, 50},
        // the line's number: a cook's finish or hold concerns the lines the board showed
        {QStringLiteral("NRITPEDIDOKIV"), FieldType::String, 10},
        // the tab line's sale: tab and line numbers repeat across a branch's open sales
        {QStringLiteral("NRVENDAREST"), FieldType::String, 10},
    };
    return colunas;
}

Montagem MontaMenu(const DataPacket &pedidos, const DataPacket &promCombinada, const DataPacket &prodCombinado,
                   const QHash<QString, QString> &idPago, int numeroDaPagina, const QString &stSeguido,
                   const SlotLayouts &layouts)
{
    Montagem m;
    QString stIdPosicao = QStringLiteral("1");
    QString stFPosicao = QStringLiteral("1");
    QString stNrPedidoKiv, stStatus, stTempoPedKiv, stQtMaxPedKiv, stIdPago;
    QString stNrComanda, stDsComanda, stTipoVenda, stDados;
    QStringList stlCabecalho;
    int inIndice = 0;

    ClientDataSet fonte, quadro, promocoes, produtos;
    DataPacket vazio;
    vazio.columns = colunasDoQuadro();
    quadro.loadPacket(vazio);
    promocoes.loadPacket(promCombinada);
    produtos.loadPacket(prodCombinado);

    const bool temFonte = temColunas(pedidos);
    carregaEmOrdem(fonte, pedidos);
    m.pagina = pagina(emOrdem(fonte), numeroDaPagina, stSeguido);
    const QStringList &ordens = m.pagina.pedidos;
    int inPular = m.pagina.pular;
    const QString stPrimeiroDaPagina = ordens.value(inPular);

    const auto gravaStatus = [&](const QString &stNrPedido, const QString &stNovo, const QString &stTempo) {
        m.marcas.append({stNrPedido, stNovo, stTempo});
    };

    // A text that is no number ends the assembly where it stands: the slots finished before it
    // are shown, and the failure is told.
    try {
    if (temFonte) {
        fonte.first();
        // On a page past the first the first page's orders are checked for lateness as when
        // they are on screen; the queue label's colour and the late sound tell the cook.
        const QString stPrimeiroFora = ordens.value(BoardPages::PorPagina);
        for (; inPular > 0 && !fonte.eof() && fieldText(fonte, "NRPEDIDOKIV") != stPrimeiroFora; fonte.next()) {
            QString stMaximo = fieldText(fonte, "QTMAXPEDKIV");
            const QString stTempo = fieldText(fonte, "QTTEMPOPEDKIV");
            const QString stNovo = statusPorAtraso(fieldText(fonte, "IDSTATUSPEDKIV"), stMaximo, stTempo);
            if (stNovo.isEmpty())
                continue;
            gravaStatus(fieldText(fonte, "NRPEDIDOKIV"), stNovo, stTempo);
            if (stNovo == QLatin1String("3"))
                m.atrasouForaDaTela = true;
        }
        while (!fonte.eof() && fieldText(fonte, "NRPEDIDOKIV") != stPrimeiroDaPagina)
            fonte.next();
        if (!fonte.eof())
            stNrPedidoKiv = fieldText(fonte, "NRPEDIDOKIV");
    }

    // Pass 1: the page's eight orders with all their lines, each order's live lines before its
    // cancelled ones, so that no cancelled line pushes a live one out of the slot's view.
    struct LinhaDaPagina
    {
        int recNo;
        QString posicao;
    };
    QList<LinhaDaPagina> linhasDaPagina, canceladas;
    while (temFonte && !fonte.eof()) {
        const QString nr = fieldText(fonte, "NRPEDIDOKIV");
        if (nr != stNrPedidoKiv) {
            linhasDaPagina += canceladas;
            canceladas.clear();
            stIdPosicao = nextSlot(stIdPosicao);
            if (stIdPosicao == QLatin1String("9"))
                break;
            stNrPedidoKiv = nr;
        }
        (linhaCancelada(fonte) ? canceladas : linhasDaPagina).append({fonte.recNo(), stIdPosicao});
        fonte.next();
    }
    linhasDaPagina += canceladas;
    for (const LinhaDaPagina &linha : std::as_const(linhasDaPagina)) {
        fonte.setRecNo(linha.recNo);
        quadro.append();
        const auto copia = [&](const char *from, const char *to) {
            quadro.fieldByName(QLatin1String(to)).setAsString(fieldText(fonte, from));
        };
        copia("NRPEDIDOKIV", "NRPEDIDOKIV");
        copia("DSCHAVEPEDKIV", "CHAVE");
        copia("DSPEDIDOKIV", "NRPEDIDO");
        copia("NMPRODUTO", "NMPRODUTO");
        // a line staged without a quantity shows "—", as one no sale can have
        const Platform::Field quantidade = fonte.fieldByName(QStringLiteral("QTPRODPEKIV"));
        quadro.fieldByName(QStringLiteral("QTDEPROD"))
            .setAsFloat(quantidade.isNull() ? std::numeric_limits<double>::quiet_NaN() : quantidade.asFloat());
        const QDateTime dataPedido = fonte.fieldByName(QStringLiteral("DTPEDIDOKIV")).asDateTime();
        quadro.fieldByName(QStringLiteral("DATA")).setAsDateTime(dataPedido);
        quadro.fieldByName(QStringLiteral("POSICAO")).setAsString(linha.posicao);
        copia("IDSTATUSPEDKIV", "IDSTATUSVENDA");
        copia("CDFILIAL", "CDFILIAL");
        copia("CDCAIXA", "CDCAIXA");
        copia("NRSEQVENDA", "NRSEQVENDA");
        quadro.fieldByName(QStringLiteral("DTVENDA")).setAsDateTime(dataPedido);
        copia("DSTIPOPEDKIV", "VENDA");
        copia("NRMESA", "NRMESA");
        copia("NRCOMANDA", "NRCOMANDA");
        copia("DSCOMANDA", "DSCOMANDA");
        copia("QTTEMPOPEDKIV", "QTTEMPOPEDKIV");
        copia("QTMAXPEDKIV", "QTMAXPEDKIV");
        copia("TXPRODPED", "TXPRODCOMVEN");
        copia("NRPRODCOMVEN", "NRPRODCOMVEN");
        copia("NRSEQUITVEND", "NRSEQUITVEND");
        copia("IDSITITPEDKIV", "IDSITITPEDKIV");
        Platform::Field cancelamento = fonte.fieldByName(QStringLiteral("DTCANCITPED"));
        if (!cancelamento.isNull() && !cancelamento.asString().isEmpty())
            quadro.fieldByName(QStringLiteral("DTCANCELAMENTO")).setAsDateTime(cancelamento.asDateTime());
        copia("CDSENHAPED", "CDSENHAPED");
        copia("NMCONSUMIDOR", "NMCONSUMIDOR");
        copia("NRITPEDIDOKIV", "NRITPEDIDOKIV");
        copia("NRVENDAREST", "NRVENDAREST");
        quadro.post();
    }

    // The open orders the slots leave out, for the queue label: on a page past the first, the
    // first page's too, so that the oldest wait and a late order there still show.
    m.fila = QueueSummary::ofHidden(fonte, quadro);
    m.temFila = true;

    const auto formataCabecalho = [&] {
        const QString venda = fieldText(quadro, "VENDA");
        const QString stDescricao = venda == QLatin1String("MESA")       ? QStringLiteral("Mesa:")
                                    : venda == QLatin1String("COMANDA")  ? QStringLiteral("Comanda:")
                                    : venda == QLatin1String("DELIVERY") ? QStringLiteral("Pedido:")
                                                                         : QStringLiteral("Caixa-CF:");
        stlCabecalho << QStringLiteral("Nr.Pedido: ") + fieldText(quadro, "NRPEDIDOKIV")
                     << stDescricao + QStringLiteral(" ") + fieldText(quadro, "NRPEDIDO")
                     << QStringLiteral("Senha: ") + fieldText(quadro, "CDSENHAPED")
                     << fieldText(quadro, "NMCONSUMIDOR") << QString();
    };
    const auto controleComponentes = [&](const QString &posicao) {
        const int n = posicao.toInt();
        if (n < 1 || n > 8)
            return;
        SlotView &slot = m.vistas[n];
        slot.ocupado = true;
        slot.stNrPedidoKiv = stNrPedidoKiv;
        slot.stStatus = stStatus;
        slot.stPago = stIdPago;
        slot.stTempoPedKiv = stTempoPedKiv;
        slot.cabecalho = stlCabecalho;
        stlCabecalho.clear();
    };
    const auto insereGrid = [&](const QString &texto, const QString &situacao, const QString &posicao, int indice,
                                const QString &nr, const QString &item) {
        const int n = posicao.toInt();
        if (n < 1 || n > 8)
            return;
        const SlotLayout &layout = layouts[n];
        // cut where the text no longer fits the slot's grid, at a word; an empty text is one blank row
        for (const QString &row : gridRows(texto, QFontMetrics(layout.font), layout.textWidth))
            m.vistas[n].linhas.append({indice, row, situacao, nr, item});
    };

    quadro.first();
    if (!quadro.isEmpty()) {
        stNrPedidoKiv = fieldText(quadro, "NRPEDIDOKIV");
        formataCabecalho();
    }
    stIdPosicao = QStringLiteral("1");

    // a counter sale is paid; a tab's flag as the refresh asked it, unpaid until one asks
    const auto pago = [&] {
        if (stTipoVenda == QLatin1String("VENDA"))
            return QStringLiteral("S");
        return idPago.value(stNrPedidoKiv, QStringLiteral("N"));
    };

    // A counter sale's components name no line of it (the sale's component table has no line
    // number): they are listed once, after the order's live lines, not under each line.
    struct VendaDoPedido
    {
        QList<QPair<QString, QString>> linha; ///< the filter that finds the sale's components
        QStringList produtos;                 ///< the names of its live lines
        QString situacao;
        QString nr;
        bool pendente = false;
    } venda;
    const auto componentesDaVenda = [&] {
        if (!venda.pendente)
            return;
        venda.pendente = false;
        if (!produtos.active() || produtos.fieldCount() == 0)
            return;
        produtos.setFiltered(false);
        produtos.setFilterEquals(venda.linha);
        produtos.setFiltered(true);
        if (produtos.isEmpty())
            return;
        const auto escreve = [&](const QString &texto) {
            ++inIndice;
            insereGrid(texto, venda.situacao, stFPosicao, inIndice, venda.nr, QString());
        };
        for (produtos.first(); !produtos.eof(); produtos.next()) {
            const QString componente = fieldText(produtos, "NMPRODUTO");
            // the product itself is no component of it: an order of that product alone
            const bool proprio = !venda.produtos.isEmpty()
                              && std::all_of(venda.produtos.cbegin(), venda.produtos.cend(),
                                             [&](const QString &p) { return p == componente; });
            if (!proprio)
                escreve(QStringLiteral("    ") + componente);
        }
        escreve(QString());
    };
    const auto finalCancelada = [&] {
        return fieldText(quadro, "IDSITITPEDKIV") == QLatin1String("C")
            || !quadro.fieldByName(QStringLiteral("DTCANCELAMENTO")).isNull();
    };

    // Pass 2: each order's rows into its slot, each line's lateness check.
    while (!quadro.eof()) {
        const QString nr = fieldText(quadro, "NRPEDIDOKIV");
        const bool novoPedido = nr != stNrPedidoKiv;
        if (novoPedido) {
            stIdPago = pago();
            controleComponentes(stIdPosicao);
            formataCabecalho();
        }

        // The line's rows: product, cancellation, observation, components.
        const QString stSituacao = fieldText(quadro, "IDSITITPEDKIV");
        const bool cancelada = finalCancelada();
        const QString stNrItem = fieldText(quadro, "NRITPEDIDOKIV");
        const auto insere = [&](const QString &texto) {
            ++inIndice;
            insereGrid(texto, stSituacao, stFPosicao, inIndice, nr, stNrItem);
        };
        const QString nmProduto = fieldText(quadro, "NMPRODUTO");
        stDados = quantityText(quadro.fieldByName(QStringLiteral("QTDEPROD")).value()) + QStringLiteral("  ")
                + nmProduto.left(50);
        insere(stDados);
        Platform::Field cancelamento = quadro.fieldByName(QStringLiteral("DTCANCELAMENTO"));
        if (!cancelamento.isNull() && cancelamento.asDateTime().isValid())
            insere(cancelamento.asString());
        const QString observacao = fieldText(quadro, "TXPRODCOMVEN");
        if (!observacao.isEmpty())
            insere(QStringLiteral("    obs: ") + observacao);

        const QString nrVendaRest = fieldText(quadro, "NRVENDAREST");
        const QString nrComandaLinha = fieldText(quadro, "NRCOMANDA");
        const QString nrProdComVen = fieldText(quadro, "NRPRODCOMVEN");
        const QString nrSeqVenda = fieldText(quadro, "NRSEQVENDA");
        const QString nrSeqUitVend = fieldText(quadro, "NRSEQUITVEND");
        if (promocoes.active() && promocoes.fieldCount() > 0) {
            promocoes.setFiltered(false);
            // by the sale too: two open sales may share a tab number and a line number
            promocoes.setFilterEquals({{QStringLiteral("NRVENDAREST"), nrVendaRest},
                                       {QStringLiteral("NRCOMANDA"), nrComandaLinha},
                                       {QStringLiteral("NRPRODCOMVEN"), nrProdComVen}});
            promocoes.setFiltered(true);
            if (!promocoes.isEmpty()) {
                const QFontMetrics metrics(layouts[std::clamp(stFPosicao.toInt(), 1, 8)].font);
                for (promocoes.first(); !promocoes.eof(); promocoes.next()) {
                    const QString componente = fieldText(promocoes, "NMPRODUTO");
                    if (componente == nmProduto)
                        continue;
                    // the component's own quantity, for the whole line
                    const QString lead = QStringLiteral("    ")
                                       + quantityText(promocoes.fieldByName(QStringLiteral("QTPROCOMEST")).value())
                                       + QStringLiteral("  ");
                    insere(lead + componente);
                    // its note under its name, not under the line's
                    const QString obsComponente = fieldText(promocoes, "TXPRODCOMVENEST");
                    if (!obsComponente.isEmpty())
                        insere(gridRowIndent(lead, metrics) + QStringLiteral("obs: ") + obsComponente);
                }
                insere(QString());
            }
        }
        if (!nrSeqVenda.isEmpty() && !fieldText(quadro, "CDCAIXA").isEmpty()) {
            if (venda.linha.isEmpty()) {
                // sale numbers repeat across registers: the sale is its branch and register too
                venda.linha = {{QStringLiteral("CDFILIAL"), fieldText(quadro, "CDFILIAL")},
                               {QStringLiteral("CDCAIXA"), fieldText(quadro, "CDCAIXA")},
                               {QStringLiteral("NRSEQVENDA"), nrSeqVenda},
                               {QStringLiteral("NRSEQUITVEND"), nrSeqUitVend}};
                venda.pendente = true;
                venda.situacao = stSituacao;
                venda.nr = nr;
            }
            if (!cancelada) {
                venda.produtos << nmProduto;
                venda.situacao = stSituacao;
            }
        }

        // The line's tail.
        stStatus = fieldText(quadro, "IDSTATUSVENDA");
        if (novoPedido)
            stNrPedidoKiv = nr;
        stTempoPedKiv = fieldText(quadro, "QTTEMPOPEDKIV");
        stNrComanda = nrComandaLinha;
        stDsComanda = fieldText(quadro, "DSCOMANDA");
        stTipoVenda = fieldText(quadro, "VENDA");
        stQtMaxPedKiv = fieldText(quadro, "QTMAXPEDKIV");
        if (novoPedido)
            stIdPosicao = nextSlot(stIdPosicao);
        quadro.edit();
        quadro.fieldByName(QStringLiteral("POSICAO")).setAsString(stIdPosicao);
        if (m.vistas[stIdPosicao.toInt()].dtPedido.isNull())
            m.vistas[stIdPosicao.toInt()].dtPedido = quadro.fieldByName(QStringLiteral("DATA")).asDateTime();

        // Lateness: the maximum as a six-digit time against the elapsed time.
        const QString stNovo = statusPorAtraso(stStatus, stQtMaxPedKiv, stTempoPedKiv);
        if (!stNovo.isEmpty()) {
            stStatus = stNovo;
            quadro.fieldByName(QStringLiteral("IDSTATUSVENDA")).setAsString(stStatus);
            gravaStatus(stNrPedidoKiv, stStatus, stTempoPedKiv);
        }
        quadro.post();

        quadro.next();
        const bool fimDoPedido = quadro.eof() || fieldText(quadro, "NRPEDIDOKIV") != stNrPedidoKiv;
        // after the live lines, before the cancelled ones; an order of cancelled lines alone at its end
        if (fimDoPedido || (!venda.produtos.isEmpty() && finalCancelada()))
            componentesDaVenda();
        if (fimDoPedido)
            venda = VendaDoPedido();
        if (!quadro.eof() && fimDoPedido)
            stFPosicao = nextSlot(stFPosicao);
    }

    // The last order's slot.
    if (!quadro.isEmpty()) {
        stIdPago = pago();
        controleComponentes(stIdPosicao);
    }
    } catch (const Platform::Failure &failure) {
        m.falha = failure.message();
    }
    m.quadro = quadro.packet();
    return m;
}

int minutosDoTempo(const QString &stTempoPedKiv)
{
    const std::optional<Support::Elapsed> tempo = Support::Elapsed::fromText(stTempoPedKiv);
    return tempo ? int(tempo->minutes()) : -1;
}

QString tempoDosMinutos(int minutos)
{
    return (minutos < 0 ? Support::Elapsed() : Support::Elapsed::fromMinutes(minutos)).text();
}

void BoardModel::recebe(const BoardRead &leitura)
{
    if (!leitura.lido)
        return;
    const BoardRead antes = m_leitura;
    m_leitura = leitura;
    // a lookup the refresh could not read keeps the last one's rows
    if (!leitura.promLida)
        m_leitura.promCombinada = antes.promCombinada;
    if (!leitura.prodLido)
        m_leitura.prodCombinado = antes.prodCombinado;
    // the paid flags of orders that left the board are forgotten
    QSet<QString> abertos;
    const int numero = leitura.pedidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    for (const QVariantList &row : leitura.pedidos.rows)
        abertos.insert(row.value(numero).toString());
    m_idPago.removeIf([&](const auto &pago) { return !abertos.contains(pago.key()); });
    m_idPago.insert(leitura.idPago);
}

void BoardModel::mantemTempos(const QSet<QString> &pedidos)
{
    m_minutos.removeIf([&](const auto &tempo) { return !pedidos.contains(tempo.key()); });
}

Montagem BoardModel::monta(const DataPacket &fonte, const SlotLayouts &layouts) const
{
    return MontaMenu(fonte, m_leitura.promCombinada, m_leitura.prodCombinado, m_idPago, m_pagina, m_seguido, layouts);
}

} // namespace Cli_Ovt05200
