#pragma once

#include "platform/db/DbKind.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <memory>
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

    /// The replay of the traced statements as one session of the database's client, written to
    /// file as the run goes: flush() appends the statements traced since the last flush (and
    /// forgets them: a long run does not keep them in memory), mark() a clock mark between timed
    /// stretches (the client writes "floor MS" to its standard output at each end mark; SQLite's,
    /// "start MS" and "end MS"). The query output is discarded. On PostgreSQL the statements the
    /// driver prepares are prepared once, at their first run, and executed with their values, as
    /// the driver does; session and transaction statements run as they are. SQLite's client runs
    /// each statement with its values in place.
    void beginScript(Platform::DbKind kind, const QString &file);
    void flush();
    void mark(bool start);
    void endScript();

    /// One value as an SQL literal of that database.
    static QString literal(const QVariant &value, Platform::DbKind kind);
    /// The SQL with each "?" outside quotes and comments replaced by the next value.
    static QString inlined(const QString &sql, const QVariantList &values, Platform::DbKind kind);
    /// The SQL with each "?" outside quotes and comments replaced by $1, $2, ...; count gets how many.
    static QString numbered(const QString &sql, int &count);

private:
    struct Statement
    {
        QString sql;
        QVariantList values;
    };
    QList<Statement> m_statements;
    Platform::DbKind m_kind = Platform::DbKind::Unknown;
    std::unique_ptr<class QFile> m_script;
    QHash<QString, QString> m_prepared;  // numbered SQL -> statement name
};
