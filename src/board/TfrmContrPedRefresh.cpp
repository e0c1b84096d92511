// The board refresh, its assembly into slots and the presentation of each slot.

#include "board/AllDayCounts.h"
#include "board/AllDayPanel.h"
#include "board/BoardAlerts.h"
#include "board/BoardKeys.h"
#include "board/BoardPages.h"
#include "board/ConnectionBar.h"
#include "board/ColorRef.h"
#include "board/GridRows.h"
#include "board/LinhasRemovidas.h"
#include "board/SeloCancelado.h"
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
#include "platform/ui/ComponentFinder.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"
#include "support/Mensagem.h"
#include "support/TBlendedShape.h"
#include "support/TBlendedButton.h"
#include "support/TextHelpers.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLocale>
#include <QTextCursor>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace Cli_Ovt05200 {

using Platform::ClientDataSet;
using Platform::findComponent;
using Support::Ajusta;
using Support::AjustaZero;
using Support::EmptyString;
using Support::MensagemMetodo;
using Support::ServiceResult;

namespace {

const QString kUnidade = QStringLiteral("Cli_Ovt05200");

QString fieldText(ClientDataSet *table, const char *field)
{
    return table->fieldByName(QLatin1String(field)).asString();
}

QString nextSlot(const QString &slot)
{
    return QString::number(slot.toInt() + 1);
}

/// The elapsed time a slot label shows, for storing: hours, minutes, "00". A label of our own
/// form is taken apart at its "h:" so that three-digit hours survive; any other caption by
/// character position.
QString labelElapsed(const QString &caption)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{2,})h:(\\d{2})min$"));
    const auto match = form.match(caption);
    if (match.hasMatch())
        return match.captured(1) + match.captured(2) + QStringLiteral("00");
    return Support::chars(caption, 1, 2) + Support::chars(caption, 5, 6) + QStringLiteral("00");
}

/// The status the lateness check gives a line, or empty when the line keeps its own. Maximum
/// is rewritten as the six-digit time text it is compared as (empty when it is no number).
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

/// A line cancelled at the point of sale: its situation, or its cancellation time.
bool linhaCancelada(ClientDataSet *table)
{
    return fieldText(table, "IDSITITPEDKIV") == QLatin1String("C") || !fieldText(table, "DTCANCITPED").isEmpty();
}

/// What is still to make across the open orders the board read last.
AllDayCounts contagemDoDia(const TfrmContrPed &w)
{
    return AllDayCounts::of(w.pktUltimaLeitura, w.cdsPromCombinada->packet(), w.cdsProdCombinado->packet());
}

/// Clears a flag when the scope ends, however it ends.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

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
// Refresh

void TfrmContrPed::tmrPedidosTimer(QObject *)
{
    // A refresh that fails in the assembly fails again at every tick: while its error is on
    // screen, later ticks are dropped, so the cook gets one dialog and not a growing stack.
    // The notice of a failed refresh is no such error: the ticks go on retrying under it.
    if (boFalhaAtualizacaoNaTela)
        return;
    std::exception_ptr falha;
    try {
        BuscaPedido();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha)
        return;
    FlagScope falhaNaTela(boFalhaAtualizacaoNaTela);
    Platform::guarded([&] { std::rethrow_exception(falha); });
}

void TfrmContrPed::BuscaPedido()
{
    // A refresh never starts inside another: a tick that finds one running is dropped.
    if (boAtualizando)
        return;
    // The keys that waited for the refresh act once it is over, however it ended.
    struct Depois
    {
        BoardKeys *teclas;
        ~Depois() { teclas->aposAtualizacao(); }
    } depois{teclas};
    AtualizaQuadro();

    // A failing database takes no key and waits for none: the top bar says so until a refresh
    // works again, and the timer goes on retrying at its interval.
    if (stFalhaAtualizacao.isEmpty())
        barConexao->conectado();
    else
        barConexao->falhou(m_tipoFalhaAtualizacao);
    batimento->atualizacaoTerminou(stFilialLogin, stCaixaAber, stCdSetor, stFalhaAtualizacao);
    SetorDaPrimeiraLeitura();
}

