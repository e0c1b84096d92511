#pragma once

#include "support/ServiceResult.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QString>
#include <optional>

namespace Platform { class ClientDataSet; }

namespace Srv_Ovt05200 {

using Support::ServiceResult;

/// What a status change did to the order.
enum class Alteracao {
    Feita,        ///< the order's row changed
    NovosItens,   ///< lines joined the order since the board read it: nothing changed
    ForaDoQuadro, ///< no such order, or it is finished (another board finished it): nothing changed
    Falhou,       ///< the database failed: nothing is known to have changed
};

/// The result of a status change: the empty value, with what it did, or the failure text with
/// its kind. No order to change is no failure: it is the empty value that changed nothing.
class ResultadoStatus : public ServiceResult
{
public:
    /// A change that ran, and what it did.
    explicit ResultadoStatus(Alteracao alteracao) : m_alteracao(alteracao) {}
    /// A result given in a change's place: a failure changed nothing known, nor did anything else.
    ResultadoStatus(ServiceResult result = {})
        : ServiceResult(std::move(result)), m_alteracao(isFailure() ? Alteracao::Falhou : Alteracao::ForaDoQuadro) {}

    Alteracao alteracao() const { return m_alteracao; }
    /// True only when the order's row changed: a caller tells the cook of no change that did
    /// not happen.
    bool alterou() const { return m_alteracao == Alteracao::Feita; }

private:
    Alteracao m_alteracao;
};

} // namespace Srv_Ovt05200

// The service functions the board calls. Each works on the module-wide data module and never
// raises: it returns a packet, the empty value, a flag or a short text, or a failure text instead.
// The module exports them to its hosts.
#pragma GCC visibility push(default)
namespace Srv_Ovt05200 {

using Support::ServiceResult;

ServiceResult getPedido(QString &stCdSetor, const QString &stCdFilial, const QString &stCdCaixa, const QDate &data);
/// True when no staged order of the branch has that key. Raises on failure (only the import calls it).
bool verifPedido(const QString &P_CDFILIAL, const QString &P_DSCHAVEPEDKIV);
/// Sets the staged order's status and elapsed time and stamps its last update with now; never
/// over a finish (a finished order is left as it is). With STNRITPEDIDOKIV, a cook's finish or
/// hold: the highest line number the board read of the order, and the change is made only when
/// no line joined the order after that read; it first waits (bounded) for an import adding lines
/// to the order, and when lines joined it changes nothing and says NovosItens: the order comes
/// back with them at the next refresh. The result says what it did.
ResultadoStatus setUpdStatusVenda(const QString &STCDFILIAL, const QString &STNRPEDIDOKIV,
                                  const QString &STIDSTATUSPEDKIV, const QString &STQTTEMPOPEDKIV,
                                  const std::optional<QString> &STNRITPEDIDOKIV = std::nullopt);
/// "S", "N", or the failure text.
QString getIdPago(const QString &STCDFILIAL, const QString &STNRCOMANDA, const QString &STDSCOMANDA);
/// Writes every row's time in one transaction: on a failure it stops, rolls the group back and
/// returns false.
bool GravaTimer(Platform::ClientDataSet &cdsTimerPed);

/// The latest finished orders of the branch, one row per line.
ServiceResult getPedidoFinalizado(const QString &STCDFILIAL);
/// Brings the finished order of that branch and number back in progress.
ServiceResult setStatusPedidoRec(const QString &STCDFILIAL, const QString &STNRPEDIDOKIV);
/// The recovery from the finished list: only an order still finished comes back; boAlterado
/// tells whether it did (not when it is gone or was brought back already).
ServiceResult setStatusPedidoRec(const QString &STCDFILIAL, const QString &STNRPEDIDOKIV, bool &boAlterado);
/// Components of the tab lines staged in the branch's unfinished orders.
ServiceResult getPromCombinada(const QString &STCDFILIAL);
/// Components of the counter sales staged in the branch's unfinished orders (and of the recent
/// tab lines), with the branch, register, sale and line they belong to.
ServiceResult getProdCombinado(QString &stCdfilial);
/// Deletes from the board the staged orders and lines of the branch and sector, every sector
/// when STCDSETOR is empty, in one transaction under the branch's import lock; first copies them
/// into the speed-of-service history with now and STCDCAIXA, the register of the board that
/// finished them (empty: none). On a store without the history tables nothing is removed and the
/// failure text says so.
ServiceResult setFinalizaPedidos(const QString &STCDFILIAL, const QString &STCDSETOR, const QString &STCDCAIXA = {});
/// The same for a board, limited to what it read (lidos: the rows of its last board query, by
/// NRPEDIDOKIV and NRITPEDIDOKIV): the orders numbered up to the highest it read, finished ones
/// included; orders imported after the read stay, and so does an unfinished one that gained a
/// line the board did not read, with all its lines: pedidosFicam lists those, in number order.
ServiceResult setFinalizaPedidos(const QString &STCDFILIAL, const QString &STCDSETOR, const QString &STCDCAIXA,
                                 const Platform::DataPacket &lidos, QStringList &pedidosFicam);
/// The same, telling only whether some order stayed for its new lines.
ServiceResult setFinalizaPedidos(const QString &STCDFILIAL, const QString &STCDSETOR, const QString &STCDCAIXA,
                                 const Platform::DataPacket &lidos, bool &boNovosItens);

} // namespace Srv_Ovt05200
#pragma GCC visibility pop

