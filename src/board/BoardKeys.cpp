#include "board/BoardKeys.h"

#include "board/AllDayPanel.h"
#include "board/TfrmContrPed.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/ToolkitKeys.h"
#include "support/DialogService.h"
#include "support/TBlendedBitBtn.h"
#include "support/TfrmMensagem.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableView>

namespace Cli_Ovt05200 {

namespace {

using Onde = BoardKeys::Onde;
using Precisa = BoardKeys::Precisa;
namespace Key = Platform::ToolkitKey;

BoardKeys::Acao move(const char *direcao)
{
    return [direcao](TfrmContrPed &w, const QString &) { w.MoveCursor(QString::fromLatin1(direcao)); };
}

/// Opens or closes the all-day counts.
BoardKeys::Acao total()
{
    return [](TfrmContrPed &w, const QString &) { w.AlternaTotal(); };
}

/// Closes them; a key that waited and finds them closed does nothing.
BoardKeys::Acao fechaTotal()
{
    return [](TfrmContrPed &w, const QString &) {
        if (!w.panTotal->isHidden())
            w.AlternaTotal();
    };
}

/// The recovery grid's own arrow: keypad 4 and 6 move between its columns.
BoardKeys::Acao setaDaGrade(Qt::Key seta)
{
    return [seta](TfrmContrPed &w, const QString &) {
        QKeyEvent e(QEvent::KeyPress, seta, Qt::NoModifier);
        QCoreApplication::sendEvent(w.dbgProd, &e);
    };
}

} // namespace

const QList<BoardKeys::Tecla> &BoardKeys::tabela()
{
    static const QList<Tecla> teclas = {
        // --- the board
        {Onde::Quadro, Key::Enter, Precisa::Banco, false,
         [](TfrmContrPed &w, const QString &nr) { w.AlteraStatusPedido(QStringLiteral("13"), nr); }},
        // keypad 0 undoes a finish on one Enter while its banner is up; else it holds
        {Onde::Quadro, Key::Numpad0, Precisa::Banco, false,
         [](TfrmContrPed &w, const QString &nr) {
             if (!w.DesfazFinalizacao())
                 w.AlteraStatusPedido(QStringLiteral("96"), nr);
         }},
        {Onde::Quadro, Key::Numpad0 + 1, Precisa::Banco, false,
         [](TfrmContrPed &w, const QString &) { w.lblSairClick(w.lblSair); }},
        {Onde::Quadro, Key::Numpad0 + 9, Precisa::Banco, false,
         [](TfrmContrPed &w, const QString &) { w.MontaMenuRecuperacao(); }},
        {Onde::Quadro, Key::Numpad0 + 2, Precisa::Nada, true, move("2")},
        {Onde::Quadro, Key::Down, Precisa::Nada, true, move("2")},
        {Onde::Quadro, Key::Numpad0 + 4, Precisa::Nada, true, move("4")},
        {Onde::Quadro, Key::Left, Precisa::Nada, true, move("4")},
        {Onde::Quadro, Key::Numpad0 + 6, Precisa::Nada, true, move("6")},
        {Onde::Quadro, Key::Right, Precisa::Nada, true, move("6")},
        {Onde::Quadro, Key::Numpad0 + 8, Precisa::Nada, true, move("8")},
        {Onde::Quadro, Key::Up, Precisa::Nada, true, move("8")},
        {Onde::Quadro, Key::Numpad0 + 5, Precisa::Nada, false,
         [](TfrmContrPed &w, const QString &) { w.SelecionaOpcao(); }},
        {Onde::Quadro, Key::Add, Precisa::Nada, true,
         [](TfrmContrPed &w, const QString &) { w.PaginaLinhas(+1); }},
        {Onde::Quadro, Key::Subtract, Precisa::Nada, true,
         [](TfrmContrPed &w, const QString &) { w.PaginaLinhas(-1); }},
        {Onde::Quadro, Key::Numpad0 + 3, Precisa::Nada, false,
         [](TfrmContrPed &w, const QString &) { w.MudaPagina(+1); }},
        {Onde::Quadro, Key::Numpad0 + 7, Precisa::Nada, false,
         [](TfrmContrPed &w, const QString &) { w.MudaPagina(-1); }},
        {Onde::Quadro, Key::Multiply, Precisa::Nada, false, total()},
        // the bulk finish: keypad / and then the keypad's decimal key, never one key alone
        {Onde::Quadro, Key::Divide, Precisa::Nada, false, [](TfrmContrPed &, const QString &) {}},
        {Onde::Quadro, Key::Decimal, Precisa::Banco, false,
         [](TfrmContrPed &w, const QString &) { w.sbtSuprimentoClick(w.sbtSuprimento); }, Key::Divide},

        // --- the all-day counts over the board: these close them, + and - page them, the
        // others do nothing
        {Onde::Total, Key::Multiply, Precisa::Nada, false, fechaTotal()},
        {Onde::Total, Key::Numpad0, Precisa::Nada, false, fechaTotal()},
        {Onde::Total, Key::Enter, Precisa::Nada, false, fechaTotal()},
        {Onde::Total, Key::Add, Precisa::Nada, true,
         [](TfrmContrPed &w, const QString &) { w.panTotal->pagina(+1); }},
        {Onde::Total, Key::Subtract, Precisa::Nada, true,
         [](TfrmContrPed &w, const QString &) { w.panTotal->pagina(-1); }},

        // --- the recovery list (the arrows are its grid's own)
        {Onde::Recuperacao, Key::Enter, Precisa::Banco, false,
         [](TfrmContrPed &w, const QString &) { w.bldGravarClick(w.dbgProd); }},
        {Onde::Recuperacao, Key::Numpad0, Precisa::Nada, false,
         [](TfrmContrPed &w, const QString &) { w.Label4Click(w.dbgProd); }},
        {Onde::Recuperacao, Key::Numpad0 + 2, Precisa::Nada, true,
         [](TfrmContrPed &w, const QString &) { w.cdsRecMenu->next(); }},
        {Onde::Recuperacao, Key::Numpad0 + 8, Precisa::Nada, true,
         [](TfrmContrPed &w, const QString &) { w.cdsRecMenu->prior(); }},
        {Onde::Recuperacao, Key::Numpad0 + 6, Precisa::Nada, true, setaDaGrade(Qt::Key_Right)},
        {Onde::Recuperacao, Key::Numpad0 + 4, Precisa::Nada, true, setaDaGrade(Qt::Key_Left)},
    };
    return teclas;
}

const BoardKeys::Tecla *BoardKeys::procura(Onde onde, int codigo)
{
    for (const Tecla &t : tabela())
        if (t.onde == onde && t.codigo == codigo)
            return &t;
    return nullptr;
}

BoardKeys::BoardKeys(TfrmContrPed &w) : QObject(&w), m_w(w) {}

bool BoardKeys::deveEsperar(Precisa precisa) const
{
    // behind a waiting key everything waits: the keys act in the order pressed
    return !m_fila.isEmpty() || (precisa == Precisa::Banco && (m_w.atualizando() || m_comandos > 0));
}

bool BoardKeys::pressiona(Onde onde, int codigo, bool repeat)
{
    const Tecla *t = procura(onde, codigo);
    const int anterior = m_anterior;
    if (!repeat)
        m_anterior = codigo;
    if (!t)
        return false;
    if (repeat && !t->repete)
        return true;
    if (t->apos && anterior != t->apos)
        return true;
    if (deveEsperar(t->precisa)) {
        std::optional<QString> stNrPedidoKiv;
        if (m_fila.isEmpty())
            stNrPedidoKiv = onde == Onde::Quadro ? m_w.pedidoSelecionado() : QString();
        const bool antes = aguardando();
        m_fila.append({t, stNrPedidoKiv, {}});
        avisaFila(antes);
        return true;
    }
    t->acao(m_w, onde == Onde::Quadro ? m_w.pedidoSelecionado() : QString());
    return true;
}

void BoardKeys::clique(std::function<void()> acao)
{
    if (deveEsperar(Precisa::Banco)) {
        const bool antes = aguardando();
        m_fila.append({nullptr, QString(), std::move(acao)});
        avisaFila(antes);
        return;
    }
    acao();
}

void BoardKeys::comandoComecou()
{
    const bool antes = aguardando();
    ++m_comandos;
    avisaFila(antes);
}

void BoardKeys::comandoTerminou()
{
    const bool antes = aguardando();
    m_comandos = std::max(0, m_comandos - 1);
    if (!m_fila.isEmpty())
        agendaProxima();
    avisaFila(antes);
}

void BoardKeys::aposAtualizacao()
{
    if (aguardando())
        agendaProxima();
}

void BoardKeys::agendaProxima()
{
    if (m_agendada)
        return;
    m_agendada = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_agendada = false;
            proxima();
        },
        Qt::QueuedConnection);
}