void TfrmContrPed::AtualizaQuadro()
{
    FlagScope atualizando(boAtualizando);
    qCInfo(lcKiv).noquote() << "atualização do quadro: filial" << stFilialLogin << "caixa" << stCaixaAber;
    QElapsedTimer duracao;
    duracao.start();
    // Failures are told once the refresh is over: a dialog in its middle would hold the refresh
    // open while its event loop runs the ticks.
    Support::DeferredReports relatosAdiados;
    stFalhaAtualizacao.clear();
    m_tipoFalhaAtualizacao = Platform::FailureKind::Other;
    QString falha;
    bool boPedidosLidos = false;
    try {
        LePedidos();
        boPedidosLidos = true;

        GravaTempoItens();

        LePedidos(true);

        GravaTimerPedido();

        CarregaCombinados();
    } catch (const Platform::SilentAbort &) {
        // The service failure has been shown already.
        falha = QStringLiteral("falha de serviço, mostrada ao operador");
    } catch (const Platform::Failure &failure) {
        stFalhaAtualizacao = failure.message();
        m_tipoFalhaAtualizacao = failure.kind();
        falha = stFalhaAtualizacao;
    } catch (const std::exception &failure) {
        stFalhaAtualizacao = QString::fromUtf8(failure.what());
        falha = stFalhaAtualizacao;
    }
    if (falha.isEmpty()) {
        falhasAtualizacao->succeeded();
    } else {
        // The report's last paragraph is the database's own text; the log keeps it on one line.
        const QString texto = falha.section(QStringLiteral("\n\n"), -1).simplified();
        const QString motivo = stFalhaAtualizacao.isEmpty()        ? QStringLiteral("o quadro não atualiza: ")
                               : Platform::isBusy(m_tipoFalhaAtualizacao) ? QStringLiteral("banco ocupado, o quadro não atualiza: ")
                                                                  : QStringLiteral("sem conexão com o banco, o quadro não atualiza: ");
        // every failure with its whole text for support; the run's first as a warning
        qCInfo(lcKiv).noquote() << "atualização falhou após" << duracao.elapsed() << "ms:" << falha;
        falhasAtualizacao->failed(motivo + texto);
    }

    // Without the orders the last good board stays on screen as it is, its clocks running;
    // otherwise the board is rebuilt from what cdsMenu holds. A failure of the assembly itself
    // goes to the caller.
    if (boPedidosLidos) {
        // the selection belongs to its order, which the new board may show in another slot
        const QString stSelecionado = pedidoSelecionado();
        const QString stSlotAntes = stBordaVisivel;
        const bool boOpcoesAbertas = !stBordaVisivel.isEmpty() && (!blbEspera->isHidden() || !blbFinaliza->isHidden());
        AcrescentaRemovidas();
        alertas->antesDaMontagem(*cdsMenu);
        LimpaMenu();
        m_stPedidoSeguido = stSelecionado;
        MontaMenu();
        alertas->depoisDaMontagem(*cdsMenu_Final);
        seloCancelado->depoisDaMontagem(*cdsMenu_Final, pedidosAbertos());
        SeguePedido(stSelecionado, stSlotAntes, boOpcoesAbertas);
        if (!panTotal->isHidden())
            panTotal->mostra(contagemDoDia(*this));
    }
    if (falha.isEmpty())
        qCInfo(lcKiv) << "atualização em" << duracao.elapsed() << "ms:" << cdsMenu_Final->recordCount() << "linhas no quadro";
}

void TfrmContrPed::AcrescentaRemovidas()
{
    if (!cdsMenu->active() || cdsMenu->fieldCount() == 0)
        return;
    const QStringList sumidos = removidas->leitura(cdsMenu->packet());
    QStringList removidos;
    // an order that left the board was finished, or bulk finished, elsewhere, unless the point of
    // sale has none of its tab lines any more: only the database tells; without an answer none
    // is shown removed
    QHash<QString, QStringList> linhasDoPedido;
    QStringList linhas;
    for (const QString &nr : sumidos) {
        const QStringList delas = removidas->linhasDeComanda(nr);
        if (!delas.isEmpty()) {
            linhasDoPedido.insert(nr, delas);
            linhas << delas;
        }
    }
    if (!linhas.isEmpty()) {
        const QString filial = stFilialLogin;
        const ServiceResult existentes = thrBanco->run([&] { return Srv_Ovt05200::getItComandaExistentes(filial, linhas); });
        if (existentes.isPacket()) {
            const Platform::DataPacket &p = existentes.packet();
            const int coluna = p.columnIndex(QStringLiteral("LINHA"));
            QSet<QString> existem;
            for (const QVariantList &row : p.rows)
                existem.insert(row.value(coluna).toString());
            for (auto it = linhasDoPedido.cbegin(); it != linhasDoPedido.cend(); ++it)
                if (std::none_of(it->cbegin(), it->cend(), [&](const QString &l) { return existem.contains(l); }))
                    removidos << it.key();
        } else if (existentes.isFailure()) {
            qCWarning(lcKiv).noquote() << "pedidos que saíram do quadro não conferidos:" << existentes.failureText();
        }
    }
    removidas->pedidosRemovidos(removidos);
    removidas->acrescenta(*cdsMenu);
}

QSet<QString> TfrmContrPed::pedidosAbertos() const
{
    QSet<QString> abertos;
    const int numero = pktUltimaLeitura.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    for (const QVariantList &row : pktUltimaLeitura.rows)
        abertos.insert(row.value(numero).toString());
    const int noQuadro = cdsMenu_Final->findField(QStringLiteral("NRPEDIDOKIV"));
    for (int row = 0; noQuadro >= 0 && row < cdsMenu_Final->recordCount(); ++row)
        abertos.insert(cdsMenu_Final->textAt(row, noQuadro));
    return abertos;
}

void TfrmContrPed::GravaTempoItens()
{
    // an order shown with every line cancelled for its time leaves the board: finished
    const QStringList vencidos = seloCancelado->vencidos();
    // Every line's write at once, in one transaction that commits once: an order read with
    // several lines is written once, with the values its last line's write would leave.
    QList<Srv_Ovt05200::TempoPedido> escritas;
    escritas.reserve(cdsMenu->recordCount());
    const QDateTime agora = Support::Clock::now();
    cdsMenu->first();
    while (!cdsMenu->eof()) {
        const QDateTime dataPed = cdsMenu->fieldByName(QStringLiteral("DTPEDIDOKIV")).asDateTime();
        const QString nr = fieldText(cdsMenu, "NRPEDIDOKIV");
        escritas.append({nr, vencidos.contains(nr) ? QStringLiteral("4") : fieldText(cdsMenu, "IDSTATUSPEDKIV"),
                         elapsedText(Support::SubtDataHora(dataPed, agora))});
        cdsMenu->next();
    }
    if (escritas.isEmpty())
        return;

    const QString filial = stFilialLogin;
    // its own group: a failure rolls the whole write back
    const ServiceResult falha = thrBanco->run([&] { return Srv_Ovt05200::setUpdStatusVendaConjunto(filial, escritas); });
    MensagemMetodo(falha, true, 0, QStringLiteral("setUpdStatusVenda"), kUnidade, filial, QStringLiteral("002"));
}

