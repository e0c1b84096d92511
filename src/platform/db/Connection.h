#pragma once

#include "DbKind.h"

#include "platform/Failure.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlResult;

namespace Platform {

/// A database connection over Qt SQL. The connection string is our own format
/// ("Provider=SQLite;Data Source=..." and so on, parsed by the support library): this class
/// receives the already-resolved Qt driver settings through beforeConnect.
class Connection : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString driver;        ///< "QSQLITE", "QPSQL", "QODBC"
        QString databaseName;  ///< file, database or ODBC connection string
        QString host;
        int port = -1;
        QString user;
        QString password;
        QString options;       ///< QSqlDatabase::setConnectOptions
        /// PostgreSQL: a session on a server that takes only reads (a standby, or one whose
        /// default_transaction_read_only is on) is the wrong server: the board writes at every
        /// refresh. Such a connection fails, as a lost one, and the next attempt goes on.
        bool writable = false;
    };

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Called before every connection attempt; sets the settings to use.
    std::function<void(Connection &)> beforeConnect;
    /// Called right after every successful connection.
    std::function<void(Connection &)> afterConnect;

    void setSettings(const Settings &settings);
    const Settings &settings() const;

    /// Opens when not open: beforeConnect, connect, afterConnect. Raises DatabaseFailure.
    void open();
    /// Closes and forgets the connection; the next open() connects anew.
    void close();
    bool connected() const;

    DbKind kind() const;

    /// Runs one statement with no parameters (session set-up). Raises DatabaseFailure.
    void execute(const QString &sql);

    bool inTransaction() const;
    void beginTransaction();
    void commit();
    void rollback();

    QSqlDatabase database() const;

    /// Rises at every successful connection; queries prepared before a lower value are stale.
    quint64 generation() const;
    /// The database's own text of an error (its message, else the driver's).
    static QString errorText(const QSqlError &error);
    /// The SQLSTATE of a failure, when the driver tells it: QPSQL gives it as the error's native
    /// code, an ODBC driver keeps it in the failed statement's diagnostics. Empty otherwise.
    QString sqlState(const QSqlError &error, const QSqlResult *statement = nullptr) const;
    /// True when the error (its SQLSTATE, the driver's native code or its words) or the driver's
    /// state of the session after it shows the connection is gone.
    bool showsLostConnection(const QSqlError &error, const QString &sqlState = {}) const;
    /// True when the error shows the transaction was ended as a deadlock victim or could not be
    /// serialised, by the database's own codes: SQLSTATE 40P01 or 40001 (PostgreSQL, and the
    /// ODBC drivers), SQL Server's 1205, Oracle's ORA-00060 and ORA-08177.
    static bool showsConflict(DbKind kind, const QString &sqlState, const QString &nativeCode);
    /// What a statement's failure on a live session was, by the database's own codes: a
    /// conflict (as showsConflict), a lock wait that gave up (SQLSTATE 55P03, SQLite's busy and
    /// locked, SQL Server's 1222, Oracle's ORA-00054 and ORA-30006), a server taking only reads
    /// (25006, SQLite's read-only, SQL Server's 3906, ORA-16000), a constraint (class 23,
    /// SQLite's 19, SQL Server's 2627, 2601, 547 and 515, Oracle's ORA-00001, ORA-01400 and
    /// ORA-02290 to ORA-02292); else Other.
    static FailureKind statementFailureKind(DbKind kind, const QString &sqlState, const QString &nativeCode);
    /// Raises DatabaseFailure for the error; a lost connection is forgotten so open() reconnects.
    [[noreturn]] void raise(const QSqlError &error, const QString &sqlState = {});

    /// Marks one statement as out on the server for as long as it lives: a PostgreSQL statement
    /// without an answer past the thread's StatementBounds is cancelled, then its session cut,
    /// and it fails with a text of ours (raise tells it).
    class Waiting
    {
    public:
        explicit Waiting(Connection &connection);
        ~Waiting();
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;

    private:
        Connection &m_connection;
    };

    /// True for the failure text of a statement the client gave up waiting for. The failure's
    /// kind (FailureKind::NoAnswer) says it without reading the text.
    static bool showsNoAnswer(const QString &failureText);

    /// PostgreSQL: this session listens on channel (a fixed identifier, never outside input)
    /// until it closes. Raises DatabaseFailure; false on the other databases.
    bool listen(const QString &channel);
    /// PostgreSQL: the payloads of the notifications on channel that other sessions sent since
    /// the last call, read from what the server already sent (no round trip). Empty elsewhere.
    /// A session the server has ended (a restart, pg_terminate_backend) is found here: it raises
    /// DatabaseFailure as a lost connection.
    QStringList takeNotifications(const QString &channel);

signals:
    /// The Qt connection is about to be removed; queries drop what they prepared on it.
    void aboutToClose();

private:
    void alignSessionTimeZone();
    /// PostgreSQL: the open session takes only reads (a standby, or default_transaction_read_only).
    bool readOnlySession();

    struct Private;
    Private *d;
};

} // namespace Platform