void BoardKeys::proxima()
{
    // a refresh that began meanwhile takes them again when it is over
    if (m_fila.isEmpty() || m_w.atualizando() || m_comandos > 0)
        return;
    // A dialog opened by a key before: every key that waited was pressed before the cook could
    // see it, and none may answer it. A notice that closes by itself came up after the key was
    // pressed: the key is still the board's.
    QWidget *dialogo = Support::DialogService::openDialog();
    if (auto *aviso = qobject_cast<Support::TfrmMensagem *>(dialogo); aviso && aviso->isFlash())
        dialogo = nullptr;
    if (dialogo) {
        m_fila.clear();
        avisaFila(true);
        return;
    }
    const Pendente p = m_fila.takeFirst();
    // The next one is taken from the event loop, also from that of a dialog this one opens.
    if (!m_fila.isEmpty())
        agendaProxima();
    else
        avisaFila(true);
    // The board's own keys act on the order selected when pressed, wherever it is now.
    Platform::guarded([&] {
        if (p.clique)
            p.clique();
        else if (p.tecla->onde == Onde::Recuperacao && m_w.panProd->isHidden())
            return; // the list it was meant for is closed
        else if (p.stNrPedidoKiv)
            p.tecla->acao(m_w, *p.stNrPedidoKiv);
        else
            p.tecla->acao(m_w, p.tecla->onde == Onde::Quadro ? m_w.pedidoSelecionado() : QString());
    });
}

void BoardKeys::avisaFila(bool antes)
{
    if (aoAguardar && antes != aguardando())
        aoAguardar(aguardando());
}

} // namespace Cli_Ovt05200
