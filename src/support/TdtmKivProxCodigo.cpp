#include "TdtmKivProxCodigo.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"

namespace Support {

namespace {

/// The highest number of the branch in a table keyed by branch and number: one step down its
/// key's index, whatever the table holds. Keys that are not plain numbers sort after "9999999999"
/// and are passed over.
QString maiorNumero(const char *table, Platform::DbKind kind)
{
    return QStringLiteral("COALESCE((SELECT CAST(T.NRPEDIDOKIV AS %2) FROM %1 T WHERE T.CDFILIAL = :CDFILIAL "
                          "AND T.NRPEDIDOKIV <= '9999999999' ORDER BY T.NRPEDIDOKIV DESC LIMIT 1), 0)")
        .arg(QLatin1String(table), kind == Platform::DbKind::PostgreSQL ? QLatin1String("BIGINT") : QLatin1String("INTEGER"));
}

/// Whether the store has the history of finished orders (a store made before it has not).
bool temHistorico(Platform::Connection &connection)
{
    Platform::Query q(connection);
    q.setSql(connection.kind() == Platform::DbKind::PostgreSQL
                 ? QStringLiteral("SELECT COUNT(*) AS N FROM information_schema.tables WHERE table_schema = current_schema() "
                                  "AND UPPER(table_name) = 'PEDIDOKIVHIST'")
                 : QStringLiteral("SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'table' AND UPPER(name) = 'PEDIDOKIVHIST'"));
    q.open();
    return q.value(QStringLiteral("N")).toInt() > 0;
}

/// The draw statement of one connection, owned by it: an import draws a number per order, and a
/// statement prepared per draw would make (and free) a server-side statement each time.
class SorteioPreparado : public QObject
{
public:
    explicit SorteioPreparado(Platform::Connection &connection)
        : QObject(&connection), draw(connection, QStringLiteral("PrxPedidoKiv"))
    {
    }

    /// The statement for the session the connection has now: a reconnection may reach another
    /// database, of another kind or without the history.
    Platform::Query &paraSessao(Platform::Connection &connection)
    {
        if (m_preparado && m_geracao == connection.generation())
            return draw;
        // One statement raises the counter and reads it back, so two boards drawing at once are
        // serialised by the row lock (PostgreSQL) or the writer lock (SQLite). It never falls
        // back on a number in use: a counter that was reset or lowered by hand would otherwise
        // hand out the number of an open order, and every import of the branch would fail on it.
        // Past the history too, so that a finished order keeps its number there.
        const Platform::DbKind kind = connection.kind();
        const QString greatest = kind == Platform::DbKind::PostgreSQL ? QStringLiteral("GREATEST") : QStringLiteral("MAX");
        const QString alto = QStringLiteral("%1(%2, %3)")
                                 .arg(greatest, maiorNumero("PEDIDOKIV", kind),
                                      temHistorico(connection) ? maiorNumero("PEDIDOKIVHIST", kind) : QStringLiteral("0"));
        draw.setSql(QStringLiteral("INSERT INTO KIVNUMERACAO (CDFILIAL, NRULTPEDKIV) VALUES (:CDFILIAL, %1 + :QTCODIGOS) "
                                   "ON CONFLICT (CDFILIAL) DO UPDATE SET NRULTPEDKIV = "
                                   "%2(KIVNUMERACAO.NRULTPEDKIV + :QTCODIGOS, EXCLUDED.NRULTPEDKIV) "
                                   "RETURNING NRULTPEDKIV")
                        .arg(alto, greatest));
        m_geracao = connection.generation();
        m_preparado = true;
        return draw;
    }

    Platform::Query draw;

private:
    bool m_preparado = false;
    quint64 m_geracao = 0;
};

Platform::Query &sorteioDa(Platform::Connection &connection)
{
    auto *sorteio = connection.findChild<SorteioPreparado *>(QString(), Qt::FindDirectChildrenOnly);
    if (!sorteio)
        sorteio = new SorteioPreparado(connection);
    return sorteio->paraSessao(connection);
}

} // namespace

TdtmKivProxCodigo::TdtmKivProxCodigo(Platform::Connection &connection)
    : m_connection(connection)
{
}

QString TdtmKivProxCodigo::PrxPedidoKiv(const QString &branch, int count)
{
    if (count < 1)
        throw Platform::Failure(QStringLiteral("Quantidade de números de pedido inválida."));
    if (branch.isEmpty())
        throw Platform::Failure(QStringLiteral("Filial não informada para a numeração de pedidos."));

    // made at the first draw of the connection, when it is open and the tables can be seen
    Platform::Query &draw = sorteioDa(m_connection);
    draw.setParam(QStringLiteral("CDFILIAL"), branch);
    draw.setParam(QStringLiteral("QTCODIGOS"), qlonglong(count));

    const bool ownTransaction = !m_connection.inTransaction();
    if (ownTransaction)
        m_connection.beginTransaction();
    qlonglong last = 0;
    try {
        draw.open();
        if (draw.eof())
            throw Platform::Failure(QStringLiteral("A numeração de pedidos não devolveu número."));
        last = draw.value(QStringLiteral("NRULTPEDKIV")).toLongLong();
        draw.close();
        if (ownTransaction)
            m_connection.commit();
    } catch (...) {
        if (ownTransaction && m_connection.inTransaction()) {
            try {
                m_connection.rollback();
            } catch (const Platform::Failure &) {
                // the first failure is the one to report
            }
        }
        throw;
    }
    const qlonglong first = last - count + 1;
    if (first < 1 || first > 9999999999LL)
        throw Platform::Failure(QStringLiteral("A numeração de pedidos da filial se esgotou."));
    return QStringLiteral("%1").arg(first, 10, 10, QLatin1Char('0'));
}

} // namespace Support
