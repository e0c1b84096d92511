#include "Connection.h"
#include "ConnectionSecrets.h"
#include "Query.h"
#include "SessionWatch.h"

#include "platform/Failure.h"
#include "platform/Log.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimeZone>

#include <dlfcn.h>
#include <memory>

namespace Platform {

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("kiv-connection-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

DbKind kindOf(const QSqlDatabase &db)
{
    switch (db.driver()->dbmsType()) {
    case QSqlDriver::SQLite: return DbKind::SQLite;
    case QSqlDriver::PostgreSQL: return DbKind::PostgreSQL;
    case QSqlDriver::MSSqlServer: return DbKind::SQLServer;
    case QSqlDriver::Oracle: return DbKind::Oracle;
    default: return DbKind::Unknown;
    }
}

// The QPSQL driver's handle of the session: a PGconn, whose C name Qt's type registry gives.
bool isPostgresHandle(const QVariant &handle)
{
    return handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
}

// libpq's own view of the session; the QPSQL plugin has already loaded the library.
bool postgresSessionBad(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!isPostgresHandle(handle))
        return false;
    void *pgconn = *static_cast<void *const *>(handle.data());
    if (!pgconn)
        return true;
    static const auto status = []() -> int (*)(const void *) {
        void *lib = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
        return lib ? reinterpret_cast<int (*)(const void *)>(dlsym(lib, "PQstatus")) : nullptr;
    }();
    constexpr int connectionOk = 0;
    return status && status(pgconn) != connectionOk;
}

// libpq's notification functions, by the names and layout libpq has kept since 9.0.
struct PgNotify
{
    char *relname;
    int be_pid;
    char *extra;
    PgNotify *next;
};
struct LibPqNotifications
{
    int (*consumeInput)(void *) = nullptr;
    PgNotify *(*notifies)(void *) = nullptr;
    void (*freemem)(void *) = nullptr;
    int (*backendPid)(const void *) = nullptr;
    char *(*errorMessage)(const void *) = nullptr;
    const char *(*parameterStatus)(const void *, const char *) = nullptr;
    bool usable() const { return consumeInput && notifies && freemem && backendPid && errorMessage; }
};

const LibPqNotifications &libPqNotifications()
{
    static const LibPqNotifications functions = [] {
        LibPqNotifications f;
        if (void *lib = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
            f.consumeInput = reinterpret_cast<int (*)(void *)>(dlsym(lib, "PQconsumeInput"));
            f.notifies = reinterpret_cast<PgNotify *(*)(void *)>(dlsym(lib, "PQnotifies"));
            f.freemem = reinterpret_cast<void (*)(void *)>(dlsym(lib, "PQfreemem"));
            f.backendPid = reinterpret_cast<int (*)(const void *)>(dlsym(lib, "PQbackendPID"));
            f.errorMessage = reinterpret_cast<char *(*)(const void *)>(dlsym(lib, "PQerrorMessage"));
            f.parameterStatus = reinterpret_cast<const char *(*)(const void *, const char *)>(dlsym(lib, "PQparameterStatus"));
        }
        return f;
    }();
    return functions;
}

void *postgresHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!isPostgresHandle(handle))
        return nullptr;
    return *static_cast<void *const *>(handle.data());
}

// The server's notices and its last word on a session it ends ("FATAL: terminating
// connection ..."), which libpq writes on standard error by default, go to the support log.
void logServerNotice(void *, const char *message)
{
    qCInfo(lcKiv).noquote() << "aviso do servidor:" << QString::fromUtf8(message).simplified();
}

void routeServerNotices(const QSqlDatabase &db)
{
    using Processor = void (*)(void *, const char *);
    static const auto setNoticeProcessor = []() -> Processor (*)(void *, Processor, void *) {
        void *lib = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
        return lib ? reinterpret_cast<Processor (*)(void *, Processor, void *)>(dlsym(lib, "PQsetNoticeProcessor")) : nullptr;
    }();
    if (void *pgconn = postgresHandle(db); pgconn && setNoticeProcessor)
        setNoticeProcessor(pgconn, logServerNotice, nullptr);
}

