#pragma once

#include "platform/db/DbKind.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <memory>
#include <QString>
#include <QVariantList>

/// The statements of one stretch of work, as the database saw them, with their values; written
/// out as a script that the database's own client runs.
class StatementTrace
{
public:
    struct Statement
    {
        QString sql;
        QVariantList values;
        bool inlined = false;  ///< played with its values in place, never prepared
    };
    /// The limit of one timed stretch: the fewest statements that store and show what it did.
    using Limit = std::function<QList<Statement>(const QList<Statement> &)>;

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
    /// With a client running (the command reads the script on its standard input), the script
    /// is also played as it is written, each stretch once it is whole: the run and its floor
    /// take turns, so both meet the same machine (its disk above all), and never run at once.
    void startClient(const QStringList &command, const QProcessEnvironment &env);
    /// A second session, on a copy of its own, plays the same script with each timed stretch
    /// replaced by its limit; it takes its turn right after the floor's at every mark.
    void beginLimit(const QString &file, Limit limit);
    void startLimitClient(const QStringList &command, const QProcessEnvironment &env);
    /// The limit's time of the last timed stretch (milliseconds), or -1.
    double lastLimit() const { return m_lastLimit; }
    void flush();
    /// start: the statements so far go to the script (and are played, untimed, to their end);
    /// end: the timed stretch is written whole and played; returns its time in the client's
    /// session (milliseconds), or -1 with no client.
    double mark(bool start);
    void endScript();

    /// One value as an SQL literal of that database.
    static QString literal(const QVariant &value, Platform::DbKind kind);
    /// The SQL with each "?" outside quotes and comments replaced by the next value.
    static QString inlined(const QString &sql, const QVariantList &values, Platform::DbKind kind);
    /// The SQL with each "?" outside quotes and comments replaced by $1, $2, ...; count gets how many.
    static QString numbered(const QString &sql, int &count);

private:
    /// One client session and its script.
    struct Session
    {
        std::unique_ptr<QFile> script;
        std::unique_ptr<QProcess> client;
        QHash<QString, QString> prepared;  // numbered SQL -> statement name
        int syncs = 0;
    };
    QList<Statement> m_statements;
    Platform::DbKind m_kind = Platform::DbKind::Unknown;
    Session m_floor, m_limit;
    Limit m_limitOf;
    double m_lastLimit = -1;
    QString header() const;
    void start(Session &session, const QStringList &command, const QProcessEnvironment &env);
    void write(Session &session, const QString &text);
    QString converted(const QList<Statement> &statements, Session &session) const;
    QString waitFor(Session &session, const QString &word);
    void sync(Session &session);
    double timed(Session &session, const QList<Statement> &statements);
    void finish(Session &session);
};
