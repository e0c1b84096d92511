#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TADOSqlStorage.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace Srv_Ovt05200 {

/// The data module: the board's one road to the database. It holds the connection, every
/// statement of the data service (each carries the form of the database its connection reaches,
/// whenever it runs) and the transaction and numbering methods the service functions use.
/// Copying makes no sense: there is one connection and one set of statements.
class TrdmControlePedido : public QObject
{
    Q_OBJECT
public:
    explicit TrdmControlePedido(QObject *parent = nullptr);
    ~TrdmControlePedido() override;
    TrdmControlePedido(const TrdmControlePedido &) = delete;
    TrdmControlePedido &operator=(const TrdmControlePedido &) = delete;

    /// The one connection; its settings come from the connection string, fetched anew before
    /// every connection attempt.
    Platform::Connection adcControlePedido;

    Platform::Query adqBuscaSetor;
    Platform::Query adqPedido;
    Support::TADOSqlStorage assPedido;
    Platform::Query adqVerifPed;
    Platform::Query adqBuscaDataAtual;
    Platform::Query acmInserePedido;
    Platform::Query acmInsereItemPedido;
    Platform::Query acmUpdItemVenda;
    Platform::Query acmUpdItComandaVen;
    Platform::Query adqPedidoKiv;
    Platform::Query adqVndRest;
    Platform::Query acmDeletaPedidoEst;
    Platform::Query acmUpdPedidoKiv;
    Platform::Query acmUpdTempPedKiv;
    Platform::Query adqIdPago;
    Platform::Query adqPedidoFinalizado;
    Platform::Query acmUpdPedidoRec;
    /// The recovery of an order that is still finished.
    Platform::Query acmUpdPedidoRecFinalizado;
    Platform::Query adqPromCombinada;
    Platform::Query adqProdCombinado;
    Platform::Query acmFinalizaPedidos;
    Platform::Query acmFinalizaItPedidos;

    /// Lock of one branch's import, held until the import's transaction ends.
    Platform::Query acmTravaImportacao;
    /// The staged order of a branch and key, locked for the rest of the import.
    Platform::Query adqPedidoChave;
    /// The highest line number of a staged order.
    Platform::Query adqUltimoItemPedido;
    /// Brings a finished order back in progress when lines are added to it.
    Platform::Query acmReabrePedidoKiv;
    /// Locks the order a cook finishes or holds until the change commits.
    Platform::Query adqTravaPedidoKiv;
    /// The cook's change of an order, made only when no line joined it after the board's read.
    Platform::Query acmUpdPedidoKivVisto;
    /// The lines the bulk finish would remove from unfinished orders.
    Platform::Query adqItensFinalizaPedidos;
    /// Whether the store has the speed-of-service history tables (a count, 2 when it has).
    Platform::Query adqHistoricoExiste;
    /// Copy the orders and lines the bulk finish removes into the history, before it removes them.
    Platform::Query acmHistoricoItPedidos;
    Platform::Query acmHistoricoPedidos;
    /// The orders about to be copied whose number the history holds already, whether a key is in
    /// the history, and the copy of one such order under another key.
    Platform::Query adqHistoricoRepetidos;
    Platform::Query adqHistoricoChaveUsada;
    Platform::Query acmHistoricoItPedidoRepetido;
    Platform::Query acmHistoricoPedidoRepetido;
    /// When a restaurant sale's table was opened.
    Platform::Query adqAberturaVenda;
    /// Of a list of tab lines, those the point of sale still has.
    Platform::Query adqItComandaExistentes;

    /// The change probe: the pending lines the import would stage and a summary of what the
    /// board query would show.
    Platform::Query adqMudancaPedidos;
    /// A number that moves when another connection changes the database; null where there is none.
    Platform::Query adqVersaoDados;
    /// 1 when the database's triggers notify the boards of changes (PostgreSQL).
    Platform::Query adqGatilhosAviso;

