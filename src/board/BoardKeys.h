#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace Cli_Ovt05200 {

/// Every key of the board and of the recovery list, in one table: what it does and whether it
/// needs the database.
///
/// A key that needs nothing is answered at once, also while a refresh waits on the database,
/// on the board that is on screen. A key that needs the database, pressed while a refresh runs,
/// waits for the refresh and then acts on the order that was selected when it was pressed; the
/// keys pressed after it wait behind it, so that all act in the order pressed. When one of them
/// opens a dialog, those still waiting are dropped: they were pressed before the cook could read
/// it, and none may answer it. While keys wait, aoAguardar tells the board to show that they were
/// taken. A held key's repeats act only for the keys marked so; a key of a sequence acts only
/// right after its first key. Adding a key is one entry of tabela().
class BoardKeys : public QObject
{
public:
    /// Where the keyboard is: the board, the recovery list over it, or the all-day counts.
    enum class Onde { Quadro, Recuperacao, Total };
    /// What the key needs before it can act.
    enum class Precisa { Nada, Banco };
    /// The keys of the cook's keypad and the arrows; Nenhuma for any other key.
    enum class Tecla {
        Nenhuma,
        Enter,
        Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
        Mais, Menos, Vezes, Barra, Decimal, ///< the keypad's +, -, *, / and decimal key
        Esquerda, Acima, Direita, Abaixo,
    };
    /// The key of a Qt key event: the keypad's digits whatever Num Lock says, its decimal key as
    /// a point, a comma or Delete.
    static Tecla tecla(const QKeyEvent *event);
    /// True for the arrows, which a grid keeps for itself.
    static bool seta(Tecla tecla);

    /// What the keys act on: the board and the panels over it.
    class Comandos
    {
    public:
        virtual ~Comandos() = default;
        /// A refresh runs: the keys that need the database wait for it.
        virtual bool atualizando() const = 0;
        /// The order of the selected slot, empty when none is selected.
        virtual QString pedidoSelecionado() = 0;
        /// The recovery list is open.
        virtual bool recuperacaoAberta() const = 0;
        /// The all-day counts are open over the board.
        virtual bool totalAberto() const = 0;

        /// Enter (stTecla "13") or keypad 0 ("96") on the order of that number.
        virtual void alteraStatus(const QString &stTecla, const QString &stNrPedidoKiv) = 0;
        /// Keypad 0 while a finish on one Enter can be undone; false when there is none.
        virtual bool desfazFinalizacao() = 0;
        virtual void sair() = 0;
        virtual void abreRecuperacao() = 0;
        /// The selection one slot that way: "2" down, "8" up, "4" left, "6" right.
        virtual void moveSelecao(const QString &stTecla) = 0;
        /// The selected slot's options open or close.
        virtual void opcoes() = 0;
        virtual void paginaLinhas(int sentido) = 0;
        virtual void mudaPagina(int sentido) = 0;
        virtual void alternaTotal() = 0;
        virtual void paginaTotal(int sentido) = 0;
        /// Every order of the sector finished, after the question.
        virtual void finalizaTodos() = 0;
        /// The recovery list's selected order back on the board, after the question.
        virtual void recupera() = 0;
        virtual void fechaRecuperacao() = 0;
        /// The recovery list's selection one row down (sentido > 0) or up.
        virtual void linhaDaRecuperacao(int sentido) = 0;
        /// The recovery list's current column one to the right (sentido > 0) or left.
        virtual void colunaDaRecuperacao(int sentido) = 0;
    };

    /// The key's command: what it acts on, and the order selected when the key was pressed
    /// (empty when none was).
    using Acao = std::function<void(Comandos &, const QString &stNrPedidoKiv)>;

    struct Entrada
    {
        Onde onde;
        Tecla tecla;
        Precisa precisa;
        bool repete;      ///< a held key's repeats act too
        Acao acao;
        /// A key that acts only right after this one (a sequence one slip cannot start);
        /// Nenhuma for a key that acts alone. Pressed after any other key it is used up doing
        /// nothing.
        Tecla apos = Tecla::Nenhuma;
    };

    /// The keys of comandos; a child of parent.
    BoardKeys(Comandos &comandos, QObject *parent);

    /// The table of keys.
    static const QList<Entrada> &tabela();
    /// The entry of a key there, nullptr for a key that does nothing there.
    static const Entrada *procura(Onde onde, Tecla tecla);

    /// A key pressed where onde says; repeat tells a held key's repeat. True when the key is the
    /// table's (it is used up, whether it acted now or waits).
    bool pressiona(Onde onde, Tecla tecla, bool repeat);
    /// A click that needs the database (a top-bar or option button): at once, or after the
    /// refresh, in order with the keys that wait.
    void clique(std::function<void()> acao);
    /// The refresh is over: what waited for it acts now, one after another.
    void aposAtualizacao();
    /// Keys or clicks still waiting, or a command of one still on the worker.
    bool aguardando() const { return !m_fila.isEmpty() || m_comandos > 0; }
    /// A key's or click's command handed its work to the worker: the keys that need the database
    /// wait behind it, in order, until comandoTerminou.
    void comandoComecou();
    void comandoTerminou();
    /// Called with true when a key or click starts waiting for the database, false when none
    /// waits any more: the board shows at once that the key was taken.
    std::function<void(bool)> aoAguardar;

private:
    struct Pendente
    {
        const Entrada *tecla = nullptr;
        /// The order selected when the key was pressed; a key pressed behind others that wait
        /// takes the selection they leave when it acts.
        std::optional<QString> stNrPedidoKiv;
        std::function<void()> clique;
    };
    /// Acts on the first of the waiting keys once the event loop runs again.
    void agendaProxima();
    void proxima();
    bool deveEsperar(Precisa precisa) const;

    /// Tells aoAguardar when the queue turns empty or not.
    void avisaFila(bool antes);

    Comandos &m_w;
    QList<Pendente> m_fila;
    bool m_agendada = false;
    int m_comandos = 0;
    /// The key pressed before this one, where it was pressed.
    Tecla m_anterior = Tecla::Nenhuma;
};

} // namespace Cli_Ovt05200
