#include "BatchInsert.h"

namespace {
// Below each database's limit of parameters per statement (999 in older SQLite builds).
int maxParameters(Platform::DbKind kind)
{
    return kind == Platform::DbKind::PostgreSQL ? 4000 : 900;
}
}

BatchInsert::BatchInsert(Platform::Connection &connection, QString table, QStringList columns)
    : m_connection(connection), m_table(std::move(table)), m_columns(std::move(columns))
{
    m_connection.open();
    m_rowsPerStatement = qMax(1, maxParameters(m_connection.kind()) / int(m_columns.size()));
    for (int r = 0; r < m_rowsPerStatement; ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            m_names << QStringLiteral("R%1C%2").arg(r).arg(c);
}

void BatchInsert::add(QVariantList row)
{
    Q_ASSERT(row.size() == m_columns.size());
    m_pending.append(std::move(row));
    if (m_pending.size() == m_rowsPerStatement)
        write(m_rowsPerStatement);
}

void BatchInsert::flush()
{
    // The rest in pieces of falling powers of two: a handful of statements per table, whatever
    // the number of rows left.
    while (!m_pending.isEmpty()) {
        int rows = 1;
        while (rows * 2 <= m_pending.size())
            rows *= 2;
        write(rows);
    }
}

void BatchInsert::discard()
{
    m_pending.clear();
}

Platform::Query &BatchInsert::statement(int rows)
{
    auto &query = m_statements[rows];
    if (!query) {
        QStringList values;
        for (int r = 0; r < rows; ++r) {
            QStringList params;
            for (int c = 0; c < m_columns.size(); ++c)
                params << QLatin1Char(':') + m_names[r * m_columns.size() + c];
            values << QLatin1Char('(') + params.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // Table and column names are our own constants; every value is a bound parameter.
        query = std::make_unique<Platform::Query>(m_connection, m_table);
        query->setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                          .arg(m_table, m_columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        query->prepare();
    }
    return *query;
}

void BatchInsert::write(int rows)
{
    Platform::Query &query = statement(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            query.setParam(m_names[r * m_columns.size() + c], m_pending[r][c]);
    query.execute();
    m_written += rows;
    m_pending.erase(m_pending.begin(), m_pending.begin() + rows);
}