void TfrmContrPed::LePedidos(bool boSegundaLeitura)
{
    const QDate hoje = Support::Clock::now().date();
    const QString filial = stFilialLogin;
    const QString caixa = stCaixaAber;
    QString setor = stCdSetor;
    const ServiceResult pedidos = thrBanco->run([&] {
        return boSegundaLeitura ? Srv_Ovt05200::getPedidoSegundo(setor, filial, caixa, hoje)
                                : Srv_Ovt05200::getPedidoPrimeiro(setor, filial, caixa, hoje);
    });
    stCdSetor = setor;
    cdsMenu->loadPacket(
        MensagemMetodo(pedidos, true, 0, QStringLiteral("getPedido"), kUnidade, stFilialLogin, QString()));
}

void TfrmContrPed::CarregaCombinados()
{
    const QString filial = stFilialLogin;
    // the second is not asked for when the first fails
    const auto [promocoes, produtos] = thrBanco->run([&] {
        ServiceResult promocoes = Srv_Ovt05200::getPromCombinada(filial);
        QString stFilial = filial;
        ServiceResult produtos = promocoes.isFailure() ? ServiceResult() : Srv_Ovt05200::getProdCombinado(stFilial);
        return std::pair{promocoes, produtos};
    });
    cdsPromCombinada->loadPacket(MensagemMetodo(promocoes, true, 0, QStringLiteral("getPromCombinada"), kUnidade,
                                                stFilialLogin, QString()));
    cdsProdCombinado->loadPacket(MensagemMetodo(produtos, true, 0, QStringLiteral("getProdCombinado"), kUnidade,
                                                stFilialLogin, QString()));
}

void TfrmContrPed::LimpaMenu()
{
    for (int n = 1; n <= SlotCount; ++n) {
        dbgPedido[n]->hide();
        memCabecalho[n]->clear();
        memCabecalho[n]->hide();
        imgCol[n]->hide();
        bbbProdAcimaCol[n]->hide();
        bbbProdAbaixoCol[n]->hide();
        lblCol[n]->hide();
        lblTimerCol[n]->hide();
        timCol[n]->stop();
        scbCol[n]->hide();
    }
    blbEspera->hide();
    blbFinaliza->hide();
    if (auto *borda = findComponent<QWidget>(this, QStringLiteral("blsBordaCol") + stBordaVisivel))
        if (!borda->isHidden())
            borda->hide();
    stBordaVisivel.clear();
}

void TfrmContrPed::GravaTimerPedido()
{
    if (cdsMenu_Final->isEmpty())
        return;

    cdsTimerPedido->emptyDataSet();
    cdsMenu_Final->first();
    QString stNrPedidoKiv = fieldText(cdsMenu_Final, "NRPEDIDOKIV");
    QString stCdFilial = fieldText(cdsMenu_Final, "CDFILIAL");
    QString stIdPosicao = fieldText(cdsMenu_Final, "POSICAO");

    const auto guardaTempo = [&] {
        QString stTimer;
        if (auto *label = findComponent<TClickLabel>(this, QStringLiteral("lblTimerCol") + stIdPosicao))
            stTimer = labelElapsed(label->caption());
        cdsTimerPedido->append();
        cdsTimerPedido->fieldByName(QStringLiteral("CDFILIAL")).setAsString(stCdFilial);
        cdsTimerPedido->fieldByName(QStringLiteral("NRPEDIDOKIV")).setAsString(stNrPedidoKiv);
        cdsTimerPedido->fieldByName(QStringLiteral("QTTEMPOPEDKIV")).setAsString(stTimer);
        cdsTimerPedido->post();
    };

    while (!cdsMenu_Final->eof()) {
        if (fieldText(cdsMenu_Final, "NRPEDIDOKIV") != stNrPedidoKiv) {
            guardaTempo();
            stNrPedidoKiv = fieldText(cdsMenu_Final, "NRPEDIDOKIV");
            stCdFilial = fieldText(cdsMenu_Final, "CDFILIAL");
            stIdPosicao = fieldText(cdsMenu_Final, "POSICAO");
        }
        cdsMenu_Final->next();
    }
    guardaTempo();

    // the worker writes them all in one statement, from the rows themselves
    const Platform::DataPacket tempos = cdsTimerPedido->packet();
    thrBanco->run([&] { Srv_Ovt05200::GravaTimerConjunto(tempos); });
}

// ---------------------------------------------------------------------------------------------
// Assembly

