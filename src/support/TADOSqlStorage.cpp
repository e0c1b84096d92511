/*
 * Picks a statement's text by database kind, through a hook that runs when the served query opens.
 */
#include "TADOSqlStorage.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"

namespace Support {

TADOSqlStorage::~TADOSqlStorage()
{
    setADOQuery(nullptr);
}

void TADOSqlStorage::setADOQuery(Platform::Query *query)
{
    // The old query's hook captured this object, so it must go before the pointer is replaced, or
    // that query would keep taking its SQL from here.
    if (m_query)
        m_query->beforeOpen = nullptr;
    m_query = query;
    if (!m_query)
        return;
    // the form is chosen at every opening: the connection may reach another database by then
    m_query->beforeOpen = [this](Platform::Query &q) {
        const QString sql = form(q.connection().kind());
        if (sql.isEmpty())
            throw Platform::Failure(QStringLiteral("O comando %1 não tem forma para este banco de dados.").arg(q.name()));
        q.setSql(sql);
    };
}

void TADOSqlStorage::setForm(Platform::DbKind kind, const QString &sql)
{
    m_forms.insert(int(kind), sql);
}

QString TADOSqlStorage::form(Platform::DbKind kind) const
{
    return m_forms.value(int(kind));
}

} // namespace Support
