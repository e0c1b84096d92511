#pragma once

#include "Connection.h"
#include "platform/dataset/DataPacket.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace Platform {

/// A statement with :NAME parameters, bound by name (one value per name; a name may occur
/// several times in the text). QDateTime and double values are bound as such; text as text;
/// a null QVariant binds NULL. Parameters are never pasted into the SQL text.
///
/// A Query reads rows (open/first/next/eof/value, or packet() for all of them);
/// execute() runs a command and returns the rows affected. Commands have no time limit.
/// Every failure raises DatabaseFailure with the database's own message.
class Query
{
public:
    explicit Query(Connection &connection, QString name = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    const QString &name() const;
    Connection &connection() const;
    void setSql(const QString &sql);
    const QString &sql() const;
    /// Called whenever the query is opened or executed, before it runs; may replace the SQL
    /// (the per-database statement storage hooks in here).
    std::function<void(Query &)> beforeOpen;

    /// Prepares now; a prepared query is reused until its SQL changes or the connection closes.
    void prepare();

    /// Sets the value of parameter NAME (without the colon, letter case ignored).
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    void clearParams();
    /// Forgets the parameters and the prepared statement: a statement keeps what it last bound,
    /// and the database its own copy, until it runs again, which for a large text is megabytes.
    /// The next run prepares it anew.
    void release();

    // reading
    void open();
    void close();
    bool active() const;
    void first();
    void next();
    bool eof() const;
    /// Value of the first column of that name in the current row (letter case ignored).
    QVariant value(const QString &column) const;
    /// All remaining rows from the current one (after open: all rows) as a packet.
    DataPacket packet();

    // commands
    int execute();

    /// The SQL with every :NAME placeholder turned into "?" and the names (upper case) in the
    /// order of their occurrences. Quoted text, quoted names, comments, "::" and ":=" are kept.
    struct Placeholders
    {
        QString sql;
        QStringList names;
    };
    static Placeholders parsePlaceholders(const QString &sql);

    /// A date-time as SQLite keeps it: "YYYY-MM-DD HH:MM:SS", with ".zzz", without the seconds or
    /// the date alone, local time. Anything else, and a local time that does not exist, gives an
    /// invalid QDateTime.
    static QDateTime parseSqliteDateTime(QStringView text);

    /// Sees every statement run on any connection (queries, session set-up, transaction begin,
    /// commit and rollback): the SQL as sent, "?" for each parameter, and the bound values in
    /// order. For benchmarks and diagnostics; unset (the default) it costs one test a statement.
    using Trace = std::function<void(const QString &sql, const QVariantList &values)>;
    static void setTrace(Trace trace);
    /// Statements run since the program started.
    static quint64 statementCount();
    /// Counts one statement and hands it to the trace, when one is set.
    static void noteStatement(const QString &sql, const QVariantList &values = {});

private:
    /// Binds the values and runs the statement in the form of the moment; raises on failure.
    void run();
    struct Private;
    Private *d;
};

} // namespace Platform
