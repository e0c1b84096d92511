// The board refresh, its assembly into slots and the presentation of each slot.

#include "board/AllDayCounts.h"
#include "board/AtualizacaoQuadro.h"
#include "board/BoardModel.h"
#include "board/AllDayPanel.h"
#include "board/BoardAlerts.h"
#include "board/BoardKeys.h"
#include "board/BoardPages.h"
#include "board/ConnectionBar.h"
#include "board/ColorRef.h"
#include "board/GridRows.h"
#include "board/LinhasRemovidas.h"
#include "board/SeloCancelado.h"
#include "board/SlotWidget.h"
#include "board/StatusLook.h"
#include "board/QuantityText.h"
#include "board/QueueLabel.h"
#include "board/TfrmContrPed.h"
#include "board/TimeTexts.h"
#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/Worker.h"
#include "board/BatimentoQuadro.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"
#include "support/Elapsed.h"
#include "support/Mensagem.h"
#include "support/StatusPedido.h"
#include "support/TBlendedShape.h"
#include "support/TBlendedButton.h"
#include "support/TextHelpers.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLocale>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace Cli_Ovt05200 {

using Platform::ClientDataSet;
using Support::Ajusta;
using Support::AjustaZero;
using Support::EmptyString;
using Support::MensagemMetodo;
using Support::ServiceResult;

