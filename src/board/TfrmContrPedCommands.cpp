// The operator's commands on the board: keys, selection, option buttons, line paging, the
// status change, the finished-order recovery, the bulk finish and the refresh interval.

#include "board/BoardAlerts.h"
#include "board/TfrmContrPed.h"

#include "board/BoardKeys.h"
#include "board/ColorRef.h"
#include "board/ConnectionBar.h"
#include "board/FinalizaDireta.h"
#include "board/LinhasRemovidas.h"
#include "board/QuantityText.h"
#include "board/SeloCancelado.h"
#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ToolkitKeys.h"
#include "support/Elapsed.h"
#include "support/Mensagem.h"
#include "support/TBlendedButton.h"
#include "support/TBlendedShape.h"
#include "support/TNumberEdit.h"
#include "support/TextHelpers.h"

#include <QFrame>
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

/// A slot number "1".."8" as an index into the slot families; 0 for anything else.
int slotIndex(const QString &stCol)
{
    bool ok = false;
    const int n = stCol.toInt(&ok);
    return ok && n >= 1 && n <= TfrmContrPed::SlotCount ? n : 0;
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

// --- keys

void TfrmContrPed::FormKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    // the keys and what they do are the table's
    teclas->pressiona(BoardKeys::Onde::Quadro, Key, false);
}

// --- selection