void TfrmContrPed::MontaMenu()
{
    QString stIdPosicao = QStringLiteral("1");
    QString stFPosicao = QStringLiteral("1");
    QString stNrPedidoKiv, stStatus, stTempoPedKiv, stQtMaxPedKiv, stIdPago;
    QString stNrComanda, stDsComanda, stTipoVenda, stDados;
    int inIndice = 0;

    // Turning a page assembles from the rows read last, and no page turns inside an assembly.
    ClientDataSet *const fonte = m_boSemBanco ? cdsPagina : cdsMenu;
    const FlagScope montando(m_boMontando);

    // The slot grids are laid out once, with all their rows, instead of at every row.
    const ControlesSuspensos gradesAoFim(QList<ClientDataSet *>(cdsPedidosGrid.begin() + 1, cdsPedidosGrid.end()));

    // Reset. A header left half-built by a failed assembly is not carried into this one.
    cdsMenu_Final->emptyDataSet();
    for (int n = 1; n <= SlotCount; ++n)
        cdsPedidosGrid[n]->emptyDataSet();
    stlCabecalho.clear();

    // The source in the order of the slots (a table never loaded has no rows to order).
    const bool temFonte = fonte->active() && fonte->fieldCount() > 0;
    if (!m_boSemBanco)
        pktUltimaLeitura = temFonte ? removidas->semRemovidas(cdsMenu->packet()) : Platform::DataPacket();
    QStringList pedidos;
    if (temFonte) {
        fonte->clearIndexDefs();
        // Oldest first, by the time each order's clock counts from, then by number: an order
        // that came in already late (a counter sale paid long after it was opened) is on the
        // first page, not behind the slots.
        fonte->addIndex(QStringLiteral("Indice"), QStringLiteral("DTPEDIDOKIV;NRPEDIDOKIV"), true);
        fonte->setIndexName(QStringLiteral("Indice"));
        for (fonte->first(); !fonte->eof(); fonte->next()) {
            const QString nr = fieldText(fonte, "NRPEDIDOKIV");
            if (pedidos.isEmpty() || pedidos.constLast() != nr)
                pedidos << nr;
        }
    }
    if (!m_boSemBanco) {
        // the paid flags of orders that left the board are forgotten
        const QSet<QString> abertos(pedidos.cbegin(), pedidos.cend());
        m_idPago.removeIf([&](const auto &pago) { return !abertos.contains(pago.key()); });
    }

    // The lateness marks are gathered and written at the end of the assembly in one statement,
    // which stores what one write per line stores (an order's lines all carry its values).
    QList<Srv_Ovt05200::TempoPedido> marcasDeAtraso;
    const auto gravaStatus = [&](const QString &stNrPedido, const QString &stNovo, const QString &stTempo) {
        // a page turned writes nothing: the next refresh's check writes what it finds
        if (!m_boSemBanco)
            marcasDeAtraso.append({stNrPedido, stNovo, stTempo});
    };
    const auto gravaAtrasos = [&] {
        if (marcasDeAtraso.isEmpty())
            return;
        try {
            MensagemMetodo(Srv_Ovt05200::setUpdStatusVendaConjunto(stFilialLogin, marcasDeAtraso), true, 0,
                           QStringLiteral("setUpdStatusVenda"), kUnidade, stFilialLogin, QStringLiteral("002"));
        } catch (const Platform::SilentAbort &) {
            // Reported; the board keeps the new statuses.
        } catch (const Platform::Failure &failure) {
            // Told on the top bar with the refresh's; the board keeps the new statuses.
            qCInfo(lcKiv).noquote() << "marcas de atraso não gravadas:" << failure.message();
            if (stFalhaAtualizacao.isEmpty()) {
                stFalhaAtualizacao = failure.message();
                m_tipoFalhaAtualizacao = failure.kind();
            }
        }
    };

    // The page: the orders of the page that shows the order followed, the first eight orders on
    // the first page.
    const int inPular = paginas->escolhe(pedidos, m_stPedidoSeguido);
    const QString stPrimeiroDaPagina = pedidos.value(inPular);
    if (temFonte) {
        fonte->first();
        // On a page past the first, a refresh checks the first page's orders for lateness as
        // when they are on screen; the queue label's colour and the late sound tell the cook.
        const QString stPrimeiroFora = pedidos.value(BoardPages::PorPagina);
        for (; inPular > 0 && !m_boSemBanco && !fonte->eof() && fieldText(fonte, "NRPEDIDOKIV") != stPrimeiroFora;
             fonte->next()) {
            QString stMaximo = fieldText(fonte, "QTMAXPEDKIV");
            const QString stTempo = fieldText(fonte, "QTTEMPOPEDKIV");
            const QString stNovo = statusPorAtraso(fieldText(fonte, "IDSTATUSPEDKIV"), stMaximo, stTempo);
            if (stNovo.isEmpty())
                continue;
            gravaStatus(fieldText(fonte, "NRPEDIDOKIV"), stNovo, stTempo);
            if (stNovo == QLatin1String("3"))
                alertas->atrasouForaDaTela();
        }
        while (!fonte->eof() && fieldText(fonte, "NRPEDIDOKIV") != stPrimeiroDaPagina)
            fonte->next();
        if (!fonte->eof())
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
    while (temFonte && !fonte->eof()) {
        const QString nr = fieldText(fonte, "NRPEDIDOKIV");
        if (nr != stNrPedidoKiv) {
            linhasDaPagina += canceladas;
            canceladas.clear();
            stIdPosicao = nextSlot(stIdPosicao);
            if (stIdPosicao == QLatin1String("9"))
                break;
            stNrPedidoKiv = nr;
        }
        (linhaCancelada(fonte) ? canceladas : linhasDaPagina).append({fonte->recNo(), stIdPosicao});
        fonte->next();
    }
    linhasDaPagina += canceladas;
    for (const LinhaDaPagina &linha : std::as_const(linhasDaPagina)) {
        fonte->setRecNo(linha.recNo);
        cdsMenu_Final->append();
        const auto copia = [&](const char *from, const char *to) {
            cdsMenu_Final->fieldByName(QLatin1String(to)).setAsString(fieldText(fonte, from));
        };
        copia("NRPEDIDOKIV", "NRPEDIDOKIV");
        copia("DSCHAVEPEDKIV", "CHAVE");
        copia("DSPEDIDOKIV", "NRPEDIDO");
        copia("NMPRODUTO", "NMPRODUTO");
        // a line staged without a quantity shows "—", as one no sale can have
        const Platform::Field quantidade = fonte->fieldByName(QStringLiteral("QTPRODPEKIV"));
        cdsMenu_Final->fieldByName(QStringLiteral("QTDEPROD"))
            .setAsFloat(quantidade.isNull() ? std::numeric_limits<double>::quiet_NaN() : quantidade.asFloat());
        const QDateTime dataPedido = fonte->fieldByName(QStringLiteral("DTPEDIDOKIV")).asDateTime();
        cdsMenu_Final->fieldByName(QStringLiteral("DATA")).setAsDateTime(dataPedido);
        cdsMenu_Final->fieldByName(QStringLiteral("POSICAO")).setAsString(linha.posicao);
        copia("IDSTATUSPEDKIV", "IDSTATUSVENDA");
        copia("CDFILIAL", "CDFILIAL");
        copia("CDCAIXA", "CDCAIXA");
        copia("NRSEQVENDA", "NRSEQVENDA");
        cdsMenu_Final->fieldByName(QStringLiteral("DTVENDA")).setAsDateTime(dataPedido);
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
        Platform::Field cancelamento = fonte->fieldByName(QStringLiteral("DTCANCITPED"));
        if (!cancelamento.isNull() && !cancelamento.asString().isEmpty())
            cdsMenu_Final->fieldByName(QStringLiteral("DTCANCELAMENTO")).setAsDateTime(cancelamento.asDateTime());
        copia("CDSENHAPED", "CDSENHAPED");
        copia("NMCONSUMIDOR", "NMCONSUMIDOR");
        copia("NRITPEDIDOKIV", "NRITPEDIDOKIV");
        copia("NRVENDAREST", "NRVENDAREST");
        cdsMenu_Final->post();
    }

    // The open orders the slots leave out, for the queue label: on a page past the first, the
    // first page's too, so that the oldest wait and a late order there still show.
    lblFila->mostra(QueueSummary::ofHidden(*fonte, *cdsMenu_Final));

    // The source has been taken; the first order's header.
    if (fonte->active())
        fonte->emptyDataSet();
    cdsMenu_Final->first();
    if (!cdsMenu_Final->isEmpty()) {
        stNrPedidoKiv = fieldText(cdsMenu_Final, "NRPEDIDOKIV");
        FormataCabecalho();
    }
    stIdPosicao = QStringLiteral("1");

    const auto pago = [&] {
        if (stTipoVenda == QLatin1String("VENDA"))
            return QStringLiteral("S");
        // a page turned asks nothing: the flag as last asked, unpaid until a refresh asks it
        if (m_boSemBanco)
            return m_idPago.value(stNrPedidoKiv, QStringLiteral("N"));
        bool boPago = false;
        const ServiceResult r = Srv_Ovt05200::leIdPago(fieldText(cdsMenu_Final, "CDFILIAL"), stNrComanda, stDsComanda, boPago);
        const QString stPago = r.isFailure() ? r.failureText() : boPago ? QStringLiteral("S") : QStringLiteral("N");
        // a failure text counts as unpaid; it goes to the top bar with the refresh's
        if (r.isFailure() && stFalhaAtualizacao.isEmpty()) {
            stFalhaAtualizacao = stPago;
            m_tipoFalhaAtualizacao = r.failureKind();
        }
        m_idPago.insert(stNrPedidoKiv, stPago);
        return stPago;
    };

    // A counter sale's components name no line of it (the sale's component table has no line
    // number): they are listed once, after the order's live lines, not under each line.
    struct VendaDoPedido
    {
        QList<QPair<QString, QString>> linha; ///< the filter that finds the sale's components
        QStringList produtos;                 ///< the names of its live lines
        QString situacao;
        bool pendente = false;
    } venda;
    const auto componentesDaVenda = [&] {
        if (!venda.pendente)
            return;
        venda.pendente = false;
        if (!cdsProdCombinado->active() || cdsProdCombinado->fieldCount() == 0)
            return;
        cdsProdCombinado->setFiltered(false);
        cdsProdCombinado->setFilterEquals(venda.linha);
        cdsProdCombinado->setFiltered(true);
        if (cdsProdCombinado->isEmpty())
            return;
        const auto escreve = [&](const QString &texto) {
            ++inIndice;
            InsereGrid(texto, venda.situacao, stFPosicao, inIndice);
        };
        for (cdsProdCombinado->first(); !cdsProdCombinado->eof(); cdsProdCombinado->next()) {
            const QString componente = fieldText(cdsProdCombinado, "NMPRODUTO");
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
        return fieldText(cdsMenu_Final, "IDSITITPEDKIV") == QLatin1String("C")
            || !cdsMenu_Final->fieldByName(QStringLiteral("DTCANCELAMENTO")).isNull();
    };

    // Pass 2: each order's rows into its slot's table, each line's lateness check.
    while (!cdsMenu_Final->eof()) {
        const QString nr = fieldText(cdsMenu_Final, "NRPEDIDOKIV");
        const bool novoPedido = nr != stNrPedidoKiv;
        if (novoPedido) {
            stIdPago = pago();
            Controle_Componentes(stStatus, stIdPosicao, stTempoPedKiv, stIdPago);
            FormataCabecalho();
        }

        // The line's rows: product, cancellation, observation, components.
        const QString stSituacao = fieldText(cdsMenu_Final, "IDSITITPEDKIV");
        const bool cancelada = finalCancelada();
        const QString stNrItem = fieldText(cdsMenu_Final, "NRITPEDIDOKIV");
        const auto insere = [&](const QString &texto) {
            ++inIndice;
            InsereGrid(texto, stSituacao, stFPosicao, inIndice);
            alertas->linhaEscrita(stFPosicao.toInt(), inIndice, nr, stNrItem);
        };
        const QString nmProduto = fieldText(cdsMenu_Final, "NMPRODUTO");
        stDados = quantityText(cdsMenu_Final->fieldByName(QStringLiteral("QTDEPROD")).value())
                + QStringLiteral("  ") + nmProduto.left(50);
        insere(stDados);
        Platform::Field cancelamento = cdsMenu_Final->fieldByName(QStringLiteral("DTCANCELAMENTO"));
        if (!cancelamento.isNull() && cancelamento.asDateTime().isValid())
            insere(cancelamento.asString());
        const QString observacao = fieldText(cdsMenu_Final, "TXPRODCOMVEN");
        if (!observacao.isEmpty())
            insere(QStringLiteral("    obs: ") + observacao);

        const QString nrVendaRest = fieldText(cdsMenu_Final, "NRVENDAREST");
        const QString nrComandaLinha = fieldText(cdsMenu_Final, "NRCOMANDA");
        const QString nrProdComVen = fieldText(cdsMenu_Final, "NRPRODCOMVEN");
        const QString nrSeqVenda = fieldText(cdsMenu_Final, "NRSEQVENDA");
        const QString nrSeqUitVend = fieldText(cdsMenu_Final, "NRSEQUITVEND");
        if (cdsPromCombinada->active() && cdsPromCombinada->fieldCount() > 0) {
            cdsPromCombinada->setFiltered(false);
            // by the sale too: two open sales may share a tab number and a line number
            cdsPromCombinada->setFilterEquals({{QStringLiteral("NRVENDAREST"), nrVendaRest},
                                               {QStringLiteral("NRCOMANDA"), nrComandaLinha},
                                               {QStringLiteral("NRPRODCOMVEN"), nrProdComVen}});
            cdsPromCombinada->setFiltered(true);
            if (!cdsPromCombinada->isEmpty()) {
                for (cdsPromCombinada->first(); !cdsPromCombinada->eof(); cdsPromCombinada->next()) {
                    const QString componente = fieldText(cdsPromCombinada, "NMPRODUTO");
                    if (componente == nmProduto)
                        continue;
                    // the component's own quantity, for the whole line
                    const QString lead = QStringLiteral("    ")
                                       + quantityText(cdsPromCombinada->fieldByName(QStringLiteral("QTPROCOMEST")).value())
                                       + QStringLiteral("  ");
                    insere(lead + componente);
                    // its note under its name, not under the line's
                    const QString obsComponente = fieldText(cdsPromCombinada, "TXPRODCOMVENEST");
                    if (!obsComponente.isEmpty())
                        insere(gridRowIndent(lead, QFontMetrics(dbgPedido[stFPosicao.toInt()]->font()))
                               + QStringLiteral("obs: ") + obsComponente);
                }
                insere(QString());
            }
        }
        if (!nrSeqVenda.isEmpty() && !fieldText(cdsMenu_Final, "CDCAIXA").isEmpty()) {
            if (venda.linha.isEmpty()) {
                // sale numbers repeat across registers: the sale is its branch and register too
                venda.linha = {{QStringLiteral("CDFILIAL"), fieldText(cdsMenu_Final, "CDFILIAL")},
                               {QStringLiteral("CDCAIXA"), fieldText(cdsMenu_Final, "CDCAIXA")},
                               {QStringLiteral("NRSEQVENDA"), nrSeqVenda},
                               {QStringLiteral("NRSEQUITVEND"), nrSeqUitVend}};
                venda.pendente = true;
                venda.situacao = stSituacao;
            }
            if (!cancelada) {
                venda.produtos << nmProduto;
                venda.situacao = stSituacao;
            }
        }

        // The line's tail.
        stStatus = fieldText(cdsMenu_Final, "IDSTATUSVENDA");
        if (novoPedido)
            stNrPedidoKiv = nr;
        stTempoPedKiv = fieldText(cdsMenu_Final, "QTTEMPOPEDKIV");
        stNrComanda = nrComandaLinha;
        stDsComanda = fieldText(cdsMenu_Final, "DSCOMANDA");
        stTipoVenda = fieldText(cdsMenu_Final, "VENDA");
        stQtMaxPedKiv = fieldText(cdsMenu_Final, "QTMAXPEDKIV");
        if (novoPedido)
            stIdPosicao = nextSlot(stIdPosicao);
        cdsMenu_Final->edit();
        cdsMenu_Final->fieldByName(QStringLiteral("POSICAO")).setAsString(stIdPosicao);

        // Lateness: the maximum as a six-digit time against the elapsed time.
        const QString stNovo = statusPorAtraso(stStatus, stQtMaxPedKiv, stTempoPedKiv);
        if (!stNovo.isEmpty()) {
            stStatus = stNovo;
            cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).setAsString(stStatus);
            gravaStatus(stNrPedidoKiv, stStatus, stTempoPedKiv);
        }
        cdsMenu_Final->post();

        cdsMenu_Final->next();
        const bool fimDoPedido = cdsMenu_Final->eof() || fieldText(cdsMenu_Final, "NRPEDIDOKIV") != stNrPedidoKiv;
        // after the live lines, before the cancelled ones; an order of cancelled lines alone at its end
        if (fimDoPedido || (!venda.produtos.isEmpty() && finalCancelada()))
            componentesDaVenda();
        if (fimDoPedido)
            venda = VendaDoPedido();
        if (!cdsMenu_Final->eof() && fimDoPedido)
            stFPosicao = nextSlot(stFPosicao);
    }

    // The last order's slot.
    if (!cdsMenu_Final->isEmpty()) {
        stIdPago = pago();
        Controle_Componentes(stStatus, stIdPosicao, stTempoPedKiv, stIdPago);
    }
    gravaAtrasos();
}

// ---------------------------------------------------------------------------------------------
// Pages and the all-day counts: from the rows read last, at once

void TfrmContrPed::MontaPagina()
{
    cdsPagina->loadPacket(pktUltimaLeitura);
    removidas->acrescenta(*cdsPagina);
    const FlagScope semBanco(m_boSemBanco);
    // the selected order is on the page left: nothing is selected on the new one
    m_stPedidoSeguido.clear();
    alertas->antesDaMontagem(*cdsPagina);
    LimpaMenu();
    MontaMenu();
    alertas->depoisDaMontagem(*cdsMenu_Final, false);
    seloCancelado->depoisDaMontagem(*cdsMenu_Final, pedidosAbertos());
}

void TfrmContrPed::MudaPagina(int sentido)
{
    if (m_boMontando || !paginas->muda(sentido))
        return;
    MontaPagina();
}

void TfrmContrPed::PrimeiraPagina()
{
    if (m_boMontando) {
        paginas->adia();
        return;
    }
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

void TfrmContrPed::InsereGrid(const QString &stDados, const QString &stStatus, const QString &stPosicao, int inIndice)
{
    auto *grid = findComponent<ClientDataSet>(this, QStringLiteral("cdsPedidosGrid") + stPosicao);
    if (!grid)
        throw Platform::Failure(QStringLiteral("Componente 'cdsPedidosGrid%1' não encontrado.").arg(stPosicao));
    const auto *view = findComponent<TMyDBGrid>(this, QStringLiteral("dbgPedido") + stPosicao);
    if (!view)
        throw Platform::Failure(QStringLiteral("Componente 'dbgPedido%1' não encontrado.").arg(stPosicao));

    const auto linha = [&](const QString &texto) {
        grid->append();
        grid->fieldByName(QStringLiteral("INDICE")).setAsInteger(inIndice);
        grid->fieldByName(QStringLiteral("DADOS")).setAsString(texto);
        grid->fieldByName(QStringLiteral("IDSTATUS")).setAsString(stStatus);
        grid->post();
    };

    // Cut where the text no longer fits the slot's grid, at a word; an empty text is one blank row.
    for (const QString &stDadosAux : gridRows(stDados, QFontMetrics(view->font()), view->textWidth()))
        linha(stDadosAux);
    grid->first();
}

// ---------------------------------------------------------------------------------------------
// Presentation

void TfrmContrPed::FormataCabecalho()
{
    const QString venda = fieldText(cdsMenu_Final, "VENDA");
    if (venda == QLatin1String("MESA"))
        stDescricao = QStringLiteral("Mesa:");
    else if (venda == QLatin1String("COMANDA"))
        stDescricao = QStringLiteral("Comanda:");
    else if (venda == QLatin1String("DELIVERY"))
        stDescricao = QStringLiteral("Pedido:");
    else
        stDescricao = QStringLiteral("Caixa-CF:");

    stlCabecalho << QStringLiteral("Nr.Pedido: ") + fieldText(cdsMenu_Final, "NRPEDIDOKIV")
                 << stDescricao + QStringLiteral(" ") + fieldText(cdsMenu_Final, "NRPEDIDO")
                 << QStringLiteral("Senha: ") + fieldText(cdsMenu_Final, "CDSENHAPED")
                 << fieldText(cdsMenu_Final, "NMCONSUMIDOR") << QString();
}

void TfrmContrPed::Controle_Componentes(const QString &stStatus, const QString &stPosicao,
                                        const QString &stTempPedKiv, const QString &stPago)
{
    auto *grid = findComponent<TMyDBGrid>(this, QStringLiteral("dbgPedido") + stPosicao);
    auto *memo = findComponent<QPlainTextEdit>(this, QStringLiteral("memCabecalho") + stPosicao);
    auto *scroll = findComponent<QFrame>(this, QStringLiteral("scbCol") + stPosicao);
    auto *picture = findComponent<TClickLabel>(this, QStringLiteral("imgCol") + stPosicao);
    auto *caption = findComponent<TClickLabel>(this, QStringLiteral("lblCol") + stPosicao);
    auto *up = findComponent<TClickLabel>(this, QStringLiteral("bbbProdAcimaCol") + stPosicao);
    auto *down = findComponent<TClickLabel>(this, QStringLiteral("bbbProdAbaixoCol") + stPosicao);
    auto *timerLabelWidget = findComponent<TClickLabel>(this, QStringLiteral("lblTimerCol") + stPosicao);
    auto *lines = findComponent<ClientDataSet>(this, QStringLiteral("cdsPedidosGrid") + stPosicao);
    auto *timer = findComponent<QTimer>(this, QStringLiteral("TimCol") + stPosicao);
    if (!grid || !memo || !scroll || !picture || !caption || !up || !down || !timerLabelWidget || !lines || !timer)
        throw Platform::Failure(QStringLiteral("Posição de pedido '%1' inexistente.").arg(stPosicao));

    // The header lines, then the list is free for the next order.
    memo->appendPlainText(stlCabecalho.join(QLatin1Char('\n')));
    memo->moveCursor(QTextCursor::Start);
    stlCabecalho.clear();

    // The look of the status; an unknown code keeps what the slot had.
    if (const StatusLook *look = statusLook(stStatus, stPago)) {
        const QColor colour = colorRef(look->colorRef);
        setControlColor(grid, colour);
        setControlColor(memo, colour);
        if (auto *source = findComponent<TClickLabel>(this, QLatin1String(look->pictureName)))
            picture->setPicture(source->picture()); // shared: nothing draws on it
        caption->setCaption(msgPadrao.Msg(QLatin1String(look->captionKey)));
    }

    grid->show();
    memo->show();
    scroll->show();
    picture->show();
    caption->show();
    setFontColor(caption, colorRef(clBlack));

    // More rows than the slot shows: the down arrow pages on.
    up->hide();
    if (lines->recordCount() > grid->VisibleRowCount())
        down->show();

    timerLabelWidget->setCaption(elapsedLabel(stTempPedKiv));
    timerLabelWidget->show();

    // An order on hold does not run its clock.
    if (stStatus != QLatin1String("2"))
        timer->start();
    else
        timer->stop();
}

void TfrmContrPed::dbgPedidoNDrawColumnCell(TMyDBGrid *Sender, const QRect &Rect, int, const QModelIndex &Column,
                                            QStyle::State State, QPainter *painter)
{
    const int slot = slotOf(Sender);
    ClientDataSet *lines = (slot >= 1 && slot <= SlotCount) ? cdsPedidosGrid[slot] : nullptr;
    const auto *model = qobject_cast<const Platform::DataSetModel *>(Column.model());
    const QString fieldName = (model && Column.column() < model->columns().size())
                                  ? model->columns().at(Column.column()).field
                                  : QString();
    const QString text = Column.data(Qt::DisplayRole).toString();

    // Grid 4 first writes its text wrapped; the one-line drawing below then paints over it.
    if (slot == 4 && fieldName.compare(QLatin1String("DADOS"), Qt::CaseInsensitive) == 0) {
        painter->fillRect(Rect, painter->brush());
        const QRect wrapped = Rect;
        painter->drawText(wrapped, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }

    painter->fillRect(Rect, painter->brush());

    // Cancelled lines in grey, normal ones in black, any other in the grid's colour.
    QString situacao;
    if (lines) {
        const int column = lines->findField(QStringLiteral("IDSTATUS"));
        if (column >= 0 && Column.row() >= 0 && Column.row() < lines->recordCount())
            situacao = lines->textAt(Column.row(), column);
    }
    if (situacao == QLatin1String("C"))
        painter->setPen(colorRef(0x969696));
    else if (situacao == QLatin1String("N"))
        painter->setPen(colorRef(clBlack));

    // A line that joined the order after it was shown in the change's colour, its quantity with
    // a leading "+" (in the place of one of its two blanks, so the row keeps its width); one
    // cancelled since struck out.
    QString shown = text;
    if (lines) {
        const int indice = lines->findField(QStringLiteral("INDICE"));
        if (indice >= 0 && Column.row() >= 0 && Column.row() < lines->recordCount()) {
            const BoardAlerts::Marca marca = alertas->marcaDaGrade(slot, lines->valueAt(Column.row(), indice).toInt());
            if (marca == BoardAlerts::Marca::Nova) {
                painter->setPen(colorRef(BoardAlerts::CorLinhaNova));
                static const QRegularExpression produto(QStringLiteral("^(\\S+)  "));
                shown.replace(produto, QStringLiteral("+\\1 "));
            } else if (marca == BoardAlerts::Marca::Cancelada) {
                QFont riscada = painter->font();
                riscada.setStrikeOut(true);
                painter->setFont(riscada);
            }
        }
    }

    // One line from the cell's top left corner.
    const QFontMetrics metrics(painter->font());
    painter->drawText(QPoint(Rect.left() + TMyDBGrid::TextLeft, Rect.top() + TMyDBGrid::TextTop + metrics.ascent()),
                      shown);

    if (State & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(Sender);
        focus.rect = Rect;
        Sender->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, Sender);
    }
}

void TfrmContrPed::timColNTimer(QObject *Sender)
{
    const int slot = slotOf(Sender);
    if (slot < 1 || slot > SlotCount)
        return;
    // Read without moving the board table's cursor: a tick may come while a command or an
    // assembly is working on it.
    const int posicao = cdsMenu_Final->findField(QStringLiteral("POSICAO"));
    const int data = cdsMenu_Final->findField(QStringLiteral("DATA"));
    if (posicao < 0 || data < 0)
        return;
    const QString slotText = QString::number(slot);
    for (int row = 0; row < cdsMenu_Final->recordCount(); ++row) {
        if (cdsMenu_Final->textAt(row, posicao) != slotText)
            continue;
        const QDateTime dataPedido = cdsMenu_Final->valueAt(row, data).toDateTime();
        if (dataPedido.isValid())
            lblTimerCol[slot]->setCaption(timerLabel(Support::SubtDataHora(dataPedido, Support::Clock::now())));
        return;
    }
}

} // namespace Cli_Ovt05200