// The ODBC driver manager's functions; the QODBC plugin has already loaded the library.
template <typename Function>
Function odbcFunction(const char *name)
{
    static void *const lib = dlopen("libodbc.so.2", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? reinterpret_cast<Function>(dlsym(lib, name)) : nullptr;
}

void *odbcHandle(const QVariant &handle)
{
    return handle.isValid() && handle.constData() ? *static_cast<void *const *>(handle.constData()) : nullptr;
}

// The ODBC driver's own view of the session (SQL_ATTR_CONNECTION_DEAD): after a lost
// connection the driver manager keeps the handle open and every later call fails alike.
bool odbcSessionDead(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QODBC") || !db.driver())
        return false;
    void *dbc = odbcHandle(db.driver()->handle());
    if (!dbc)
        return true;
    using GetConnectAttr = short (*)(void *, int, void *, int, int *);
    static const auto getConnectAttr = odbcFunction<GetConnectAttr>("SQLGetConnectAttr");
    constexpr int connectionDead = 1209;
    quint64 dead = 0; // room for any width of SQLUINTEGER; the driver writes the low bytes
    if (!getConnectAttr)
        return false;
    const short rc = getConnectAttr(dbc, connectionDead, &dead, 0, nullptr);
    return (rc == 0 || rc == 1) && quint32(dead) == 1;
}

// Native error numbers by which the ODBC drivers of Oracle and SQL Server report a session
// that is gone (ORA-00028, ORA-01012, ORA-01033, ORA-01034, ORA-01089, ORA-01092, ORA-03113,
// ORA-03114, ORA-03135, ORA-12537, ORA-12541, ORA-12571; socket and pipe errors of SQL Server).
bool nativeCodeShowsLostConnection(DbKind kind, const QString &codes)
{
    static const QSet<int> oracle = {28, 1012, 1033, 1034, 1089, 1092, 3113, 3114, 3135, 12537, 12541, 12571};
    static const QSet<int> sqlServer = {233, 10053, 10054};
    const QSet<int> *lost = kind == DbKind::Oracle ? &oracle : kind == DbKind::SQLServer ? &sqlServer : nullptr;
    if (!lost)
        return false;
    for (const QString &code : codes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = code.trimmed().toInt(&ok);
        if (ok && lost->contains(qAbs(number)))
            return true;
    }
    return false;
}

bool messageShowsLostConnection(const QString &text)
{
    static const char *const markers[] = {
        "server closed the connection", "terminating connection", "no connection to the server",
        "could not connect", "connection to server", "could not send data to server",
        "could not receive data from server", "connection not open", "ssl connection has been closed",
    };
    const QString lower = text.toLower();
    for (const char *marker : markers)
        if (lower.contains(QLatin1String(marker)))
            return true;
    return false;
}

/// Where a connection goes, for the log: never its password nor an ODBC string, which may hold one.
QString destination(const Connection::Settings &s)
{
    if (s.driver == QLatin1String("QODBC"))
        return QStringLiteral("QODBC");
    QString text = s.driver + QLatin1Char(' ') + s.databaseName;
    if (!s.host.isEmpty()) {
        // a port per host travels among the options (numbers only)
        static const QRegularExpression ports(QStringLiteral("(?:^|;)port=([0-9,]+)"));
        const QRegularExpressionMatch perHost = ports.match(s.options);
        const QString port = s.port > 0 ? QString::number(s.port) : perHost.hasMatch() ? perHost.captured(1) : QStringLiteral("-");
        text += QStringLiteral(" em %1:%2").arg(s.host, port);
    }
    if (!s.user.isEmpty())
        text += QStringLiteral(" como ") + s.user;
    return text;
}

/// A database's text for the log: a connection string the driver echoes keeps its password
/// field hidden; the database's own words stay whole.
QString withoutSecrets(const QString &text, const Connection::Settings &)
{
    return withoutPasswords(text);
}

} // namespace

struct Connection::Private
{
    QString name = nextConnectionName();
    Settings settings;
    bool open = false;
    bool inTransaction = false;
    bool lost = false; ///< the last session was lost: the next connection is a reconnection
    quint64 generation = 0;
    DbKind openKind = DbKind::Unknown; ///< of the open session: asked for at every bound value
    std::unique_ptr<SessionWatch> watch; ///< PostgreSQL: the open session's statements under watch
};

Connection::Connection(QObject *parent)
    : QObject(parent), d(new Private)
{
}

Connection::~Connection()
{
    close();
    delete d;
}

void Connection::setSettings(const Settings &settings)
{
    d->settings = settings;
}

const Connection::Settings &Connection::settings() const
{
    return d->settings;
}