namespace {

const QString kUnidade = QStringLiteral("Cli_Ovt05200");

/// A slot number "1".."8"; 0 for anything else.
int slotIndex(const QString &stPosicao)
{
    bool ok = false;
    const int n = stPosicao.toInt(&ok);
    return ok && n >= 1 && n <= TfrmContrPed::SlotCount ? n : 0;
}

/// What is still to make across the open orders the board read last.
AllDayCounts contagemDoDia(const TfrmContrPed &w)
{
    const BoardRead &leitura = w.model().leitura();
    return AllDayCounts::of(leitura.pedidos, leitura.promCombinada, leitura.prodCombinado);
}

/// Tables whose grids hear of their changes once, when the scope ends, not at every row.
class ControlesSuspensos
{
public:
    explicit ControlesSuspensos(QList<ClientDataSet *> tabelas) : m_tabelas(std::move(tabelas))
    {
        for (ClientDataSet *t : m_tabelas)
            t->disableControls();
    }
    ~ControlesSuspensos()
    {
        for (ClientDataSet *t : m_tabelas)
            t->enableControls();
    }
    ControlesSuspensos(const ControlesSuspensos &) = delete;
    ControlesSuspensos &operator=(const ControlesSuspensos &) = delete;

private:
    QList<ClientDataSet *> m_tabelas;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Refresh: one job on the worker's session does all of it and hands the window one read

void TfrmContrPed::tmrPedidosTimer(QObject *)
{
    // A paused timer's tick does nothing: while the report of a refresh whose assembly failed is
    // on screen, the refreshes wait for the cook to close it, so one dialog and not a stack.
    if (!tmrPedidos->isActive())
        return;
    BuscaPedido();
}

void TfrmContrPed::BuscaPedido(std::function<void()> depois)
{
    if (depois)
        m_aposLeitura.append(std::move(depois));
    // One refresh at a time: a tick that finds one on the worker is dropped, and what was to
    // follow it follows the one on the worker.
    if (m_atualizando)
        return;
    m_atualizando = true;
    qCInfo(lcKiv).noquote() << "atualização do quadro: filial" << stFilialLogin << "caixa" << stCaixaAber;
    m_duracaoAtualizacao.start();
    const PedidoDeAtualizacao pedido = pedidoDeAtualizacao();
    ++m_leiturasPostadas;
    thrBanco->post(
        this, [pedido] { return atualizaQuadro(pedido); },
        [this](const BoardRead &leitura) { RecebeLeitura(leitura); });
}

PedidoDeAtualizacao TfrmContrPed::pedidoDeAtualizacao()
{
    PedidoDeAtualizacao p;
    p.stFilial = stFilialLogin;
    p.stCaixa = stCaixaAber;
    p.stCdSetor = stCdSetor;
    p.agora = Support::Clock::now();
    // an order shown with every line cancelled for its time leaves the board: finished
    p.vencidos = seloCancelado->vencidos();
    p.tempos = GravaTimerPedido();
    p.anterior = m_modelo.leitura().pedidos;
    p.jaRemovidos = removidas->pedidosRemovidos();
    p.removidas = removidas->mostradas();
    p.pagina = paginas->pagina();
    p.stSeguido = pedidoSelecionado();
    return p;
}

void TfrmContrPed::RecebeLeitura(const BoardRead &leitura)
{
    ++m_leiturasRecebidas;
    m_atualizando = false;
    const QList<std::function<void()>> depois = std::exchange(m_aposLeitura, {});
    stCdSetor = leitura.stCdSetor;
    stFalhaAtualizacao = leitura.falhaLeitura;
    m_tipoFalhaAtualizacao = leitura.tipoFalha;
    const QString &falha = leitura.falhaLeitura;
    if (falha.isEmpty()) {
        falhasAtualizacao->succeeded();
    } else {
        // The report's last paragraph is the database's own text; the log keeps it on one line.
        const QString texto = falha.section(QStringLiteral("\n\n"), -1).simplified();
        const QString motivo = Platform::isBusy(leitura.tipoFalha) ? QStringLiteral("banco ocupado, o quadro não atualiza: ")
                                                                   : QStringLiteral("sem conexão com o banco, o quadro não atualiza: ");
        // every failure with its whole text for support; the run's first as a warning
        qCInfo(lcKiv).noquote() << "atualização falhou após" << m_duracaoAtualizacao.elapsed() << "ms:" << falha;
        falhasAtualizacao->failed(motivo + texto);
    }
    // what the refresh could not do after its reads (a paid flag, the lateness marks) shows too
    if (stFalhaAtualizacao.isEmpty())
        stFalhaAtualizacao = leitura.falha;

    // Without the orders the last good board stays on screen as it is, its clocks running;
    // otherwise the board is rebuilt from the read.
    QString falhaDaMontagem;
    if (leitura.lido) {
        // the selection belongs to its order, which the new board may show in another slot
        const QString stSelecionado = pedidoSelecionado();
        const QString stSlotAntes = stBordaVisivel;
        const bool boOpcoesAbertas = !stBordaVisivel.isEmpty() && (!blbEspera->isHidden() || !blbFinaliza->isHidden());
        m_modelo.recebe(leitura);
        removidas->leitura(leitura.pedidos);
        removidas->pedidosRemovidos(leitura.removidos);
        m_modelo.segue(stSelecionado);
        falhaDaMontagem = MontaMenu(true);
        SeguePedido(stSelecionado, stSlotAntes, boOpcoesAbertas);
        if (!panTotal->isHidden())
            panTotal->mostra(contagemDoDia(*this));
    }
    if (falha.isEmpty())
        qCInfo(lcKiv) << "atualização em" << m_duracaoAtualizacao.elapsed() << "ms:" << cdsMenu_Final->recordCount()
                      << "linhas no quadro";

    if (falhaDaMontagem.isEmpty()) {
        // A failing database takes no key and waits for none: the top bar says so until a
        // refresh works again, and the timer goes on retrying at its interval.
        if (stFalhaAtualizacao.isEmpty())
            barConexao->conectado();
        else
            barConexao->falhou(m_tipoFalhaAtualizacao);
        batimento->atualizacaoTerminou(stFilialLogin, stCaixaAber, stCdSetor, stFalhaAtualizacao);
        SetorDaPrimeiraLeitura();
    } else {
        // the refreshes wait while the report is on screen; it is told once
        const bool boAtivo = tmrPedidos->isActive();
        tmrPedidos->stop();
        Platform::guarded([&] { throw Platform::Failure(falhaDaMontagem); });
        if (boAtivo)
            tmrPedidos->start();
    }
    for (const auto &passo : depois)
        Platform::guarded(passo);
    // the keys that waited for the refresh act now
    teclas->aposAtualizacao();
}

QSet<QString> TfrmContrPed::pedidosAbertos() const
{
    QSet<QString> abertos;
    const Platform::DataPacket &lidos = m_modelo.leitura().pedidos;
    const int numero = lidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    for (const QVariantList &row : lidos.rows)
        abertos.insert(row.value(numero).toString());
    const int noQuadro = cdsMenu_Final->findField(QStringLiteral("NRPEDIDOKIV"));
    for (int row = 0; noQuadro >= 0 && row < cdsMenu_Final->recordCount(); ++row)
        abertos.insert(cdsMenu_Final->textAt(row, noQuadro));
    return abertos;
}

Platform::DataPacket TfrmContrPed::GravaTimerPedido()
{
    // One row per order of the board on screen, with the time its clock shows.
    cdsTimerPedido->emptyDataSet();
    const int numero = cdsMenu_Final->findField(QStringLiteral("NRPEDIDOKIV"));
    const int filial = cdsMenu_Final->findField(QStringLiteral("CDFILIAL"));
    QString anterior;
    for (int row = 0; numero >= 0 && filial >= 0 && row < cdsMenu_Final->recordCount(); ++row) {
        const QString nr = cdsMenu_Final->textAt(row, numero);
        if (nr == anterior)
            continue;
        anterior = nr;
        cdsTimerPedido->append();
        cdsTimerPedido->fieldByName(QStringLiteral("CDFILIAL")).setAsString(cdsMenu_Final->textAt(row, filial));
        cdsTimerPedido->fieldByName(QStringLiteral("NRPEDIDOKIV")).setAsString(nr);
        cdsTimerPedido->fieldByName(QStringLiteral("QTTEMPOPEDKIV")).setAsString(m_modelo.tempoParaGravar(nr));
        cdsTimerPedido->post();
    }
    return cdsTimerPedido->packet();
}

// ---------------------------------------------------------------------------------------------
// Assembly

SlotLayouts TfrmContrPed::slotLayouts() const
{
    SlotLayouts layouts;
    for (int n = 1; n <= SlotCount; ++n)
        layouts[n] = {m_slots[n]->dbgPedido()->font(), m_slots[n]->dbgPedido()->textWidth()};
    return layouts;
}

QString TfrmContrPed::MontaMenu(bool boNoticias)
{
    // The read with the lines removed at the point of sale, shown cancelled for a while.
    const Platform::DataPacket fonte = removidas->comRemovidas(m_modelo.leitura().pedidos);
    alertas->antesDaMontagem(fonte);
    LimpaMenu();
    m_modelo.setPagina(paginas->pagina());
    const Montagem m = m_modelo.monta(fonte, slotLayouts());
    paginas->escolhe(m.pagina.pedidos, m_modelo.seguido());
    cdsMenu_Final->loadPacket(m.quadro);
    if (m.temFila)
        lblFila->mostra(m.fila);
    if (boNoticias && m.atrasouForaDaTela)
        alertas->atrasouForaDaTela();
    QSet<QString> naTela;
    for (int n = 1; n <= SlotCount; ++n) {
        m_slots[n]->cdsPedidosGrid()->emptyDataSet();
        if (m.vistas[n].ocupado) {
            MostraSlot(n, m.vistas[n]);
            naTela.insert(m.vistas[n].stNrPedidoKiv);
        }
    }
    m_modelo.mantemTempos(naTela);
    alertas->depoisDaMontagem(*cdsMenu_Final, boNoticias);
    seloCancelado->depoisDaMontagem(*cdsMenu_Final, pedidosAbertos());
    return m.falha;
}

void TfrmContrPed::MostraSlot(int n, const SlotView &vista)
{
    ClientDataSet *grid = m_slots[n]->cdsPedidosGrid();
    {
        // the slot's grid is laid out once, with all its rows, instead of at every row
        const ControlesSuspensos gradeAoFim({grid});
        for (const SlotRow &linha : vista.linhas) {
            grid->append();
            grid->fieldByName(QStringLiteral("INDICE")).setAsInteger(linha.indice);
            grid->fieldByName(QStringLiteral("DADOS")).setAsString(linha.dados);
            grid->fieldByName(QStringLiteral("IDSTATUS")).setAsString(linha.idStatus);
            grid->post();
            alertas->linhaEscrita(n, linha.indice, linha.stNrPedidoKiv, linha.stNrItPedidoKiv);
        }
        grid->first();
    }
    stlCabecalho = vista.cabecalho;
    m_modelo.mostraTempo(vista.stNrPedidoKiv, minutosDoTempo(vista.stTempoPedKiv));
    Controle_Componentes(vista.stStatus, QString::number(n), vista.stTempoPedKiv, vista.stPago);
}

// ---------------------------------------------------------------------------------------------
// Pages and the all-day counts: from the rows read last, at once

void TfrmContrPed::MontaPagina()
{
    // the selected order is on the page left: nothing is selected on the new one
    m_modelo.segue(QString());
    // a page turned asks and writes nothing: paid flags as last asked, lateness by the next refresh
    const QString falha = MontaMenu(false);
    if (!falha.isEmpty())
        throw Platform::Failure(falha);
}

void TfrmContrPed::MudaPagina(int sentido)
{
    if (!paginas->muda(sentido))
        return;
    MontaPagina();
}

void TfrmContrPed::PrimeiraPagina()
{
    if (paginas->primeira())
        MontaPagina();
}

void TfrmContrPed::AlternaTotal()
{
    if (panTotal->isHidden())
        panTotal->mostra(contagemDoDia(*this));
    panTotal->alterna();
    if (panTotal->isHidden())
        RetomaTeclado();
}

void TfrmContrPed::LimpaMenu()
{
    for (int n = 1; n <= SlotCount; ++n)
        m_slots[n]->limpa();
    blbEspera->hide();
    blbFinaliza->hide();
    if (const int n = slotIndex(stBordaVisivel))
        m_slots[n]->setSelecionado(false);
    stBordaVisivel.clear();
}

// ---------------------------------------------------------------------------------------------
// Presentation

void TfrmContrPed::Controle_Componentes(const QString &stStatus, const QString &stPosicao,
                                        const QString &stTempPedKiv, const QString &stPago)
{
    const int n = SlotWidget::numeroDe(stPosicao);
    if (!n)
        throw Platform::Failure(QStringLiteral("Posição de pedido '%1' inexistente.").arg(stPosicao));
    // The header lines go to the slot; the list is free for the next order.
    const QStringList cabecalho = stlCabecalho;
    stlCabecalho.clear();
    const StatusLook *look = statusLook(stStatus, stPago);
    const TClickLabel *figura = look ? figuraDoStatus(*look) : nullptr;
    // a picture shared with its source: nothing draws on it
    m_slots[n]->mostra(cabecalho, look, figura ? figura->picture() : m_slots[n]->imgCol()->picture(),
                       look ? msgPadrao.Msg(QLatin1String(look->captionKey)) : QString(), Support::Elapsed::labelOfText(stTempPedKiv),
                       Support::ehStatus(stStatus, Support::StatusPedido::EmEspera));
}

void TfrmContrPed::timColNTimer(int slot)
{
    if (slot < 1 || slot > SlotCount)
        return;
    // Read without moving the board table's cursor: a tick may come while a command or an
    // assembly is working on it.
    const int posicao = cdsMenu_Final->findField(QStringLiteral("POSICAO"));
    const int data = cdsMenu_Final->findField(QStringLiteral("DATA"));
    const int numero = cdsMenu_Final->findField(QStringLiteral("NRPEDIDOKIV"));
    if (posicao < 0 || data < 0 || numero < 0)
        return;
    const QString slotText = QString::number(slot);
    for (int row = 0; row < cdsMenu_Final->recordCount(); ++row) {
        if (cdsMenu_Final->textAt(row, posicao) != slotText)
            continue;
        const QDateTime dataPedido = cdsMenu_Final->valueAt(row, data).toDateTime();
        if (dataPedido.isValid()) {
            // the clock's time is kept as a number: it is what a refresh or a command stores
            const Support::Elapsed decorrido = Support::Elapsed::between(dataPedido, Support::Clock::now());
            m_modelo.mostraTempo(cdsMenu_Final->textAt(row, numero), int(decorrido.minutes()));
            m_slots[slot]->mostraRelogio(decorrido.label());
        }
        return;
    }
}

} // namespace Cli_Ovt05200
