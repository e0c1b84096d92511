/*
 * Holds the connection of the order board's data service and the queries that run on it. Building
 * the module creates each query under its catalogue name, installs the connect handlers and then
 * gives each query in the statement list its SQL in the four database forms. The settings are read
 * just before a connection opens, and the session is prepared just after. Transactions are opened
 * and closed through three guarded methods that ask the connection itself whether one is open.
 * Callers reach a module through free functions at the end, which prefer the one registered for
 * the current thread and fall back to a shared one.
 */
#include "TrdmControlePedido.h"

#include "StatementCatalog.h"
#include "platform/Failure.h"
#include "support/ConnectionString.h"
#include "support/TdtmKivProxCodigo.h"

namespace Srv_Ovt05200 {

using Platform::DbKind;
using Platform::Query;

// The connection has to be built before the queries, since each one receives it; C++ builds
// members in the order the class declares them, whatever the order here, so the declaration must
// keep it first. The text given to a query is also its key in the statement catalogue: a name that
// differs from its marker there leaves the query with empty statements.
TrdmControlePedido::TrdmControlePedido(QObject *parent)
    : QObject(parent),
      adcControlePedido(this),
      adqBuscaSetor(adcControlePedido, QStringLiteral("adqBuscaSetor")),
      adqPedido(adcControlePedido, QStringLiteral("adqPedido")),
      adqVerifPed(adcControlePedido, QStringLiteral("adqVerifPed")),
      adqBuscaDataAtual(adcControlePedido, QStringLiteral("adqBuscaDataAtual")),
      acmInserePedido(adcControlePedido, QStringLiteral("acmInserePedido")),
      acmInsereItemPedido(adcControlePedido, QStringLiteral("acmInsereItemPedido")),
      acmUpdItemVenda(adcControlePedido, QStringLiteral("acmUpdItemVenda")),
      acmUpdItComandaVen(adcControlePedido, QStringLiteral("acmUpdItComandaVen")),
      adqPedidoKiv(adcControlePedido, QStringLiteral("adqPedidoKiv")),
      adqVndRest(adcControlePedido, QStringLiteral("adqVndRest")),
      acmDeletaPedidoEst(adcControlePedido, QStringLiteral("acmDeletaPedidoEst")),
      acmUpdPedidoKiv(adcControlePedido, QStringLiteral("acmUpdPedidoKiv")),
      acmUpdTempPedKiv(adcControlePedido, QStringLiteral("acmUpdTempPedKiv")),
      adqIdPago(adcControlePedido, QStringLiteral("adqIdPago")),
      adqPedidoFinalizado(adcControlePedido, QStringLiteral("adqPedidoFinalizado")),
      acmUpdPedidoRec(adcControlePedido, QStringLiteral("acmUpdPedidoRec")),
      acmUpdPedidoRecFinalizado(adcControlePedido, QStringLiteral("acmUpdPedidoRecFinalizado")),
      adqPromCombinada(adcControlePedido, QStringLiteral("adqPromCombinada")),
      adqProdCombinado(adcControlePedido, QStringLiteral("adqProdCombinado")),
      acmFinalizaPedidos(adcControlePedido, QStringLiteral("acmFinalizaPedidos")),
      acmFinalizaItPedidos(adcControlePedido, QStringLiteral("acmFinalizaItPedidos")),
      acmTravaImportacao(adcControlePedido, QStringLiteral("acmTravaImportacao")),
      adqPedidoChave(adcControlePedido, QStringLiteral("adqPedidoChave")),
      adqUltimoItemPedido(adcControlePedido, QStringLiteral("adqUltimoItemPedido")),
      acmReabrePedidoKiv(adcControlePedido, QStringLiteral("acmReabrePedidoKiv")),
      adqTravaPedidoKiv(adcControlePedido, QStringLiteral("adqTravaPedidoKiv")),
      acmUpdPedidoKivVisto(adcControlePedido, QStringLiteral("acmUpdPedidoKivVisto")),
      adqItensFinalizaPedidos(adcControlePedido, QStringLiteral("adqItensFinalizaPedidos")),
      adqHistoricoExiste(adcControlePedido, QStringLiteral("adqHistoricoExiste")),
      acmHistoricoItPedidos(adcControlePedido, QStringLiteral("acmHistoricoItPedidos")),
      acmHistoricoPedidos(adcControlePedido, QStringLiteral("acmHistoricoPedidos")),
      adqHistoricoRepetidos(adcControlePedido, QStringLiteral("adqHistoricoRepetidos")),
      adqHistoricoChaveUsada(adcControlePedido, QStringLiteral("adqHistoricoChaveUsada")),
      acmHistoricoItPedidoRepetido(adcControlePedido, QStringLiteral("acmHistoricoItPedidoRepetido")),
      acmHistoricoPedidoRepetido(adcControlePedido, QStringLiteral("acmHistoricoPedidoRepetido")),
      adqAberturaVenda(adcControlePedido, QStringLiteral("adqAberturaVenda")),
      adqItComandaExistentes(adcControlePedido, QStringLiteral("adqItComandaExistentes")),
      adqMudancaPedidos(adcControlePedido, QStringLiteral("adqMudancaPedidos")),
      adqVersaoDados(adcControlePedido, QStringLiteral("adqVersaoDados")),
      adqGatilhosAviso(adcControlePedido, QStringLiteral("adqGatilhosAviso")),
      adqTravaPedidosChaves(adcControlePedido, QStringLiteral("adqTravaPedidosChaves")),
      adqTravaFinalizaPedidos(adcControlePedido, QStringLiteral("adqTravaFinalizaPedidos")),
      adqTravaPedidosEst(adcControlePedido, QStringLiteral("adqTravaPedidosEst")),
      acmDeletaPedidosSemItens(adcControlePedido, QStringLiteral("acmDeletaPedidosSemItens")),
      adqTravaPedidosConjunto(adcControlePedido, QStringLiteral("adqTravaPedidosConjunto")),
      acmUpdPedidoKivConjunto(adcControlePedido, QStringLiteral("acmUpdPedidoKivConjunto")),
      adqTravaTempPedKivConjunto(adcControlePedido, QStringLiteral("adqTravaTempPedKivConjunto")),
      acmUpdTempPedKivConjunto(adcControlePedido, QStringLiteral("acmUpdTempPedKivConjunto")),
      adqUltimosItensPedidos(adcControlePedido, QStringLiteral("adqUltimosItensPedidos")),
      acmInserePedidosConjunto(adcControlePedido, QStringLiteral("acmInserePedidosConjunto")),
      acmInsereItensPedidoConjunto(adcControlePedido, QStringLiteral("acmInsereItensPedidoConjunto")),
      acmUpdItensVendaConjunto(adcControlePedido, QStringLiteral("acmUpdItensVendaConjunto")),
      acmUpdItComandaVenConjunto(adcControlePedido, QStringLiteral("acmUpdItComandaVenConjunto")),
      adqPedidosCliente(adcControlePedido, QStringLiteral("adqPedidosCliente")),
      adqEntregasCliente(adcControlePedido, QStringLiteral("adqEntregasCliente")),
      acmEntregaPedido(adcControlePedido, QStringLiteral("acmEntregaPedido")),
      adqTemposProdutos(adcControlePedido, QStringLiteral("adqTemposProdutos")),
      acmAtualizaQuadro(adcControlePedido, QStringLiteral("acmAtualizaQuadro")),
      acmInsereQuadro(adcControlePedido, QStringLiteral("acmInsereQuadro")),
      adqQuadros(adcControlePedido, QStringLiteral("adqQuadros")),
      adqPermissaoTabela(adcControlePedido, QStringLiteral("adqPermissaoTabela")),
      adqPermissaoColuna(adcControlePedido, QStringLiteral("adqPermissaoColuna"))
{
    setObjectName(QStringLiteral("rdmControlePedido"));
    adcControlePedido.setObjectName(QStringLiteral("adcControlePedido"));
    // Both handlers capture this module, which owns the connection, so the pointer stays good as
    // long as the connection can call them. They are set here, before the module is handed to a
    // caller.
    adcControlePedido.beforeConnect = [this](Platform::Connection &c) { adcControlePedidoBeforeConnect(c); };
    adcControlePedido.afterConnect = [this](Platform::Connection &c) { adcControlePedidoAfterConnect(c); };

    // Only queries that statements() lists get their SQL here. A new query needs three things: its
    // place in the initialiser list, its entry in statements() and its marker in the catalogue.
    for (Query *query : statements()) {
        // This query uses the storage that is a member of its own, assPedido, instead of one from
        // the list. m_storages therefore has one entry fewer than statements(), and a position in
        // one does not match the same position in the other.
        if (query == &adqPedido) {
            bindForms(adqPedido, assPedido);
        } else {
            // Each storage is allocated on its own, so its address stays the same when m_storages
            // grows.
            m_storages.push_back(std::make_unique<Support::TADOSqlStorage>());
            bindForms(*query, *m_storages.back());
        }
    }
}

TrdmControlePedido::~TrdmControlePedido() = default;

// Copies the statement of each database form from the catalogue into the storage, then ties the
// storage to the query. The query's name is the lookup key, so it must be set before this runs. A
// form the catalogue lacks is stored as empty text and raises nothing here.
void TrdmControlePedido::bindForms(Query &query, Support::TADOSqlStorage &storage)
{
    const StatementCatalog &catalog = StatementCatalog::instance();
    for (DbKind kind : {DbKind::SQLite, DbKind::PostgreSQL, DbKind::SQLServer, DbKind::Oracle})
        storage.setForm(kind, catalog.form(query.name(), kind));
    // the design-time statement is the SQL Server form; the storage replaces it at every run
    query.setSql(storage.form(DbKind::SQLServer));
    storage.setADOQuery(&query);
}

QList<Query *> TrdmControlePedido::statements()
{
    // The addresses are those of members, so the list is valid only while this module lives. The
    // order carries no meaning for the constructor, which tells adqPedido apart by its address.
    return {&adqBuscaSetor, &adqPedido, &adqVerifPed, &adqBuscaDataAtual, &acmInserePedido,
            &acmInsereItemPedido, &acmUpdItemVenda, &acmUpdItComandaVen, &adqPedidoKiv, &adqVndRest,
            &acmDeletaPedidoEst, &acmUpdPedidoKiv, &acmUpdTempPedKiv, &adqIdPago, &adqPedidoFinalizado,
            &acmUpdPedidoRec, &adqPromCombinada, &adqProdCombinado, &acmFinalizaPedidos,
            &acmFinalizaItPedidos, &acmTravaImportacao, &adqPedidoChave, &adqUltimoItemPedido,
            &acmReabrePedidoKiv, &adqTravaPedidoKiv, &acmUpdPedidoKivVisto, &adqItensFinalizaPedidos,
            &adqHistoricoExiste, &acmHistoricoItPedidos, &acmHistoricoPedidos,
            &adqHistoricoRepetidos, &adqHistoricoChaveUsada, &acmHistoricoItPedidoRepetido,
            &acmHistoricoPedidoRepetido, &adqAberturaVenda, &adqItComandaExistentes,
            &acmUpdPedidoRecFinalizado,
            &adqMudancaPedidos, &adqVersaoDados, &adqGatilhosAviso,
            &adqTravaPedidosChaves, &adqTravaFinalizaPedidos, &adqTravaPedidosEst, &acmDeletaPedidosSemItens,
            &adqTravaPedidosConjunto, &acmUpdPedidoKivConjunto, &adqTravaTempPedKivConjunto,
            &acmUpdTempPedKivConjunto, &adqUltimosItensPedidos, &acmInserePedidosConjunto,
            &acmInsereItensPedidoConjunto, &acmUpdItensVendaConjunto, &acmUpdItComandaVenConjunto,
            &adqPedidosCliente, &adqEntregasCliente, &acmEntregaPedido, &adqTemposProdutos,
            &acmAtualizaQuadro, &acmInsereQuadro, &adqQuadros, &adqPermissaoTabela, &adqPermissaoColuna};
}

// Runs before each connection opens, so the connection string is read and parsed again at every
// reconnection. When the store is missing it raises a Failure before any settings are given.
void TrdmControlePedido::adcControlePedidoBeforeConnect(Platform::Connection &connection)
{
    // SQLite would make an empty file, and the board would then ask for a register's sector
    if (QString missing = Support::missingStore(); !missing.isEmpty()) {
        // Turns the reason into a sentence: "store not found" would become "Store not found." The
        // test above guarantees a first character to change.
        missing[0] = missing[0].toUpper();
        throw Platform::Failure(missing + QLatin1Char('.'));
    }
    connection.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
}

void TrdmControlePedido::adcControlePedidoAfterConnect(Platform::Connection &connection)
{
    Support::SetADODBSession(connection);
}

// Joins a transaction that is already open instead of nesting one. No depth is counted: after two
// calls to StartTrans, the first CommitTrans commits everything and the second finds nothing open
// and does nothing. A method that may run inside a caller's group must therefore leave the commit
// to that caller.
void TrdmControlePedido::StartTrans()
{
    if (!adcControlePedido.inTransaction())
        adcControlePedido.beginTransaction();
}

void TrdmControlePedido::CommitTrans()
{
    if (adcControlePedido.inTransaction())
        adcControlePedido.commit();
}

// Does nothing when no transaction is open, so an error path may call it without knowing how far
// the work got. When one is open it undoes all of it, including what was written before an inner
// StartTrans.
void TrdmControlePedido::RollbackTrans()
{
    if (adcControlePedido.inTransaction())
        adcControlePedido.rollback();
}

// The number generator is made for this one call and works with this module's connection, not one
// of its own. Both arguments go to it unchanged, and it is destroyed on return.
QString TrdmControlePedido::PrxPedidoKiv(const QString &stFilial, int inQtCodigos)
{
    const auto dtmPrxCodigo = std::make_unique<Support::TdtmKivProxCodigo>(adcControlePedido);
    return dtmPrxCodigo->PrxPedidoKiv(stFilial, inQtCodigos);
}

namespace {
TrdmControlePedido *g_rdmControlePedido = nullptr;
// a Qt connection serves only the thread that made it
thread_local TrdmControlePedido *t_rdmDaThread = nullptr;
}

// Only looks a module up and never creates one: the result is null when this thread has none of
// its own and the shared one has not been made yet. Use ensureDataModule where a module is
// required.
TrdmControlePedido *rdmControlePedido()
{
    return t_rdmDaThread ? t_rdmDaThread : g_rdmControlePedido;
}

// Makes a module for the calling thread and registers it, so that from then on the lookups on this
// thread give it instead of the shared one. The caller must keep the returned pointer for as long
// as the thread needs the module, and drop the last copy on this same thread, because the deleter
// clears the registration of the thread it runs on.
std::shared_ptr<TrdmControlePedido> threadDataModule()
{
    auto *rdm = new TrdmControlePedido;
    t_rdmDaThread = rdm;
    return std::shared_ptr<TrdmControlePedido>(rdm, [](TrdmControlePedido *own) {
        // The comparison matters when a thread asks for a second module before dropping the first:
        // the registration then names the second, and releasing the first must not clear it.
        if (t_rdmDaThread == own)
            t_rdmDaThread = nullptr;
        delete own;
    });
}

// A thread that has its own module gets that one and never causes the shared one to be made.
// Otherwise the shared one is created at the first call and returned by later ones.
TrdmControlePedido &ensureDataModule()
{
    if (t_rdmDaThread)
        return *t_rdmDaThread;
    // created without an owner and never freed: it lives as long as the loaded module
    if (!g_rdmControlePedido)
        g_rdmControlePedido = new TrdmControlePedido;
    return *g_rdmControlePedido;
}

} // namespace Srv_Ovt05200