void Connection::open()
{
    if (connected())
        return;
    close();
    if (beforeConnect)
        beforeConnect(*this);
    const Settings &s = d->settings;
    qCInfo(lcKiv).noquote() << (d->lost ? "reconectando:" : "conectando:") << destination(s);
    QElapsedTimer attempt;
    attempt.start();
    if (!QSqlDatabase::isDriverAvailable(s.driver))
        throw DatabaseFailure(QStringLiteral("Driver de banco de dados indisponível: %1").arg(s.driver), true);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, d->name);
        db.setDatabaseName(s.databaseName);
        if (!s.host.isEmpty())
            db.setHostName(s.host);
        if (s.port > 0)
            db.setPort(s.port);
        if (!s.user.isEmpty())
            db.setUserName(s.user);
        if (!s.password.isEmpty())
            db.setPassword(s.password);
        db.setConnectOptions(s.options);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->name);
            qCInfo(lcKiv).noquote() << "falha ao conectar após" << attempt.elapsed() << "ms:"
                                       << withoutSecrets(errorText(error), s);
            throw DatabaseFailure(withoutSecrets(errorText(error), s), true);
        }
    }
    qCInfo(lcKiv) << "conectado em" << attempt.elapsed() << "ms";
    d->open = true;
    d->lost = false;
    ++d->generation;
    d->openKind = kindOf(database());
    if (kind() == DbKind::PostgreSQL) {
        routeServerNotices(database());
        if (void *pgconn = postgresHandle(database()))
            d->watch = std::make_unique<SessionWatch>(pgconn);
        if (s.writable && readOnlySession()) {
            close();
            d->lost = true;
            qCInfo(lcKiv).noquote() << "o servidor aceita só leitura:" << destination(s);
            throw DatabaseFailure(QStringLiteral("O servidor de banco de dados aceita só leitura (um servidor em espera, "
                                                 "ou default_transaction_read_only ligado); o quadro precisa do servidor "
                                                 "principal."),
                                  FailureKind::ReadOnly, true);
        }
        alignSessionTimeZone();
    }
    if (afterConnect)
        afterConnect(*this);
}

bool Connection::readOnlySession()
{
    // what the server reports at every connection (version 14 on), else one question
    const LibPqNotifications &pq = libPqNotifications();
    if (void *pgconn = postgresHandle(database()); pgconn && pq.parameterStatus) {
        const char *standby = pq.parameterStatus(pgconn, "in_hot_standby");
        const char *readOnly = pq.parameterStatus(pgconn, "default_transaction_read_only");
        if (standby && readOnly)
            return qstrcmp(standby, "on") == 0 || qstrcmp(readOnly, "on") == 0;
    }
    QSqlQuery q(database());
    Waiting waiting(*this);
    if (!q.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) || !q.next())
        raise(q.lastError());
    return q.value(0).toString() == QLatin1String("on");
}

void Connection::alignSessionTimeZone()
{
    // Timestamps without time zone hold the local wall clock; the driver sends date-times in
    // UTC, so the session must convert with the zone of this computer, whatever the server's is.
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
    q.addBindValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    Waiting waiting(*this);
    if (q.exec())
        return;
    // zone unknown to the server: the present offset, a number of our own
    const int minutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const QString offset = QStringLiteral("%1%2:%3").arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                               .arg(qAbs(minutes) / 60, 2, 10, QLatin1Char('0'))
                               .arg(qAbs(minutes) % 60, 2, 10, QLatin1Char('0'));
    QSqlQuery fallback(database());
    if (!fallback.exec(QStringLiteral("SET TIME ZONE INTERVAL '%1' HOUR TO MINUTE").arg(offset)))
        raise(fallback.lastError());
}

