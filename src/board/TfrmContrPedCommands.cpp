// The operator's commands on the board: keys, selection, option buttons, line paging, the
// status change, the finished-order recovery, the bulk finish and the refresh interval.

#include "board/BoardAlerts.h"
#include "board/TfrmContrPed.h"

#include "board/AllDayPanel.h"
#include "board/BoardKeys.h"
#include "board/ColorRef.h"
#include "board/ConnectionBar.h"
#include "board/FinalizaDireta.h"
#include "board/LinhasRemovidas.h"
#include "board/QuantityText.h"
#include "board/SeloCancelado.h"
#include "board/SlotWidget.h"
#include "board/StatusLook.h"
#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/Worker.h"
#include "platform/ui/EventGuard.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/Elapsed.h"
#include "support/Mensagem.h"
#include "support/StatusPedido.h"
#include "support/TBlendedBitBtn.h"
#include "support/TBlendedButton.h"
#include "support/TBlendedShape.h"
#include "support/TNumberEdit.h"
#include "support/TextHelpers.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <limits>

namespace Cli_Ovt05200 {

namespace {

const QString Unidade = QStringLiteral("Cli_Ovt05200");
using Support::ServiceResult;

/// The component's own visible flag, whether or not its window is on screen yet.
bool Visible(const QWidget *w)
{
    return w && !w->isHidden();
}

bool pergunta(const QString &text, int messageType, const QString &schemeId)
{
    return Support::Mensagem(text, QString(), QStringLiteral("N"), QStringLiteral("S"), messageType, QString(),
                             schemeId, 0, nullptr);
}

void aviso(const QString &text, int messageType, const QString &schemeId)
{
    Support::Mensagem(text, QString(), QStringLiteral("N"), QStringLiteral("N"), messageType, QString(), schemeId,
                      0, nullptr);
}

/// A notice that needs no answer: it closes by itself, or at the next key, and waits for nothing.
void avisoBreve(const QString &text, const QString &schemeId)
{
    Support::AvisoBreve(text, schemeId);
}

/// The highest line number of an order among the board's read: the lines the cook saw of it
/// (a line shown removed is none of them).
QString ultimoItemLido(const Platform::DataPacket &linhas, const QString &stNrPedidoKiv)
{
    const int pedido = linhas.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int item = linhas.columnIndex(QStringLiteral("NRITPEDIDOKIV"));
    QString ultimo;
    for (const QVariantList &linha : linhas.rows)
        if (linha[pedido].toString() == stNrPedidoKiv)
            ultimo = qMax(ultimo, linha[item].toString());
    return ultimo;
}

/// Largest refresh interval the timer can count, in milliseconds.
constexpr qint64 MaxIntervalMs = std::numeric_limits<int>::max();

/// The finished orders' lines read as the slots read them: each line's quantity before its
/// product.
Platform::DataPacket comQuantidades(Platform::DataPacket packet)
{
    const int nome = packet.columnIndex(QStringLiteral("NMPRODUTO"));
    const int quantidade = packet.columnIndex(QStringLiteral("QTPRODPEKIV"));
    if (nome < 0 || quantidade < 0)
        return packet;
    for (QVariantList &row : packet.rows)
        if (nome < row.size())
            row[nome] = quantityText(row.value(quantidade)) + QStringLiteral("  ") + row.value(nome).toString();
    return packet;
}

} // namespace

// --- what the keys act on

bool TfrmContrPed::recuperacaoAberta() const
{
    return Visible(panProd);
}

bool TfrmContrPed::totalAberto() const
{
    return Visible(panTotal);
}

void TfrmContrPed::alteraStatus(const QString &stTecla, const QString &stNrPedidoKiv)
{
    AlteraStatusPedido(stTecla, stNrPedidoKiv);
}

void TfrmContrPed::sair()
{
    lblSairClick(lblSair);
}

void TfrmContrPed::paginaTotal(int sentido)
{
    panTotal->pagina(sentido);
}

void TfrmContrPed::finalizaTodos()
{
    sbtSuprimentoClick(sbtSuprimento);
}

void TfrmContrPed::recupera()
{
    bldGravarClick(dbgProd);
}

void TfrmContrPed::fechaRecuperacao()
{
    Label4Click(dbgProd);
}

void TfrmContrPed::linhaDaRecuperacao(int sentido)
{
    if (sentido > 0)
        cdsRecMenu->next();
    else
        cdsRecMenu->prior();
}

void TfrmContrPed::colunaDaRecuperacao(int sentido)
{
    // the grid's own arrow: keypad 4 and 6 move between its columns
    QKeyEvent e(QEvent::KeyPress, sentido > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(dbgProd, &e);
}

// --- what the change watch asks of the board

bool TfrmContrPed::aceitaAtualizacao() const
{
    // not beside a refresh, nor while a command holds the refreshes back
    return !m_atualizando && tmrPedidos->isActive();
}

void TfrmContrPed::atualizaAgora()
{
    tmrPedidosTimer(tmrPedidos);
    if (tmrPedidos->isActive())
        tmrPedidos->start();
}

// --- selection

void TfrmContrPed::MoveCursor(const QString &stTecla)
{
    if (stBordaVisivel.isEmpty()) {
        if (m_slots[1]->ocupado()) {
            m_slots[1]->setSelecionado(true);
            stBordaVisivel = QStringLiteral("1");
        }
    } else {
        const int s = stBordaVisivel.toInt();
        int target = 0;
        if (stTecla == QLatin1String("2") && s < 5)
            target = s + 4;
        else if (stTecla == QLatin1String("8") && s > 4)
            target = s - 4;
        else if (stTecla == QLatin1String("4") && stBordaVisivel != QLatin1String("1"))
            target = s - 1;
        else if (stTecla == QLatin1String("6") && stBordaVisivel != QLatin1String("8"))
            target = s + 1;

        if (SlotWidget::numeroDe(QString::number(target)) && SlotWidget::numeroDe(stBordaVisivel) && m_slots[target]->ocupado()) {
            m_slots[s]->setSelecionado(false);
            m_slots[s]->setLegendaVisivel(true);
            stBordaVisivel = QString::number(target);
            m_slots[target]->setSelecionado(true);
        }
    }
    blbEspera->hide();
    blbFinaliza->hide();
    alertas->aoSelecionar(pedidoSelecionado());
    removidas->aoSelecionar(pedidoSelecionado());
}

void TfrmContrPed::SelecionaOpcao()
{
    const int n = SlotWidget::numeroDe(stBordaVisivel);
    if (!n)
        return;
    const QString stNumCol = QString::number(n);

    if (m_slots[n]->legendaVisivel()) {
        m_slots[n]->setLegendaVisivel(false);
        // A slot without its row shows no button at all rather than another order's.
        const QString stStatus = cdsMenu_Final->locate(QStringLiteral("POSICAO"), stBordaVisivel)
            ? cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString()
            : QString();
        if (Support::ehStatus(stStatus, Support::StatusPedido::EmAndamento)) {
            blbEspera->setCaption(msgPadrao.Msg(QStringLiteral("ESPERA")));
            blbEspera->setBrushColor(colorRef(StatusColour::EmEspera));
            blbEspera->show();
            blbFinaliza->show();
        } else if (Support::ehStatus(stStatus, Support::StatusPedido::EmEspera)) {
            blbEspera->setCaption(msgPadrao.Msg(QStringLiteral("ANDAMENTO")));
            blbEspera->setBrushColor(colorRef(StatusColour::EmAndamento));
            blbEspera->show();
            blbFinaliza->show();
        } else if (Support::ehStatus(stStatus, Support::StatusPedido::Atrasado)
                   || Support::ehStatus(stStatus, Support::StatusPedido::Atencao)) {
            blbFinaliza->show();
        }
        Controle_botao(stNumCol);
    } else {
        m_slots[n]->setLegendaVisivel(true);
        blbEspera->hide();
        blbFinaliza->hide();
    }
}

void TfrmContrPed::Controle_botao(const QString &stCol)
{
    struct Lugar { int top, esperaLeft, finalizaLeft; };
    static const Lugar lugares[SlotCount + 1] = {
        {0, 0, 0},
        {347, 20, 126}, {347, 276, 382}, {347, 532, 638}, {347, 783, 889},
        {682, 20, 126}, {682, 276, 382}, {682, 532, 638}, {682, 783, 889},
    };
    const int n = SlotWidget::numeroDe(stCol);
    if (!n)
        return;
    const Lugar &lugar = lugares[n];
    blbEspera->move(lugar.esperaLeft, lugar.top);
    blbFinaliza->move(lugar.finalizaLeft, lugar.top);
    // A late order has no hold button: its finish button stands alone in the slot's foot.
    if (!cdsMenu_Final->isEmpty()
        && Support::ehStatus(cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString(),
                             Support::StatusPedido::Atrasado))
        blbFinaliza->move(blbFinaliza->x() - 50, blbFinaliza->y());
    blbEspera->raise();
    blbFinaliza->raise();
}

QString TfrmContrPed::pedidoSelecionado()
{
    if (!SlotWidget::numeroDe(stBordaVisivel) || !cdsMenu_Final->active()
        || !cdsMenu_Final->locate(QStringLiteral("POSICAO"), stBordaVisivel))
        return {};
    return cdsMenu_Final->fieldByName(QStringLiteral("NRPEDIDOKIV")).asString();
}

void TfrmContrPed::SeguePedido(const QString &stNrPedidoKiv, const QString &stSlotAntes, bool boOpcoesAbertas)
{
    if (stNrPedidoKiv.isEmpty() || !cdsMenu_Final->locate(QStringLiteral("NRPEDIDOKIV"), stNrPedidoKiv))
        return;
    const QString stSlot = cdsMenu_Final->fieldByName(QStringLiteral("POSICAO")).asString();
    const int n = SlotWidget::numeroDe(stSlot);
    if (!n || !m_slots[n]->ocupado())
        return;
    stBordaVisivel = stSlot;
    m_slots[n]->setSelecionado(true);
    // options that stood on another order's slot would be wrong where they are
    if (boOpcoesAbertas && stSlot == stSlotAntes)
        SelecionaOpcao();
}

void TfrmContrPed::imgCol1Click(int n)
{
    if (const int s = SlotWidget::numeroDe(stBordaVisivel)) {
        m_slots[s]->setSelecionado(false);
        m_slots[s]->setLegendaVisivel(true);
        blbEspera->hide();
        blbFinaliza->hide();
    }
    stBordaVisivel = SlotWidget::numeroDe(QString::number(n)) ? QString::number(n) : QString();
    if (SlotWidget::numeroDe(stBordaVisivel))
        m_slots[n]->setSelecionado(true);
    alertas->aoSelecionar(pedidoSelecionado());
    removidas->aoSelecionar(pedidoSelecionado());
}

void TfrmContrPed::imgColNDblClick(int)
{
    SelecionaOpcao();
}

void TfrmContrPed::blbEsperaClick(QObject *Sender)
{
    AlteraStatusPedido(QStringLiteral("96"));
}

void TfrmContrPed::blbFinalizaClick(QObject *Sender)
{
    AlteraStatusPedido(QStringLiteral("13"));
}

// --- line paging

void TfrmContrPed::PaginaLinhas(int sentido)
{
    if (const int n = SlotWidget::numeroDe(stBordaVisivel))
        m_slots[n]->paginaLinhas(sentido);
}

// --- status change

void TfrmContrPed::AlteraStatusPedido(const QString &stTecla)
{
    if (stBordaVisivel.isEmpty())
        return;
    AlteraStatusPedido(stTecla, pedidoSelecionado());
}

/// What a status write on the worker answered: its result, what it did, and whether the
/// session was still there after it (a failure then is the database's refusal).
struct Escrita
{
    Srv_Ovt05200::ResultadoStatus resultado;
    bool boAlterado = false;
    bool boConectado = true;
};

template <class Job, class Done>
void TfrmContrPed::noBanco(Job job, Done done)
{
    // the keys that need the database wait behind it, and the board shows they were taken
    teclas->comandoComecou();
    thrBanco->post(this, std::move(job), [this, done = std::move(done)](auto resultado) {
        Platform::guarded([&] { done(std::move(resultado)); });
        teclas->comandoTerminou();
    });
}

void TfrmContrPed::AlteraStatusPedido(const QString &stTecla, const QString &stNrPedidoKiv)
{
    if (stNrPedidoKiv.isEmpty())
        return;
    const QString stFilial = stFilialLogin;
    const auto foraDoQuadro = [this, stNrPedidoKiv] {
        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FORA_QUADRO")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                   Rev_stIdEsquema);
    };

    try {
        // The order's own row and slot: it may have moved since the key was pressed, or left.
        if (!cdsMenu_Final->locate(QStringLiteral("NRPEDIDOKIV"), stNrPedidoKiv)) {
            foraDoQuadro();
            return;
        }
        const int n = SlotWidget::numeroDe(cdsMenu_Final->fieldByName(QStringLiteral("POSICAO")).asString());
        if (!n)
            return;
        // A line that joins the order after this must come back to the board, not be finished
        // or held with it unseen.
        const QString stNrItPedidoKiv = ultimoItemLido(ultimaLeitura(), stNrPedidoKiv);
        // the time its clock shows, kept as a number
        const QString stTimerPed = m_modelo.tempoParaGravar(stNrPedidoKiv);
        const QString stStatus = cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString();

        if (stTecla != QLatin1String("96")) {
            // A refresh may rebuild the board while the question is open: the order, its lines
            // and its time are fixed now, so the answer concerns the order the question named.
            const QString stPergunta =
                msgPadrao.Msg(QStringLiteral("Conf_Finaliza")).replace(QStringLiteral("%s"), stNrPedidoKiv);
            // the store that finishes on one Enter asks nothing: keypad 0 undoes it meanwhile
            const bool boDireta = finalizaDireta->ligada();
            // an order with every line cancelled is nothing to cook: Enter clears it, unasked
            const bool boCancelado = seloCancelado->cancelado(stNrPedidoKiv);
            // the next order is Enter, Enter: the one that now stands in the slot, or the one
            // before when the finished order stood last
            const auto atualiza = [this, n](bool boFeita) {
                if (!tmrPedidos->isActive())
                    tmrPedidos->start();
                BuscaPedido([this, boFeita, n] {
                    if (boFeita)
                        SelecionaAposFinalizar(n);
                });
            };
            if (boCancelado && removidas->pedidoRemovido(stNrPedidoKiv)) {
                // gone from the database already: it only leaves the screen
                removidas->esquece(stNrPedidoKiv);
                atualiza(true);
                return;
            }
            if (!boCancelado && !boDireta && !pergunta(stPergunta, 1, Rev_stIdEsquema)) {
                atualiza(false);
                return;
            }
            // no refresh between the question's answer and the write
            tmrPedidos->stop();
            noBanco(
                [stFilial, stNrPedidoKiv, stTimerPed, stNrItPedidoKiv] {
                    Escrita e;
                    try {
                        e.resultado = Srv_Ovt05200::setUpdStatusVenda(stFilial, stNrPedidoKiv, QStringLiteral("4"),
                                                                      stTimerPed, stNrItPedidoKiv);
                    } catch (const std::exception &failure) {
                        e.resultado = ServiceResult::failure(QString::fromUtf8(failure.what()));
                    }
                    e.boConectado = !e.resultado.isFailure() || Srv_Ovt05200::conexaoAberta();
                    return e;
                },
                [=, this](const Escrita &e) {
                    bool boFeita = false;
                    if (e.resultado.isFailure())
                        falhaNoBanco(QStringLiteral("FIN"), stNrPedidoKiv, e.resultado, e.boConectado);
                    else if (e.resultado.alteracao() == Srv_Ovt05200::Alteracao::NovosItens)
                        aviso(msgPadrao.Msg(QStringLiteral("PED_NOVOS_ITENS")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                              0, Rev_stIdEsquema);
                    else if (e.resultado.alteracao() == Srv_Ovt05200::Alteracao::ForaDoQuadro)
                        foraDoQuadro();
                    else {
                        boFeita = true;
                        // a cancelled order cleared is what the cook meant: nothing to tell
                        if (boDireta && !boCancelado)
                            finalizaDireta->finalizado(stNrPedidoKiv, stStatus, stTimerPed);
                        else if (!boCancelado)
                            avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FIN")), Rev_stIdEsquema);
                    }
                    atualiza(boFeita);
                });
            return;
        }

        QString stNovo;
        if (stStatus == QLatin1String("2"))
            stNovo = QStringLiteral("1");
        else if (stStatus == QLatin1String("1"))
            stNovo = QStringLiteral("2");
        if (stNovo.isEmpty()) {
            // a late or nearly late order stays as it is: the cook is told why
            avisoBreve(msgPadrao.Msg(QStringLiteral("ATRASADO_ESPERA")), Rev_stIdEsquema);
            BuscaPedido();
            return;
        }
        noBanco(
            [stFilial, stNrPedidoKiv, stNovo, stTimerPed, stNrItPedidoKiv] {
                Escrita e;
                try {
                    // taking an order off hold shows it as it is now: only the hold concerns the
                    // lines seen
                    if (stNovo == QLatin1String("2"))
                        e.resultado = Srv_Ovt05200::setUpdStatusVenda(stFilial, stNrPedidoKiv, stNovo, stTimerPed,
                                                                      stNrItPedidoKiv);
                    else
                        e.resultado = Srv_Ovt05200::setUpdStatusVenda(stFilial, stNrPedidoKiv, stNovo, stTimerPed);
                } catch (const std::exception &failure) {
                    e.resultado = ServiceResult::failure(QString::fromUtf8(failure.what()));
                }
                e.boConectado = !e.resultado.isFailure() || Srv_Ovt05200::conexaoAberta();
                return e;
            },
            [=, this](const Escrita &e) {
                Srv_Ovt05200::Alteracao alteracao = e.resultado.alteracao();
                if (e.resultado.isFailure()) {
                    falhaNoBanco(QStringLiteral("STATUS"), stNrPedidoKiv, e.resultado, e.boConectado);
                    alteracao = Srv_Ovt05200::Alteracao::Feita;
                } else if (stNovo != QLatin1String("2") && !e.resultado.alterou()) {
                    alteracao = Srv_Ovt05200::Alteracao::ForaDoQuadro;
                }
                if (alteracao == Srv_Ovt05200::Alteracao::NovosItens)
                    aviso(msgPadrao.Msg(QStringLiteral("ESPERA_NOVOS_ITENS")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                          0, Rev_stIdEsquema);
                else if (alteracao == Srv_Ovt05200::Alteracao::ForaDoQuadro)
                    foraDoQuadro();
                BuscaPedido();
            });
    } catch (const Platform::SilentAbort &) {
    } catch (const Platform::Failure &e) {
        aviso(e.message(), 3, QString());
    }
}

// --- finished-order recovery

void TfrmContrPed::MontaMenuRecuperacao()
{
    const QString stFilial = stFilialLogin;
    noBanco([stFilial] { return Srv_Ovt05200::getPedidoFinalizado(stFilial); },
            [this](const ServiceResult &lista) {
                try {
                    const Platform::DataPacket packet =
                        Support::MensagemMetodo(lista, true, 0, QStringLiteral("getPedidoFinalizado"), Unidade,
                                                stFilialLogin, QString());
                    cdsRecMenu->loadPacket(comQuantidades(packet));
                } catch (const Platform::SilentAbort &) {
                } catch (const Platform::Failure &e) {
                    aviso(e.message(), 3, QString());
                }
                panProd->move(4, 43);
                panProd->show();
                panProd->raise();
                RetomaTeclado();
            });
}

void TfrmContrPed::bldRolarCimaClick(QObject *Sender)
{
    cdsRecMenu->prior();
}

void TfrmContrPed::bldRolarBaixoClick(QObject *Sender)
{
    cdsRecMenu->next();
}

void TfrmContrPed::bldGravarClick(QObject *Sender)
{
    try {
        if (!cdsRecMenu->active() || cdsRecMenu->isEmpty())
            return;
        // the question names the order and its table or tab: the cook brings back the one meant
        const QString stNrPedidoKiv = cdsRecMenu->fieldByName(QStringLiteral("NRPEDIDOKIV")).asString();
        const QString stChave = cdsRecMenu->fieldByName(QStringLiteral("CHAVE")).asString();
        if (!pergunta(msgPadrao.Msg(QStringLiteral("CONFIRMAR_PED")) + QLatin1Char('\n')
                          + msgPadrao.Msg(QStringLiteral("CONFIRMAR_PED_QUAL")).arg(stNrPedidoKiv, stChave),
                      0, Rev_stIdEsquema))
            return;
        const QString stFilial = stFilialLogin;
        noBanco(
            [stFilial, stNrPedidoKiv] {
                Escrita e;
                e.resultado = Srv_Ovt05200::setStatusPedidoRec(stFilial, stNrPedidoKiv, e.boAlterado);
                return e;
            },
            [this, stNrPedidoKiv](const Escrita &e) {
                try {
                    Support::MensagemMetodo(e.resultado, true, 0, QStringLiteral("setStatusPedidoRec"), Unidade,
                                            stFilialLogin, QString());
                    // only an order still finished comes back; one gone or brought back meanwhile is told
                    if (e.boAlterado)
                        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_REC")), Rev_stIdEsquema);
                    else
                        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FORA_LISTA")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                                   Rev_stIdEsquema);
                    MontaMenuRecuperacao();
                } catch (const Platform::SilentAbort &) {
                } catch (const Platform::Failure &failure) {
                    aviso(failure.message(), 3, Rev_stIdEsquema);
                }
            });
    } catch (const Platform::SilentAbort &) {
    } catch (const Platform::Failure &e) {
        aviso(e.message(), 3, Rev_stIdEsquema);
    }
}

void TfrmContrPed::Label4Click(QObject *Sender)
{
    panProd->hide();
    // the board's keys act again
    RetomaTeclado();
}

// --- bulk finish and refresh interval

void TfrmContrPed::sbtSuprimentoClick(QObject *Sender)
{
    // What the board read when the cook asked: a refresh while the question is open may read
    // lines that nobody has seen yet, and those must not go with the rest.
    const Platform::DataPacket lidos = ultimaLeitura();
    if (!Support::PerguntaPadraoNao(
            msgPadrao.Msg(QStringLiteral("CONFIRMAR_FIN")).arg(Srv_Ovt05200::pedidosLidos(lidos)), Rev_stIdEsquema))
        return;
    // only this board's branch and sector, as its board query shows them, and only what the
    // board read: orders imported since stay, and so does an order that gained lines since
    struct Fim
    {
        ServiceResult resultado;
        QStringList ficam;
    };
    const QString stFilial = stFilialLogin, stSetor = stCdSetor, stCaixa = stCaixaAber;
    noBanco(
        [stFilial, stSetor, stCaixa, lidos] {
            Fim f;
            f.resultado = Srv_Ovt05200::setFinalizaPedidos(stFilial, stSetor, stCaixa, lidos, f.ficam);
            return f;
        },
        [this](const Fim &f) {
            Support::MensagemMetodo(f.resultado, true, 0, QStringLiteral("setFinalizaPedidos"), Unidade, stFilialLogin,
                                    QString());
            if (!f.ficam.isEmpty())
                Support::AvisoBreve(msgPadrao.Msg(QStringLiteral("FIN_NOVOS_ITENS"))
                                        .replace(QStringLiteral("%s"), f.ficam.join(QStringLiteral(", "))),
                                    Rev_stIdEsquema, AvisoFalhaMs);
            else
                avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FINALIZADOS")), Rev_stIdEsquema);
            // the deleted orders leave the screen now, not at the next tick: no key acts on
            // them, and those that stayed show with their new lines
            BuscaPedido();
        });
}

void TfrmContrPed::sbtSuprimentoDblClick(QObject *Sender)
{
    sbtSuprimentoClick(Sender);
}

void TfrmContrPed::Image1DblClick(QObject *Sender)
{
    panTimer->move(649, 1);
    panTimer->show();
    panTimer->raise();
    edtTimer->setValue(tmrPedidos->interval() / 1000.0);
    // so the keypad can type the new value at once
    edtTimer->setFocus();
    edtTimer->selectAll();
}

void TfrmContrPed::btnTimerClick(QObject *Sender)
{
    if (edtTimer->value() > 2) {
        bool ok = false;
        const qint64 inSegundos = edtTimer->text().toLongLong(&ok);
        // An interval the timer cannot count is refused like one that is too short.
        if (ok && inSegundos <= MaxIntervalMs / 1000) {
            tmrPedidos->stop();
            tmrPedidos->setInterval(int(inSegundos * 1000));
            tmrPedidos->start();
        }
    }
    panTimer->hide();
    RetomaTeclado();
}

void TfrmContrPed::RetomaTeclado()
{
    // Without a window manager nobody else gives the keyboard back to the board.
    QWidget *alvo = Visible(panProd) ? static_cast<QWidget *>(dbgProd) : this;
    alvo->setFocus();
    activateWindow();
    raise();
}

void TfrmContrPed::falhaNoBanco(const QString &stAcao, const QString &stNrPedidoKiv, const ServiceResult &falha,
                               bool boConectado)
{
    // the cook reads what did not happen and why; the technician reads the text in the log
    qCWarning(lcKiv).noquote() << "pedido" << stNrPedidoKiv << "não gravado (" + stAcao + "):" << falha.failureText();
    const QString stCausa = Platform::isBusy(falha.failureKind()) ? QStringLiteral("BANCO_OCUPADO_")
                            : !boConectado                        ? QStringLiteral("SEM_CONEXAO_")
                                                             : QStringLiteral("RECUSADO_");
    Support::AvisoBreve(msgPadrao.Msg(stCausa + stAcao).replace(QStringLiteral("%s"), stNrPedidoKiv), Rev_stIdEsquema,
                        AvisoFalhaMs);
}

void TfrmContrPed::SelecionaAposFinalizar(int n)
{
    if (!stBordaVisivel.isEmpty())
        return; // the refresh kept a selection of its own
    for (const int alvo : {n, n - 1}) {
        if (alvo >= 1 && alvo <= SlotCount && m_slots[alvo]->ocupado()) {
            stBordaVisivel = QString::number(alvo);
            m_slots[alvo]->setSelecionado(true);
            m_slots[alvo]->setLegendaVisivel(true);
            return;
        }
    }
}

bool TfrmContrPed::DesfazFinalizacao()
{
    if (!finalizaDireta->podeDesfazer())
        return false;
    const FinalizaDireta::Desfeito d = finalizaDireta->toma();
    const QString stFilial = stFilialLogin;
    noBanco(
        [stFilial, d] {
            Escrita e;
            e.resultado = Srv_Ovt05200::setStatusPedidoRec(stFilial, d.stNrPedidoKiv, e.boAlterado);
            if (e.resultado.isFailure()) {
                e.boConectado = Srv_Ovt05200::conexaoAberta();
                return e;
            }
            // as it was: an order on hold goes back on hold, with the time it had
            if (e.boAlterado && d.stStatus == QLatin1String("2")) {
                const ServiceResult espera = Srv_Ovt05200::setUpdStatusVenda(stFilial, d.stNrPedidoKiv, d.stStatus, d.stTempo);
                if (espera.isFailure())
                    qCWarning(lcKiv).noquote() << "pedido" << d.stNrPedidoKiv << "voltou sem a espera:" << espera.failureText();
            }
            return e;
        },
        [this, d](const Escrita &e) {
            if (e.resultado.isFailure()) {
                falhaNoBanco(QStringLiteral("DESFAZ"), d.stNrPedidoKiv, e.resultado, e.boConectado);
                return;
            }
            if (!e.boAlterado)
                avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FORA_LISTA")).replace(QStringLiteral("%s"), d.stNrPedidoKiv),
                           Rev_stIdEsquema);
            // selected again, as it was before Enter
            BuscaPedido([this, nr = d.stNrPedidoKiv] { SeguePedido(nr, QString(), false); });
        });
    return true;
}

void TfrmContrPed::BlendedBitBtn1Click(QObject *Sender)
{
    MontaMenuRecuperacao();
}

void TfrmContrPed::BlendedBitBtn1DblClick(QObject *Sender)
{
    MontaMenuRecuperacao();
}

} // namespace Cli_Ovt05200
