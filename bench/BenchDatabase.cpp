/*
 * Makes, drops, copies and opens the benchmark databases, with one branch for SQLite files and one
 * for a PostgreSQL server in nearly every method. The text built by connectionString feeds both
 * connect and clientCommand, so the board and the command-line client reach the same database.
 * Statements that create or drop a whole PostgreSQL database go through admin, and their names
 * pass checkedName first. Both create and copyTo begin with drop, so what an earlier run left
 * under that name is replaced.
 */
#include "BenchDatabase.h"

#include "platform/Failure.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

using Platform::DbKind;

BenchDatabase::BenchDatabase(DbKind kind, QString name, QString workDir)
    : m_kind(kind), m_name(std::move(name)), m_workDir(std::move(workDir))
{
    // The server text is needed only here, so a SQLite run works without the variable. Throwing
    // now means the PostgreSQL branches can count on m_server not being empty.
    if (m_kind == DbKind::PostgreSQL) {
        m_server = qEnvironmentVariable("KIV_TEST_PG");
        if (m_server.isEmpty())
            throw Platform::Failure(QStringLiteral("KIV_TEST_PG não está definida: não há servidor PostgreSQL."));
    }
}

DbKind BenchDatabase::kindOf(const QString &word)
{
    // Case is ignored, so "SQLite" and "sqlite" are the same kind. A word that matches neither
    // gives Unknown, not an exception, so the caller has to test for it.
    if (word.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0)
        return DbKind::SQLite;
    if (word.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
        return DbKind::PostgreSQL;
    return DbKind::Unknown;
}

QString BenchDatabase::kindName(DbKind kind)
{
    return kind == DbKind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

QString BenchDatabase::sqliteFile(const QString &name) const
{
    return QDir(m_workDir).filePath(name + QStringLiteral(".db"));
}

QString BenchDatabase::connectionString(const QString &name) const
{
    const QString db = name.isEmpty() ? m_name : name;
    if (m_kind == DbKind::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1").arg(sqliteFile(db));
    // The server text may name a database of its own, so that part is taken out and ours put last.
    // With db "b1", "Server=h;Database=x;Port=5" becomes "Server=h;Port=5;Database=b1".
    QStringList parts;
    for (const QString &part : m_server.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().startsWith(QLatin1String("Database="), Qt::CaseInsensitive))
            parts << part;
    parts << QStringLiteral("Database=") + db;
    return parts.join(QLatin1Char(';'));
}

std::unique_ptr<Platform::Connection> BenchDatabase::connect(const QString &name) const
{
    auto connection = std::make_unique<Platform::Connection>();
    const QString text = connectionString(name);
    // The text is captured by value because the hook stays in the returned connection after this
    // function's locals are gone.
    connection->beforeConnect = [text](Platform::Connection &c) { c.setSettings(Support::parseConnectionString(text)); };
    connection->afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    connection->open();
    return connection;
}

std::unique_ptr<Platform::Connection> BenchDatabase::admin() const
{
    // Connects with m_server as it stands, Database part included. PostgreSQL cannot drop the
    // database a session is connected to, so this must not be one of the benchmark databases.
    auto connection = std::make_unique<Platform::Connection>();
    const QString text = m_server;
    connection->beforeConnect = [text](Platform::Connection &c) { c.setSettings(Support::parseConnectionString(text)); };
    connection->open();
    return connection;
}

// Names come from run.sh (letters, digits, "_"); they are checked here because they go into DDL.
static QString checkedName(const QString &name)
{
    // isLetterOrNumber accepts letters of every script, so the test against 127 narrows it to
    // ASCII.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            throw Platform::Failure(QStringLiteral("nome de banco inválido: %1").arg(name));
    if (name.isEmpty())
        throw Platform::Failure(QStringLiteral("nome de banco vazio"));
    return name.toLower();
}

void BenchDatabase::create()
{
    drop();
    if (m_kind == DbKind::SQLite) {
        QDir().mkpath(m_workDir);
        return;  // the file is made by the first connection
    }
    admin()->execute(QStringLiteral("CREATE DATABASE %1").arg(checkedName(m_name)));
}

void BenchDatabase::drop(const QString &name) const
{
    const QString db = name.isEmpty() ? m_name : name;
    if (m_kind == DbKind::SQLite) {
        // The side files go with the main one, since a leftover log must not meet a new database
        // of the same name. A missing file only makes remove return false, which is ignored.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(sqliteFile(db) + QString::fromLatin1(suffix));
        return;
    }
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    admin()->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(checkedName(db)));
}

namespace {

void syncFile(const QString &path)
{
    // A read-only descriptor is enough for fsync, and it is the only kind a directory can be
    // opened with; copyTo passes one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw Platform::Failure(QStringLiteral("não foi possível gravar em disco %1").arg(path));
    }
    ::close(fd);
}

} // namespace

void BenchDatabase::copyTo(const QString &target) const
{
    // The target must be free, as QFile::copy does not overwrite and CREATE DATABASE fails on an
    // existing name. It must not be empty either: drop takes an empty name for this database's
    // own.
    drop(target);
    if (m_kind == DbKind::SQLite) {
        // the log folded into the file first, so the copy starts with no checkpoint pending
        {
            auto connection = connect();
            connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        for (const char *suffix : {"", "-wal"}) {
            const QString from = sqliteFile(m_name) + QString::fromLatin1(suffix);
            const QString to = sqliteFile(target) + QString::fromLatin1(suffix);
            if (!QFile::exists(from) || QFileInfo(from).size() == 0)
                continue;
            if (!QFile::copy(from, to))
                throw Platform::Failure(QStringLiteral("não foi possível copiar %1").arg(from));
            syncFile(to);
        }
        // Syncing the folder makes the new directory entries durable, not just the contents of the
        // files.
        syncFile(m_workDir);
        return;
    }
    auto server = admin();
    server->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                        .arg(checkedName(target), checkedName(m_name)));
    // Flushes the server's dirty pages now, so that their writing does not fall into a later timed
    // run.
    server->execute(QStringLiteral("CHECKPOINT"));
}

QStringList BenchDatabase::clientCommand(const QString &name) const
{
    if (m_kind == DbKind::SQLite)
        return {QStringLiteral("sqlite3"), QStringLiteral("-bail"), QStringLiteral("-batch"), sqliteFile(name)};
    // Both clients stop at the first error: -bail for sqlite3, ON_ERROR_STOP for psql. Port and
    // user are added only when set, which leaves the client's defaults in force otherwise.
    const Platform::Connection::Settings s = Support::parseConnectionString(connectionString(name));
    QString conninfo = QStringLiteral("host=%1 dbname=%2").arg(s.host, s.databaseName);
    if (s.port > 0)
        conninfo += QStringLiteral(" port=%1").arg(s.port);
    if (!s.user.isEmpty())
        conninfo += QStringLiteral(" user=%1").arg(s.user);
    return {QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), conninfo};
}