    /// What the change probe learned of the open session: how it hears of changes, and what
    /// it last heard.
    struct SondaMudancas
    {
        quint64 geracao = 0;    ///< the connection's generation it was learned on
        bool temVersao = false; ///< adqVersaoDados gives a number here
        QVariant versao;        ///< the number at the last probe
        bool escuta = false;    ///< listening to the triggers' notifications
        quint64 avisos = 0;     ///< notices of the branch heard on this session so far
        quint64 avisosNaSondagem = 0; ///< of those, the ones heard by the last probe
    } sondaMudancas;

    // Every transaction that writes orders locks them first, by branch and order number.
    /// Locks the staged orders of the keys an import adds lines to.
    Platform::Query adqTravaPedidosChaves;
    /// Locks the orders the bulk finish removes.
    Platform::Query adqTravaFinalizaPedidos;
    /// Locks the orders that have a staged tab line the clean-up removes.
    Platform::Query adqTravaPedidosEst;
    /// Removes the locked orders the clean-up left without lines.
    Platform::Query acmDeletaPedidosSemItens;

    /// The refresh's grouped writes, one statement for all its orders, each after the lock of
    /// its orders in (branch, order number) order.
    Platform::Query adqTravaPedidosConjunto;
    Platform::Query acmUpdPedidoKivConjunto;
    Platform::Query adqTravaTempPedKivConjunto;
    Platform::Query acmUpdTempPedKivConjunto;

    /// The import's writes, one statement per table from the rows it gathered (a JSON list),
    /// and the last line numbers of the staged orders that lines join.
    Platform::Query adqUltimosItensPedidos;
    Platform::Query acmInserePedidosConjunto;
    Platform::Query acmInsereItensPedidoConjunto;
    Platform::Query acmUpdItensVendaConjunto;
    Platform::Query acmUpdItComandaVenConjunto;

    /// The pickup screen's reads and the counter's write: the branch's customer orders, their
    /// deliveries, a delivery, and the preparation times of products.
    Platform::Query adqPedidosCliente;
    Platform::Query adqEntregasCliente;
    Platform::Query acmEntregaPedido;
    Platform::Query adqTemposProdutos;

    /// The board's heartbeat row: written, or made the first time; and every board's, listed.
    Platform::Query acmAtualizaQuadro;
    Platform::Query acmInsereQuadro;
    Platform::Query adqQuadros;
    /// Whether the session may do a privilege to a table, or to a column of it (kiv-admin verificar).
    Platform::Query adqPermissaoTabela;
    Platform::Query adqPermissaoColuna;

    /// Begins a transaction only when none is active. On SQLite it begins as a write
    /// transaction at once, so that two imports never interleave.
    void StartTrans();
    /// Commits only when a transaction is active.
    void CommitTrans();
    /// Rolls back only when a transaction is active.
    void RollbackTrans();
    /// The next order number of the branch, drawn on this module's connection (so inside the
    /// running transaction). The numbering module lives for this one draw, whatever happens.
    QString PrxPedidoKiv(const QString &stFilial, int inQtCodigos);

    /// Every statement of the module, for tests and tools that look at them side by side.
    QList<Platform::Query *> statements();

private:
    void adcControlePedidoBeforeConnect(Platform::Connection &connection);
    void adcControlePedidoAfterConnect(Platform::Connection &connection);
    void bindForms(Platform::Query &query, Support::TADOSqlStorage &storage);

    // the statement storages of every component except adqPedido, whose storage is assPedido
    std::vector<std::unique_ptr<Support::TADOSqlStorage>> m_storages;
};

/// The calling thread's data module: its own when it has one (see threadDataModule), else the
/// module-wide one, or nullptr before that is created.
TrdmControlePedido *rdmControlePedido();
/// The calling thread's own data module when it has one; else creates the module-wide data
/// module the first time (without connecting) and returns it; it stays for the life of the
/// loaded module.
TrdmControlePedido &ensureDataModule();
/// Gives the calling thread a data module of its own, with its own connection, used by every
/// service call made on that thread for as long as the returned handle lives; the handle must
/// be released on the same thread.
std::shared_ptr<TrdmControlePedido> threadDataModule();

} // namespace Srv_Ovt05200
