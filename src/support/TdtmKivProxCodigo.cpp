#include "TdtmKivProxCodigo.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"

namespace Support {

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

    // One statement raises the counter and reads it back, so two boards drawing at once are
    // serialised by the row lock (PostgreSQL) or the writer lock (SQLite).
    Platform::Query draw(m_connection, QStringLiteral("PrxPedidoKiv"));
    draw.setSql(QStringLiteral(
        "INSERT INTO KIVNUMERACAO (CDFILIAL, NRULTPEDKIV) VALUES (:CDFILIAL, :QTCODIGOS) "
        "ON CONFLICT (CDFILIAL) DO UPDATE SET NRULTPEDKIV = KIVNUMERACAO.NRULTPEDKIV + EXCLUDED.NRULTPEDKIV "
        "RETURNING NRULTPEDKIV"));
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