// Not exported: only the module's own board groups its writes and counts what it read.
namespace Srv_Ovt05200 {

/// Of those tab lines of the branch ("sale|line", NRVENDAREST and NRPRODCOMVEN), the ones the
/// point of sale still has: one column LINHA. An order that left the board with none of its tab
/// lines left was removed at the point of sale (the clean-up deletes an order whose last line went).
ServiceResult getItComandaExistentes(const QString &STCDFILIAL, const QStringList &linhas);

/// getIdPago with its failure's kind: the empty value with boPago true when the tab has been
/// settled by a counter sale, or the failure (boPago false).
ServiceResult leIdPago(const QString &STCDFILIAL, const QString &STNRCOMANDA, const QString &STDSCOMANDA, bool &boPago);

/// True while this thread's data module holds a connection: after a call that failed, false
/// tells that the database could not be reached or the connection was lost, not that it refused
/// the statement.
bool conexaoAberta();

/// The number of orders in a board's read (rows by NRPEDIDOKIV), as its bulk-finish question
/// names them.
int pedidosLidos(const Platform::DataPacket &lidos);

/// One transaction around a group of the refresh's writes, so that the group commits once. It
/// begins when made; it rolls back when it goes unless confirma() committed it. It never raises:
/// a begin or commit that fails gives its failure text. Hold it only around the writes: their
/// rows stay locked for other boards until it ends.
class GrupoEscritas
{
public:
    GrupoEscritas();
    ~GrupoEscritas();
    GrupoEscritas(const GrupoEscritas &) = delete;
    GrupoEscritas &operator=(const GrupoEscritas &) = delete;

    /// The failure text of the begin, or the empty value when the group began.
    const ServiceResult &inicio() const { return m_inicio; }
    /// Commits the group; the empty value, or the failure text (the group is then rolled back).
    ServiceResult confirma();

private:
    ServiceResult m_inicio;
    bool m_aberto = false;
};

/// The change probe of a board of that branch and sector, on the day getPedido is given. The
/// empty value when the database says nothing changed since the last call on this thread
/// (SQLite's data version moves only with other connections' commits; the suite's triggers on
/// PostgreSQL notify the other sessions); else one row: PENDENTES, the pending lines getPedido
/// would stage now, and LINHAS, ULTIMOPEDIDO (the highest number), ESPERA (lines of orders on
/// hold) and CANCELADOS (cancelled lines) of the rows the board query would give. boForca asks
/// the database whatever it says. A session found lost (the server said its last words while
/// the session sat idle) gives a failure text; without a session it connects, and a failure to
/// connect gives its text. Logs nothing of its own.
ServiceResult getMudancaPedidos(const QString &stCdFilial, const QString &stCdSetor, const QDate &data, bool boForca);

/// A board's heartbeat: who it is and how its refreshes went.
struct Batimento
{
    QString stCdFilial, stCdCaixa, stCdSetor, stVersao, stHost;
    QDateTime dtUltimaAtualizacao; ///< the last refresh that worked; invalid when none did
    QDateTime dtUltimaFalha;       ///< the last refresh that failed; invalid when none did
    QString stUltimaFalha;         ///< its failure text
};
/// Writes the board's one row of KIVQUADRO (branch, register), at the database's time. Never
/// connects (the refresh does): without a connection it gives a failure text. The empty value,
/// or the failure text.
ServiceResult gravaBatimento(const Batimento &batimento);
/// Every board's last heartbeat (KIVQUADRO) with its age in seconds on the database's clock
/// (QTSEGUNDOS), by branch and register.
ServiceResult getQuadros();

/// One order's elapsed-time write of a refresh: the status it was read with and its time.
struct TempoPedido
{
    QString stNrPedidoKiv, stStatus, stTemPed;
};

/// setUpdStatusVenda for every order of the list in one statement, with one "now": it stores what
/// the calls one by one in the list's order store (an order listed twice keeps its last values,
/// a finished one is not written). The orders are locked in order-number order first. Inside a
/// group, a failure leaves the rollback to the group; alone, it runs in a group of its own. The
/// empty value, or the failure text.
ServiceResult setUpdStatusVendaConjunto(const QString &STCDFILIAL, const QList<TempoPedido> &pedidos);
/// getPedido as a refresh's first read; remembers where the database stood before it.
ServiceResult getPedidoPrimeiro(QString &stCdSetor, const QString &stCdFilial, const QString &stCdCaixa, const QDate &data);
/// getPedido as a refresh's second read: when nobody else has written to the database since the
/// first one began (SQLite's data_version; on PostgreSQL, no notice of the suite's triggers from
/// another session), nothing it could stage has arrived and its import is skipped: only the
/// sector, the board query and the clean-up run. Otherwise, getPedido.
ServiceResult getPedidoSegundo(QString &stCdSetor, const QString &stCdFilial, const QString &stCdCaixa, const QDate &data);
/// GravaTimer of every row of the packet (CDFILIAL, NRPEDIDOKIV, QTTEMPOPEDKIV) in one statement
/// and one transaction: true when written; on a failure nothing is written and it gives false.
bool GravaTimerConjunto(const Platform::DataPacket &tempos);

} // namespace Srv_Ovt05200
