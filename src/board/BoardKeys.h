#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace Cli_Ovt05200 {

class TfrmContrPed;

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
/// right after its first key. Adding a key is one entry of table().
class BoardKeys : public QObject
{
public:
    /// Where the keyboard is: the board, the recovery list over it, or the all-day counts.
    enum class Onde { Quadro, Recuperacao, Total };
    /// What the key needs before it can act.
    enum class Precisa { Nada, Banco };
    /// The key's command: the window, and the order selected when the key was pressed (empty
    /// when none was).
    using Acao = std::function<void(TfrmContrPed &, const QString &stNrPedidoKiv)>;

    struct Tecla
    {
        Onde onde;
        int codigo;       ///< toolkit key code (platform/ui/ToolkitKeys.h)
        Precisa precisa;
        bool repete;      ///< a held key's repeats act too
        Acao acao;
        /// A key that acts only right after this one (a sequence one slip cannot start);
        /// 0 for a key that acts alone. Pressed after any other key it is used up doing nothing.
        int apos = 0;
    };

    explicit BoardKeys(TfrmContrPed &w);

    /// The table of keys.
    static const QList<Tecla> &tabela();
    /// The entry of a key there, nullptr for a key that does nothing there.
    static const Tecla *procura(Onde onde, int codigo);

    /// A key pressed where onde says; repeat tells a held key's repeat. True when the key is the
    /// table's (it is used up, whether it acted now or waits).
    bool pressiona(Onde onde, int codigo, bool repeat);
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
        const Tecla *tecla = nullptr;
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

    TfrmContrPed &m_w;
    QList<Pendente> m_fila;
    bool m_agendada = false;
    int m_comandos = 0;
    /// The key pressed before this one, where it was pressed (0: none yet).
    int m_anterior = 0;
};

} // namespace Cli_Ovt05200