void TfrmContrPed::MoveCursor(const QString &stTecla)
{
    if (stBordaVisivel.isEmpty()) {
        if (Visible(dbgPedido[1])) {
            blsBordaCol[1]->show();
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

        if (slotIndex(QString::number(target)) && slotIndex(stBordaVisivel) && Visible(dbgPedido[target])) {
            blsBordaCol[s]->hide();
            lblCol[s]->show();
            stBordaVisivel = QString::number(target);
            blsBordaCol[target]->show();
        }
    }
    blbEspera->hide();
    blbFinaliza->hide();
    alertas->aoSelecionar(pedidoSelecionado());
    removidas->aoSelecionar(pedidoSelecionado());
}

void TfrmContrPed::SelecionaOpcao()
{
    if (stBordaVisivel.isEmpty())
        return;
    const QString stNomeComp = imgCol[slotIndex(stBordaVisivel)] ? imgCol[slotIndex(stBordaVisivel)]->objectName()
                                                                 : QString();
    const QString stNumCol = stNomeComp.mid(6);
    const int n = slotIndex(stNumCol);
    if (!n)
        return;

    if (Visible(lblCol[n])) {
        lblCol[n]->hide();
        // A slot without its row shows no button at all rather than another order's.
        const QString stStatus = cdsMenu_Final->locate(QStringLiteral("POSICAO"), stBordaVisivel)
            ? cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString()
            : QString();
        if (stStatus == QLatin1String("1")) {
            blbEspera->setCaption(msgPadrao.Msg(QStringLiteral("ESPERA")));
            blbEspera->setBrushColor(colorRef(33023));
            blbEspera->show();
            blbFinaliza->show();
        } else if (stStatus == QLatin1String("2")) {
            blbEspera->setCaption(msgPadrao.Msg(QStringLiteral("ANDAMENTO")));
            blbEspera->setBrushColor(colorRef(16768070));
            blbEspera->show();
            blbFinaliza->show();
        } else if (stStatus == QLatin1String("3") || stStatus == QLatin1String("5")) {
            blbFinaliza->show();
        }
        Controle_botao(stNumCol);
    } else {
        lblCol[n]->show();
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
    const int n = slotIndex(stCol);
    if (!n)
        return;
    const Lugar &lugar = lugares[n];
    blbEspera->move(lugar.esperaLeft, lugar.top);
    blbFinaliza->move(lugar.finalizaLeft, lugar.top);
    // A late order has no hold button: its finish button stands alone in the slot's foot.
    if (!cdsMenu_Final->isEmpty()
        && cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString() == QLatin1String("3"))
        blbFinaliza->move(blbFinaliza->x() - 50, blbFinaliza->y());
    blbEspera->raise();
    blbFinaliza->raise();
}

QString TfrmContrPed::pedidoSelecionado()
{
    if (!slotIndex(stBordaVisivel) || !cdsMenu_Final->active()
        || !cdsMenu_Final->locate(QStringLiteral("POSICAO"), stBordaVisivel))
        return {};
    return cdsMenu_Final->fieldByName(QStringLiteral("NRPEDIDOKIV")).asString();
}

void TfrmContrPed::SeguePedido(const QString &stNrPedidoKiv, const QString &stSlotAntes, bool boOpcoesAbertas)
{
    if (stNrPedidoKiv.isEmpty() || !cdsMenu_Final->locate(QStringLiteral("NRPEDIDOKIV"), stNrPedidoKiv))
        return;
    const QString stSlot = cdsMenu_Final->fieldByName(QStringLiteral("POSICAO")).asString();
    const int n = slotIndex(stSlot);
    if (!n || !Visible(dbgPedido[n]))
        return;
    stBordaVisivel = stSlot;
    blsBordaCol[n]->show();
    // options that stood on another order's slot would be wrong where they are
    if (boOpcoesAbertas && stSlot == stSlotAntes)
        SelecionaOpcao();
}

void TfrmContrPed::imgCol1Click(QObject *Sender)
{
    if (const int s = slotIndex(stBordaVisivel)) {
        blsBordaCol[s]->hide();
        lblCol[s]->show();
        blbEspera->hide();
        blbFinaliza->hide();
    }
    const QString stNome = Sender ? Sender->objectName() : QString();
    stBordaVisivel = stNome.length() == 7 ? stNome.mid(6, 1) : stNome.mid(6, 2);
    if (const int n = slotIndex(stBordaVisivel))
        blsBordaCol[n]->show();
    alertas->aoSelecionar(pedidoSelecionado());
    removidas->aoSelecionar(pedidoSelecionado());
}

void TfrmContrPed::imgColNDblClick(QObject *Sender)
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

void TfrmContrPed::bbbProdAcimaCol1Click(QObject *Sender)
{
    const int n = slotIndex(Sender ? Support::chars(Sender->objectName(), 16, 16) : QString());
    if (!n)
        return;
    // A page is the rows the grid shows, counted from the first one in view.
    MostraLinhasDesde(n, dbgPedido[n]->TopRow() - dbgPedido[n]->VisibleRowCount());
}

void TfrmContrPed::bbbProdAbaixoCol1Click(QObject *Sender)
{
    const int n = slotIndex(Sender ? Support::chars(Sender->objectName(), 17, 17) : QString());
    if (!n)
        return;
    MostraLinhasDesde(n, dbgPedido[n]->TopRow() + dbgPedido[n]->VisibleRowCount());
}

void TfrmContrPed::MostraLinhasDesde(int n, int topo)
{
    Platform::ClientDataSet *cds = cdsPedidosGrid[n];
    const int porPagina = dbgPedido[n]->VisibleRowCount();
    // the last page ends with the last row: it shows the rows before it, not an empty tail
    topo = std::clamp(topo, 0, std::max(0, cds->recordCount() - porPagina));
    if (cds->recordCount() > 0)
        cds->setRecNo(topo + 1);
    dbgPedido[n]->setTopRow(topo);
    // the arrows show where there are rows out of view
    bbbProdAcimaCol[n]->setVisible(topo > 0);
    bbbProdAbaixoCol[n]->setVisible(topo + porPagina < cds->recordCount());
}

void TfrmContrPed::PaginaLinhas(int sentido)
{
    const int n = slotIndex(stBordaVisivel);
    if (!n || !Visible(dbgPedido[n]))
        return;
    // the arrows show where there are lines that way
    if (sentido > 0 && Visible(bbbProdAbaixoCol[n]))
        bbbProdAbaixoCol1Click(bbbProdAbaixoCol[n]);
    else if (sentido < 0 && Visible(bbbProdAcimaCol[n]))
        bbbProdAcimaCol1Click(bbbProdAcimaCol[n]);
}

// --- status change

void TfrmContrPed::AlteraStatusPedido(const QString &stTecla)
{
    if (stBordaVisivel.isEmpty())
        return;
    AlteraStatusPedido(stTecla, pedidoSelecionado());
}

void TfrmContrPed::AlteraStatusPedido(const QString &stTecla, const QString &stNrPedidoKiv)
{
    if (stNrPedidoKiv.isEmpty())
        return;
    const auto foraDoQuadro = [&] {
        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FORA_QUADRO")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                   Rev_stIdEsquema);
    };

    try {
        // The order's own row and slot: it may have moved since the key was pressed, or left.
        if (!cdsMenu_Final->locate(QStringLiteral("NRPEDIDOKIV"), stNrPedidoKiv)) {
            foraDoQuadro();
            return;
        }
        const int n = slotIndex(cdsMenu_Final->fieldByName(QStringLiteral("POSICAO")).asString());
        if (!n)
            return;
        // A line that joins the order after this must come back to the board, not be finished
        // or held with it unseen.
        const QString stNrItPedidoKiv = ultimoItemLido(pktUltimaLeitura, stNrPedidoKiv);
        Srv_Ovt05200::Alteracao alteracao = Srv_Ovt05200::Alteracao::Feita;

        if (stTecla != QLatin1String("96")) {
            // A refresh may rebuild the board while the question is open: the order, its lines
            // and its time are fixed now, so the answer concerns the order the question named.
            const QString stLabel = lblTimerCol[n]->caption();
            const QString stStatus = cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString();
            const QString stPergunta =
                msgPadrao.Msg(QStringLiteral("Conf_Finaliza")).replace(QStringLiteral("%s"), stNrPedidoKiv);
            // the store that finishes on one Enter asks nothing: keypad 0 undoes it meanwhile
            const bool boDireta = finalizaDireta->ligada();
            // an order with every line cancelled is nothing to cook: Enter clears it, unasked
            const bool boCancelado = seloCancelado->cancelado(stNrPedidoKiv);
            bool boFeita = false;
            if (boCancelado && removidas->pedidoRemovido(stNrPedidoKiv)) {
                // gone from the database already: it only leaves the screen
                removidas->esquece(stNrPedidoKiv);
                boFeita = true;
            } else if (boCancelado || boDireta || pergunta(stPergunta, 1, Rev_stIdEsquema)) {
                tmrPedidos->stop();
                const QString stTimerPed = Support::Elapsed::textOfLabel(stLabel);
                Srv_Ovt05200::ResultadoStatus resultado;
                try {
                    resultado = Srv_Ovt05200::setUpdStatusVenda(stFilialLogin, stNrPedidoKiv, QStringLiteral("4"),
                                                                stTimerPed, stNrItPedidoKiv);
                    alteracao = resultado.alteracao();
                } catch (const std::exception &e) {
                    resultado = ServiceResult::failure(QString::fromUtf8(e.what()));
                }
                if (resultado.isFailure())
                    falhaNoBanco(QStringLiteral("FIN"), stNrPedidoKiv, resultado);
                else if (alteracao == Srv_Ovt05200::Alteracao::NovosItens)
                    aviso(msgPadrao.Msg(QStringLiteral("PED_NOVOS_ITENS")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                          0, Rev_stIdEsquema);
                else if (alteracao == Srv_Ovt05200::Alteracao::ForaDoQuadro)
                    foraDoQuadro();
                else {
                    boFeita = true;
                    // a cancelled order cleared is what the cook meant: nothing to tell
                    if (boDireta && !boCancelado)
                        finalizaDireta->finalizado(stNrPedidoKiv, stStatus, stTimerPed);
                    else if (!boCancelado)
                        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FIN")), Rev_stIdEsquema);
                }
            }
            if (!tmrPedidos->isActive())
                tmrPedidos->start();
            BuscaPedido();
            // the next order is Enter, Enter: the one that now stands in the slot, or the one
            // before when the finished order stood last
            if (boFeita)
                SelecionaAposFinalizar(n);
            return;
        }

        const QString stTimerPed = Support::Elapsed::textOfLabel(lblTimerCol[n]->caption());
        const QString stStatus = cdsMenu_Final->fieldByName(QStringLiteral("IDSTATUSVENDA")).asString();
        QString stNovo;
        if (stStatus == QLatin1String("2"))
            stNovo = QStringLiteral("1");
        else if (stStatus == QLatin1String("1"))
            stNovo = QStringLiteral("2");
        // taking an order off hold shows it as it is now: only the hold concerns the lines seen
        if (stNovo == QLatin1String("2")) {
            const Srv_Ovt05200::ResultadoStatus r =
                Srv_Ovt05200::setUpdStatusVenda(stFilialLogin, stNrPedidoKiv, stNovo, stTimerPed, stNrItPedidoKiv);
            alteracao = r.alteracao();
            if (r.isFailure()) {
                falhaNoBanco(QStringLiteral("STATUS"), stNrPedidoKiv, r);
                alteracao = Srv_Ovt05200::Alteracao::Feita;
            }
        } else if (!stNovo.isEmpty()) {
            const Srv_Ovt05200::ResultadoStatus r =
                Srv_Ovt05200::setUpdStatusVenda(stFilialLogin, stNrPedidoKiv, stNovo, stTimerPed);
            if (r.isFailure())
                falhaNoBanco(QStringLiteral("STATUS"), stNrPedidoKiv, r);
            else if (!r.alterou())
                alteracao = Srv_Ovt05200::Alteracao::ForaDoQuadro;
        } else {
            // a late or nearly late order stays as it is: the cook is told why
            avisoBreve(msgPadrao.Msg(QStringLiteral("ATRASADO_ESPERA")), Rev_stIdEsquema);
        }
        if (alteracao == Srv_Ovt05200::Alteracao::NovosItens)
            aviso(msgPadrao.Msg(QStringLiteral("ESPERA_NOVOS_ITENS")).replace(QStringLiteral("%s"), stNrPedidoKiv), 0,
                  Rev_stIdEsquema);
        else if (alteracao == Srv_Ovt05200::Alteracao::ForaDoQuadro)
            foraDoQuadro();
        BuscaPedido();
    } catch (const Platform::SilentAbort &) {
    } catch (const Platform::Failure &e) {
        aviso(e.message(), 3, QString());
    }
}

// --- finished-order recovery

void TfrmContrPed::MontaMenuRecuperacao()
{
    try {
        const Platform::DataPacket packet =
            Support::MensagemMetodo(Srv_Ovt05200::getPedidoFinalizado(stFilialLogin), true, 0,
                                    QStringLiteral("getPedidoFinalizado"), Unidade, stFilialLogin, QString());
        cdsRecMenu->loadPacket(comQuantidades(packet));
    } catch (const Platform::SilentAbort &) {
    } catch (const Platform::Failure &e) {
        aviso(e.message(), 3, QString());
    }
    panProd->move(4, 43);
    panProd->show();
    panProd->raise();
    RetomaTeclado();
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
        bool boAlterado = false;
        Support::MensagemMetodo(Srv_Ovt05200::setStatusPedidoRec(stFilialLogin, stNrPedidoKiv, boAlterado), true, 0,
                                QStringLiteral("setStatusPedidoRec"), Unidade, stFilialLogin, QString());
        // only an order still finished comes back; one gone or brought back meanwhile is told
        if (boAlterado)
            avisoBreve(msgPadrao.Msg(QStringLiteral("PED_REC")), Rev_stIdEsquema);
        else
            avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FORA_LISTA")).replace(QStringLiteral("%s"), stNrPedidoKiv),
                       Rev_stIdEsquema);
        MontaMenuRecuperacao();
    } catch (const Platform::SilentAbort &) {
    } catch (const Platform::Failure &e) {
        aviso(e.message(), 3, Rev_stIdEsquema);
    }
}

void TfrmContrPed::dbgProdKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift)
{
    // A key of the table is used up: the grid would otherwise search its rows for the digit.
    if (teclas->pressiona(BoardKeys::Onde::Recuperacao, Key, false))
        Key = 0;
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
    const Platform::DataPacket lidos = pktUltimaLeitura;
    if (!Support::PerguntaPadraoNao(
            msgPadrao.Msg(QStringLiteral("CONFIRMAR_FIN")).arg(Srv_Ovt05200::pedidosLidos(lidos)), Rev_stIdEsquema))
        return;
    // only this board's branch and sector, as its board query shows them, and only what the
    // board read: orders imported since stay, and so does an order that gained lines since
    QStringList ficam;
    Support::MensagemMetodo(Srv_Ovt05200::setFinalizaPedidos(stFilialLogin, stCdSetor, stCaixaAber, lidos, ficam),
                            true, 0, QStringLiteral("setFinalizaPedidos"), Unidade, stFilialLogin, QString());
    if (!ficam.isEmpty())
        Support::AvisoBreve(
            msgPadrao.Msg(QStringLiteral("FIN_NOVOS_ITENS")).replace(QStringLiteral("%s"), ficam.join(QStringLiteral(", "))),
            Rev_stIdEsquema, AvisoFalhaMs);
    else
        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FINALIZADOS")), Rev_stIdEsquema);
    // the deleted orders leave the screen now, not at the next tick: no key acts on them, and
    // those that stayed show with their new lines
    BuscaPedido();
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

void TfrmContrPed::falhaNoBanco(const QString &stAcao, const QString &stNrPedidoKiv, const ServiceResult &falha)
{
    // the cook reads what did not happen and why; the technician reads the text in the log
    qCWarning(lcKiv).noquote() << "pedido" << stNrPedidoKiv << "não gravado (" + stAcao + "):" << falha.failureText();
    const QString stCausa = Platform::isBusy(falha.failureKind()) ? QStringLiteral("BANCO_OCUPADO_")
                            : !Srv_Ovt05200::conexaoAberta() ? QStringLiteral("SEM_CONEXAO_")
                                                             : QStringLiteral("RECUSADO_");
    Support::AvisoBreve(msgPadrao.Msg(stCausa + stAcao).replace(QStringLiteral("%s"), stNrPedidoKiv), Rev_stIdEsquema,
                        AvisoFalhaMs);
}

void TfrmContrPed::SelecionaAposFinalizar(int n)
{
    if (!stBordaVisivel.isEmpty())
        return; // the refresh kept a selection of its own
    for (const int alvo : {n, n - 1}) {
        if (alvo >= 1 && alvo <= SlotCount && Visible(dbgPedido[alvo])) {
            stBordaVisivel = QString::number(alvo);
            blsBordaCol[alvo]->show();
            lblCol[alvo]->show();
            return;
        }
    }
}

bool TfrmContrPed::DesfazFinalizacao()
{
    if (!finalizaDireta->podeDesfazer())
        return false;
    const FinalizaDireta::Desfeito d = finalizaDireta->toma();
    bool boVoltou = false;
    const ServiceResult r = Srv_Ovt05200::setStatusPedidoRec(stFilialLogin, d.stNrPedidoKiv, boVoltou);
    if (r.isFailure()) {
        falhaNoBanco(QStringLiteral("DESFAZ"), d.stNrPedidoKiv, r);
        return true;
    }
    // as it was: an order on hold goes back on hold, with the time it had
    if (boVoltou && d.stStatus == QLatin1String("2")) {
        const ServiceResult espera = Srv_Ovt05200::setUpdStatusVenda(stFilialLogin, d.stNrPedidoKiv, d.stStatus, d.stTempo);
        if (espera.isFailure())
            qCWarning(lcKiv).noquote() << "pedido" << d.stNrPedidoKiv << "voltou sem a espera:" << espera.failureText();
    }
    if (!boVoltou)
        avisoBreve(msgPadrao.Msg(QStringLiteral("PED_FORA_LISTA")).replace(QStringLiteral("%s"), d.stNrPedidoKiv),
                   Rev_stIdEsquema);
    m_stPedidoSeguido = d.stNrPedidoKiv;
    BuscaPedido();
    // selected again, as it was before Enter
    SeguePedido(d.stNrPedidoKiv, QString(), false);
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
