#include "TdtmKivProxCodigo.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"

namespace Support {

namespace {

/// The draw statement of one connection, owned by it: an import draws a number per order, and a
/// statement prepared per draw would make (and free) a server-side statement each time.
class SorteioPreparado : public QObject
{
public:
    explicit SorteioPreparado(Platform::Connection &connection)
        : QObject(&connection), draw(connection, QStringLiteral("PrxPedidoKiv"))
    {
        // One statement raises the counter and reads it back, so two boards drawing at once are
        // serialised by the row lock (PostgreSQL) or the writer lock (SQLite).
        draw.setSql(QStringLiteral(
            "INSERT INTO KIVNUMERACAO (CDFILIAL, NRULTPEDKIV) VALUES (:CDFILIAL, :QTCODIGOS) "
            "ON CONFLICT (CDFILIAL) DO UPDATE SET NRULTPEDKIV = KIVNUMERACAO.NRULTPEDKIV + EXCLUDED.NRULTPEDKIV "
            "RETURNING NRULTPEDKIV"));
    }
    Platform::Query draw;
};

Platform::Query &sorteioDa(Platform::Connection &connection)
{
    auto *sorteio = connection.findChild<SorteioPreparado *>(QString(), Qt::FindDirectChildrenOnly);
    if (!sorteio)
        sorteio = new SorteioPreparado(connection);
    return sorteio->draw;
}

} // namespace

TdtmKivProxCodigo::TdtmKivProxCodigo(Platform::Connection &connection)
    : m_connection(connection), m_draw(sorteioDa(connection))
{
}

QString TdtmKivProxCodigo::PrxPedidoKiv(const QString &branch, int count)
{
    if (count < 1)
        throw Platform::Failure(QStringLiteral("Quantidade de números de pedido inválida."));
    if (branch.isEmpty())
        throw Platform::Failure(QStringLiteral("Filial não informada para a numeração de pedidos."));

    m_draw.setParam(QStringLiteral("CDFILIAL"), branch);
    m_draw.setParam(QStringLiteral("QTCODIGOS"), qlonglong(count));

    const bool ownTransaction = !m_connection.inTransaction();
    if (ownTransaction)
        m_connection.beginTransaction();
    qlonglong last = 0;
    try {
        m_draw.open();
        if (m_draw.eof())
            throw Platform::Failure(QStringLiteral("A numeração de pedidos não devolveu número."));
        last = m_draw.value(QStringLiteral("NRULTPEDKIV")).toLongLong();
        m_draw.close();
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