void Connection::close()
{
    if (!QSqlDatabase::contains(d->name)) {
        d->open = false;
        return;
    }
    emit aboutToClose();
    d->watch.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        if (db.isOpen()) {
            if (db.driver()->hasFeature(QSqlDriver::Transactions) && d->inTransaction)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(d->name);
    d->open = false;
    d->inTransaction = false;
}

bool Connection::connected() const
{
    return d->open && QSqlDatabase::contains(d->name) && database().isOpen();
}

quint64 Connection::generation() const
{
    return d->generation;
}

DbKind Connection::kind() const
{
    // the connection registry's lookups take a lock: the open session's kind is kept instead
    if (d->open)
        return d->openKind;
    if (!QSqlDatabase::contains(d->name)) {
        const QString &driver = d->settings.driver;
        if (driver == QLatin1String("QSQLITE"))
            return DbKind::SQLite;
        if (driver == QLatin1String("QPSQL"))
            return DbKind::PostgreSQL;
        return DbKind::Unknown;
    }
    return kindOf(database());
}

void Connection::execute(const QString &sql)
{
    open();
    QSqlQuery q(database());
    Query::noteStatement(sql);
    Waiting waiting(*this);
    if (!q.exec(sql))
        raise(q.lastError());
}

bool Connection::inTransaction() const
{
    return d->open && d->inTransaction;
}

void Connection::beginTransaction()
{
    open();
    if (d->inTransaction)
        throw DatabaseFailure(QStringLiteral("Já existe uma transação aberta nesta conexão."), false);
    QSqlDatabase db = database();
    if (kind() == DbKind::SQLite) {
        // take the writer lock at once: a transaction that reads first and writes later would
        // fail on a concurrent writer instead of waiting for it
        QSqlQuery q(db);
        Query::noteStatement(QStringLiteral("BEGIN IMMEDIATE"));
        QElapsedTimer wait;
        wait.start();
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            raise(q.lastError());
        // a wait that is not one goes to the debug lines only
        if (wait.elapsed() < 100)
            qCDebug(lcKiv) << "trava de escrita do SQLite obtida em" << wait.elapsed() << "ms";
        else
            qCInfo(lcKiv) << "trava de escrita do SQLite obtida em" << wait.elapsed() << "ms";
    } else {
        Query::noteStatement(QStringLiteral("BEGIN"));
        Waiting waiting(*this);
        if (!db.transaction())
            raise(db.lastError());
    }
    d->inTransaction = true;
}

void Connection::commit()
{
    if (!d->inTransaction)
        throw DatabaseFailure(QStringLiteral("Não há transação aberta nesta conexão."), false);
    QSqlDatabase db = database();
    Query::noteStatement(QStringLiteral("COMMIT"));
    bool ok = false;
    {
        Waiting waiting(*this);
        ok = db.commit();
    }
    d->inTransaction = false;
    if (!ok)
        raise(db.lastError());
}

void Connection::rollback()
{
    if (!d->inTransaction)
        throw DatabaseFailure(QStringLiteral("Não há transação aberta nesta conexão."), false);
    QSqlDatabase db = database();
    Query::noteStatement(QStringLiteral("ROLLBACK"));
    bool ok = false;
    {
        Waiting waiting(*this);
        ok = db.rollback();
    }
    d->inTransaction = false;
    if (!ok)
        raise(db.lastError());
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(d->name, false);
}

QString Connection::errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    if (text.isEmpty())
        text = driverText;
    if (text.isEmpty())
        text = QStringLiteral("Falha no banco de dados.");
    return text;
}

QString Connection::sqlState(const QSqlError &error, const QSqlResult *statement) const
{
    const QString driver = d->settings.driver;
    if (driver == QLatin1String("QPSQL"))
        return error.nativeErrorCode();
    if (driver != QLatin1String("QODBC") || !statement)
        return {};
    void *stmt = odbcHandle(statement->handle());
    using GetDiagRec = short (*)(short, void *, short, char *, int *, char *, short, short *);
    static const auto getDiagRec = odbcFunction<GetDiagRec>("SQLGetDiagRec");
    if (!stmt || !getDiagRec)
        return {};
    constexpr short statementHandle = 3;
    char state[6] = {};
    int native = 0;
    short length = 0;
    const short rc = getDiagRec(statementHandle, stmt, 1, state, &native, nullptr, 0, &length);
    return rc == 0 || rc == 1 ? QString::fromLatin1(state) : QString();
}

bool Connection::showsLostConnection(const QSqlError &error, const QString &state) const
{
    // Qt's SQLite driver calls every failed step a connection error, a broken constraint too; a
    // SQLite file is lost only when the session below says so
    if (error.type() == QSqlError::ConnectionError && kind() != DbKind::SQLite)
        return true;
    // SQLSTATE class 08 is a connection exception; 57P01 to 57P03 are PostgreSQL's server
    // shutting down, crashed or starting up
    const QString sqlState = state.isEmpty() ? this->sqlState(error) : state;
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01")
        || sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03"))
        return true;
    // 25006, a write refused in a read-only transaction: the session is on a standby or on a
    // server set to read-only (a failover left it there); the next connection goes elsewhere
    if (sqlState == QLatin1String("25006"))
        return true;
    if (nativeCodeShowsLostConnection(kind(), error.nativeErrorCode()))
        return true;
    if (messageShowsLostConnection(error.databaseText()) || messageShowsLostConnection(error.driverText()))
        return true;
    if (!QSqlDatabase::contains(d->name))
        return true;
    const QSqlDatabase db = database();
    if (!db.isOpen() || db.isOpenError())
        return true;
    return postgresSessionBad(db) || odbcSessionDead(db);
}

