#include "board/BoardKeys.h"

#include "platform/ui/EventGuard.h"
#include "platform/ui/ToolkitKeys.h"
#include "support/DialogService.h"
#include "support/TfrmMensagem.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace Cli_Ovt05200 {

namespace {

using Onde = BoardKeys::Onde;
using Precisa = BoardKeys::Precisa;
using Tecla = BoardKeys::Tecla;
using Comandos = BoardKeys::Comandos;

BoardKeys::Acao move(const char *direcao)
{
    return [direcao](Comandos &w, const QString &) { w.moveSelecao(QString::fromLatin1(direcao)); };
}

/// Opens or closes the all-day counts.
BoardKeys::Acao total()
{
    return [](Comandos &w, const QString &) { w.alternaTotal(); };
}

/// Closes them; a key that waited and finds them closed does nothing.
BoardKeys::Acao fechaTotal()
{
    return [](Comandos &w, const QString &) {
        if (w.totalAberto())
            w.alternaTotal();
    };
}

} // namespace

BoardKeys::Tecla BoardKeys::tecla(const QKeyEvent *event)
{
    namespace Key = Platform::ToolkitKey;
    const int codigo = Platform::toolkitKeyCode(event);
    if (codigo >= Key::Numpad0 && codigo <= Key::Numpad0 + 9)
        return Tecla(int(Tecla::Kp0) + codigo - Key::Numpad0);
    switch (codigo) {
    case Key::Enter: return Tecla::Enter;
    case Key::Add: return Tecla::Mais;
    case Key::Subtract: return Tecla::Menos;
    case Key::Multiply: return Tecla::Vezes;
    case Key::Divide: return Tecla::Barra;
    case Key::Decimal: return Tecla::Decimal;
    case Key::Left: return Tecla::Esquerda;
    case Key::Up: return Tecla::Acima;
    case Key::Right: return Tecla::Direita;
    case Key::Down: return Tecla::Abaixo;
    default: return Tecla::Nenhuma;
    }
}

bool BoardKeys::seta(Tecla tecla)
{
    return tecla == Tecla::Esquerda || tecla == Tecla::Acima || tecla == Tecla::Direita || tecla == Tecla::Abaixo;
}

