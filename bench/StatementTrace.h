#pragma once

#include "platform/db/DbKind.h"

#include <QList>
#include <QString>
#include <QVariantList>

/// The statements of one stretch of work, as the database saw them, with their values; written
/// out as a script that the database's own client runs.
class StatementTrace
{
public:
    /// Starts recording every statement (Platform::Query's trace).
    void start();
    void stop();
    int size() const { return int(m_statements.size()); }

    /// Statements from..to (to exclusive; -1: the end) as a script for the client of kind, each
    /// value written as a literal in place of its "?".
    QString script(Platform::DbKind kind, int from = 0, int to = -1) const;

    /// One value as an SQL literal of that database.
    static QString literal(const QVariant &value, Platform::DbKind kind);
    /// The SQL with each "?" outside quotes and comments replaced by the next value.
    static QString inlined(const QString &sql, const QVariantList &values, Platform::DbKind kind);

private:
    struct Statement
    {
        QString sql;
        QVariantList values;
    };
    QList<Statement> m_statements;
};