bool Connection::showsConflict(DbKind kind, const QString &sqlState, const QString &nativeCode)
{
    if (sqlState == QLatin1String("40P01") || sqlState == QLatin1String("40001"))
        return true;
    // QPSQL gives the SQLSTATE as the native code
    if (kind == DbKind::PostgreSQL)
        return nativeCode == QLatin1String("40P01") || nativeCode == QLatin1String("40001");
    // SQLite's busy is not among them: every write transaction takes the file's write lock at
    // its begin, so none is ever asked to give way to another; a busy is a wait for the lock
    // that outlasted the busy time-out, and running it again would only double that bound
    const QSet<int> codes = kind == DbKind::SQLServer ? QSet<int>{1205}
                          : kind == DbKind::Oracle    ? QSet<int>{60, 8177}
                                                      : QSet<int>{};
    for (const QString &code : nativeCode.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = code.trimmed().toInt(&ok);
        if (ok && codes.contains(qAbs(number)))
            return true;
    }
    return false;
}

namespace {

/// True when one of the native codes (a driver may give several, ";" between them) is among codes.
bool hasNativeCode(const QString &nativeCodes, const QSet<int> &codes, bool lowByte = false)
{
    for (const QString &code : nativeCodes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = code.trimmed().toInt(&ok);
        // SQLite's extended codes keep the primary code in their low byte (2067 is a UNIQUE
        // constraint, 19)
        if (ok && codes.contains(lowByte ? qAbs(number) & 0xff : qAbs(number)))
            return true;
    }
    return false;
}

} // namespace

FailureKind Connection::statementFailureKind(DbKind kind, const QString &sqlState, const QString &nativeCode)
{
    if (showsConflict(kind, sqlState, nativeCode))
        return FailureKind::Conflict;
    // QPSQL gives the SQLSTATE as the native code; the ODBC drivers give it beside theirs
    const QString state = !sqlState.isEmpty() ? sqlState : kind == DbKind::PostgreSQL ? nativeCode : QString();
    // 55P03: a lock not had within lock_timeout, or at once under NOWAIT
    if (state == QLatin1String("55P03"))
        return FailureKind::LockTimeout;
    if (state == QLatin1String("25006"))
        return FailureKind::ReadOnly;
    // class 23: integrity constraint violation
    if (state.startsWith(QLatin1String("23")))
        return FailureKind::Constraint;
    switch (kind) {
    case DbKind::SQLite:
        // SQLITE_BUSY after the busy time-out, SQLITE_LOCKED; SQLITE_READONLY; SQLITE_CONSTRAINT
        if (hasNativeCode(nativeCode, {5, 6}, true))
            return FailureKind::LockTimeout;
        if (hasNativeCode(nativeCode, {8}, true))
            return FailureKind::ReadOnly;
        if (hasNativeCode(nativeCode, {19}, true))
            return FailureKind::Constraint;
        break;
    case DbKind::SQLServer:
        // 1222 lock request time out; 3906 a read-only database; keys, references, not null, checks
        if (hasNativeCode(nativeCode, {1222}))
            return FailureKind::LockTimeout;
        if (hasNativeCode(nativeCode, {3906}))
            return FailureKind::ReadOnly;
        if (hasNativeCode(nativeCode, {2627, 2601, 547, 515}))
            return FailureKind::Constraint;
        break;
    case DbKind::Oracle:
        // ORA-00054 and ORA-30006 resource busy; ORA-16000 open for read-only access; ORA-00001,
        // ORA-01400, ORA-02290 to ORA-02292 constraints
        if (hasNativeCode(nativeCode, {54, 30006}))
            return FailureKind::LockTimeout;
        if (hasNativeCode(nativeCode, {16000}))
            return FailureKind::ReadOnly;
        if (hasNativeCode(nativeCode, {1, 1400, 2290, 2291, 2292}))
            return FailureKind::Constraint;
        break;
    default:
        break;
    }
    return FailureKind::Other;
}

namespace {
const QString kSemResposta = QStringLiteral("O banco de dados não respondeu em %1 s: %2");
}

bool Connection::showsNoAnswer(const QString &failureText)
{
    static const QString marker = QStringLiteral("O banco de dados não respondeu em");
    return failureText.contains(marker);
}