const QList<BoardKeys::Entrada> &BoardKeys::tabela()
{
    static const QList<Entrada> teclas = {
        // --- the board
        {Onde::Quadro, Tecla::Enter, Precisa::Banco, false,
         [](Comandos &w, const QString &nr) { w.alteraStatus(QStringLiteral("13"), nr); }},
        // keypad 0 undoes a finish on one Enter while its banner is up; else it holds
        {Onde::Quadro, Tecla::Kp0, Precisa::Banco, false,
         [](Comandos &w, const QString &nr) {
             if (!w.desfazFinalizacao())
                 w.alteraStatus(QStringLiteral("96"), nr);
         }},
        {Onde::Quadro, Tecla::Kp1, Precisa::Banco, false, [](Comandos &w, const QString &) { w.sair(); }},
        {Onde::Quadro, Tecla::Kp9, Precisa::Banco, false, [](Comandos &w, const QString &) { w.abreRecuperacao(); }},
        {Onde::Quadro, Tecla::Kp2, Precisa::Nada, true, move("2")},
        {Onde::Quadro, Tecla::Abaixo, Precisa::Nada, true, move("2")},
        {Onde::Quadro, Tecla::Kp4, Precisa::Nada, true, move("4")},
        {Onde::Quadro, Tecla::Esquerda, Precisa::Nada, true, move("4")},
        {Onde::Quadro, Tecla::Kp6, Precisa::Nada, true, move("6")},
        {Onde::Quadro, Tecla::Direita, Precisa::Nada, true, move("6")},
        {Onde::Quadro, Tecla::Kp8, Precisa::Nada, true, move("8")},
        {Onde::Quadro, Tecla::Acima, Precisa::Nada, true, move("8")},
        {Onde::Quadro, Tecla::Kp5, Precisa::Nada, false, [](Comandos &w, const QString &) { w.opcoes(); }},
        {Onde::Quadro, Tecla::Mais, Precisa::Nada, true, [](Comandos &w, const QString &) { w.paginaLinhas(+1); }},
        {Onde::Quadro, Tecla::Menos, Precisa::Nada, true, [](Comandos &w, const QString &) { w.paginaLinhas(-1); }},
        {Onde::Quadro, Tecla::Kp3, Precisa::Nada, false, [](Comandos &w, const QString &) { w.mudaPagina(+1); }},
        {Onde::Quadro, Tecla::Kp7, Precisa::Nada, false, [](Comandos &w, const QString &) { w.mudaPagina(-1); }},
        {Onde::Quadro, Tecla::Vezes, Precisa::Nada, false, total()},
        // the bulk finish: keypad / and then the keypad's decimal key, never one key alone
        {Onde::Quadro, Tecla::Barra, Precisa::Nada, false, [](Comandos &, const QString &) {}},
        {Onde::Quadro, Tecla::Decimal, Precisa::Banco, false, [](Comandos &w, const QString &) { w.finalizaTodos(); },
         Tecla::Barra},

        // --- the all-day counts over the board: these close them, + and - page them, the
        // others do nothing
        {Onde::Total, Tecla::Vezes, Precisa::Nada, false, fechaTotal()},
        {Onde::Total, Tecla::Kp0, Precisa::Nada, false, fechaTotal()},
        {Onde::Total, Tecla::Enter, Precisa::Nada, false, fechaTotal()},
        {Onde::Total, Tecla::Mais, Precisa::Nada, true, [](Comandos &w, const QString &) { w.paginaTotal(+1); }},
        {Onde::Total, Tecla::Menos, Precisa::Nada, true, [](Comandos &w, const QString &) { w.paginaTotal(-1); }},

        // --- the recovery list (the arrows are its grid's own)
        {Onde::Recuperacao, Tecla::Enter, Precisa::Banco, false, [](Comandos &w, const QString &) { w.recupera(); }},
        {Onde::Recuperacao, Tecla::Kp0, Precisa::Nada, false,
         [](Comandos &w, const QString &) { w.fechaRecuperacao(); }},
        {Onde::Recuperacao, Tecla::Kp2, Precisa::Nada, true,
         [](Comandos &w, const QString &) { w.linhaDaRecuperacao(+1); }},
        {Onde::Recuperacao, Tecla::Kp8, Precisa::Nada, true,
         [](Comandos &w, const QString &) { w.linhaDaRecuperacao(-1); }},
        {Onde::Recuperacao, Tecla::Kp6, Precisa::Nada, true,
         [](Comandos &w, const QString &) { w.colunaDaRecuperacao(+1); }},
        {Onde::Recuperacao, Tecla::Kp4, Precisa::Nada, true,
         [](Comandos &w, const QString &) { w.colunaDaRecuperacao(-1); }},
    };
    return teclas;
}

const BoardKeys::Entrada *BoardKeys::procura(Onde onde, Tecla tecla)
{
    for (const Entrada &t : tabela())
        if (t.onde == onde && t.tecla == tecla)
            return &t;
    return nullptr;
}

BoardKeys::BoardKeys(Comandos &comandos, QObject *parent) : QObject(parent), m_w(comandos) {}

bool BoardKeys::deveEsperar(Precisa precisa) const
{
    // behind a waiting key everything waits: the keys act in the order pressed
    return !m_fila.isEmpty() || (precisa == Precisa::Banco && (m_w.atualizando() || m_comandos > 0));
}

bool BoardKeys::pressiona(Onde onde, Tecla tecla, bool repeat)
{
    const Entrada *t = procura(onde, tecla);
    const Tecla anterior = m_anterior;
    if (!repeat)
        m_anterior = tecla;
    if (!t)
        return false;
    if (repeat && !t->repete)
        return true;
    if (t->apos != Tecla::Nenhuma && anterior != t->apos)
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
        else if (p.tecla->onde == Onde::Recuperacao && !m_w.recuperacaoAberta())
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