void Connection::raise(const QSqlError &error, const QString &sqlState)
{
    if (d->watch && d->watch->outcome() != SessionWatch::Outcome::Answered) {
        const bool dropped = d->watch->outcome() == SessionWatch::Outcome::Dropped || showsLostConnection(error, sqlState);
        const QString seconds = QString::number(d->watch->waitedMs() / 1000.0, 'f', 1);
        const QString text = kSemResposta.arg(seconds, dropped ? QStringLiteral("a sessão foi encerrada e será aberta de novo.")
                                                              : QStringLiteral("o comando foi cancelado."));
        d->watch->clearOutcome();
        qCWarning(lcKiv).noquote() << text << "(" << withoutSecrets(errorText(error), d->settings) << ")";
        if (dropped) {
            d->inTransaction = false;
            d->open = false;
            d->lost = true;
        }
        throw DatabaseFailure(text, FailureKind::NoAnswer, dropped);
    }
    const bool lost = showsLostConnection(error, sqlState);
    if (lost) {
        // the session is gone with whatever it held; the next open() connects anew
        d->inTransaction = false;
        d->open = false;
        d->lost = true;
        qCInfo(lcKiv).noquote() << "conexão perdida:" << withoutSecrets(errorText(error), d->settings);
    }
    const QString state = sqlState.isEmpty() ? this->sqlState(error) : sqlState;
    FailureKind failureKind = statementFailureKind(kind(), state, error.nativeErrorCode());
    // a session refused its writes (25006) is gone as well: the next one goes elsewhere
    if (lost && failureKind != FailureKind::ReadOnly)
        failureKind = FailureKind::LostSession;
    throw DatabaseFailure(errorText(error), failureKind, lost);
}

Connection::Waiting::Waiting(Connection &connection) : m_connection(connection)
{
    if (m_connection.d->watch)
        m_connection.d->watch->sent();
}

Connection::Waiting::~Waiting()
{
    if (m_connection.d->watch)
        m_connection.d->watch->done();
}

bool Connection::listen(const QString &channel)
{
    open();
    if (kind() != DbKind::PostgreSQL || !libPqNotifications().usable())
        return false;
    execute(QStringLiteral("LISTEN ") + channel);
    return true;
}

QStringList Connection::takeNotifications(const QString &channel)
{
    QStringList payloads;
    if (!connected() || kind() != DbKind::PostgreSQL)
        return payloads;
    const LibPqNotifications &pq = libPqNotifications();
    void *pgconn = postgresHandle(database());
    if (!pq.usable() || !pgconn)
        return payloads;
    // what arrived while no statement ran; what arrived during one libpq has kept already. A
    // session the server ended has sent its last words and closed: reading finds it gone.
    if (!pq.consumeInput(pgconn) || postgresSessionBad(database())) {
        const QString text = QString::fromUtf8(pq.errorMessage(pgconn)).trimmed();
        d->inTransaction = false;
        d->open = false;
        d->lost = true;
        qCInfo(lcKiv).noquote() << "conexão perdida:" << text;
        throw DatabaseFailure(text.isEmpty() ? QStringLiteral("A conexão com o servidor foi perdida.") : text, true);
    }
    // A server turned read-only under the session (a failover, default_transaction_read_only
    // set and reloaded) tells the session so: it is the wrong server from now on.
    if (d->settings.writable && pq.parameterStatus) {
        const char *standby = pq.parameterStatus(pgconn, "in_hot_standby");
        const char *readOnly = pq.parameterStatus(pgconn, "default_transaction_read_only");
        if ((standby && qstrcmp(standby, "on") == 0) || (readOnly && qstrcmp(readOnly, "on") == 0)) {
            d->inTransaction = false;
            d->open = false;
            d->lost = true;
            qCInfo(lcKiv).noquote() << "o servidor passou a aceitar só leitura:" << destination(d->settings);
            throw DatabaseFailure(QStringLiteral("O servidor de banco de dados passou a aceitar só leitura; "
                                                 "conectando ao principal."),
                                  FailureKind::ReadOnly, true);
        }
    }
    const int ownPid = pq.backendPid(pgconn);
    const QByteArray wanted = channel.toUtf8();
    while (PgNotify *notify = pq.notifies(pgconn)) {
        if (notify->be_pid != ownPid && wanted == notify->relname)
            payloads << QString::fromUtf8(notify->extra ? notify->extra : "");
        pq.freemem(notify);
    }
    return payloads;
}

} // namespace Platform
