/*
 * Gives a test its own SQLite file or PostgreSQL database and cleans it up afterwards. make()
 * chooses the location, builds the connection string, opens the main connection through
 * openConnection() and creates the schema if asked. The test then works through exec(), scalar()
 * and plan() on that connection, or opens further ones from the same string. For PostgreSQL a
 * separate admin connection creates the database, and the destructor opens another to drop it,
 * after closing the main one.
 */
#include "TestDatabase.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"
#include "support/ConnectionString.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Makes a value fit for a connection string, where a semicolon would end it early. It is wrapped
// in quotes and its inner quotes are doubled, so a;b"c becomes "a;b""c"; a value with neither
// character is returned unchanged.
QString quoted(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')))
        return value;
    QString inner = value;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Rebuilds the server's string around another database. Only host, port, user and password are
// carried over from the settings, and an empty one, or a port of 0, is left out instead of written
// as an empty key.
QString postgresString(const Platform::Connection::Settings &s, const QString &database)
{
    QStringList parts{QStringLiteral("Provider=PostgreSQL")};
    if (!s.host.isEmpty())
        parts << QStringLiteral("Server=") + quoted(s.host);
    if (s.port > 0)
        parts << QStringLiteral("Port=%1").arg(s.port);
    parts << QStringLiteral("Database=") + quoted(database);
    if (!s.user.isEmpty())
        parts << QStringLiteral("User ID=") + quoted(s.user);
    if (!s.password.isEmpty())
        parts << QStringLiteral("Password=") + quoted(s.password);
    return parts.join(QLatin1Char(';'));
}

void runOn(Platform::Connection &connection, const QString &sql, const QVariantMap &params)
{
    Platform::Query q(connection);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
}

} // namespace

std::unique_ptr<Platform::Connection> TestDatabase::openConnection(const QString &connectionString)
{
    auto connection = std::make_unique<Platform::Connection>();
    // The string is captured by value because the callback is stored in the connection, which
    // outlives this call.
    connection->beforeConnect = [connectionString](Platform::Connection &c) {
        c.setSettings(Support::parseConnectionString(connectionString));
    };
    connection->afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    connection->open();
    return connection;
}

std::unique_ptr<TestDatabase> TestDatabase::create(Platform::DbKind kind)
{
    return make(kind, true);
}

std::unique_ptr<TestDatabase> TestDatabase::createEmpty(Platform::DbKind kind)
{
    return make(kind, false);
}

std::unique_ptr<TestDatabase> TestDatabase::make(Platform::DbKind kind, bool withSchema)
{
    // The constructor is private, so std::make_unique cannot be used here. From this point db owns
    // whatever is made: if a later step throws, its destructor does the clean-up.
    std::unique_ptr<TestDatabase> db(new TestDatabase);
    db->m_kind = kind;
    if (kind == Platform::DbKind::SQLite) {
        db->m_dir = std::make_unique<QTemporaryDir>();
        if (!db->m_dir->isValid())
            throw Platform::Failure(QStringLiteral("TestDatabase: no temporary folder"));
        db->m_connectionString = QStringLiteral("Provider=SQLite;Data Source=%1").arg(db->m_dir->filePath(QStringLiteral("kiv-test.db")));
    } else if (kind == Platform::DbKind::PostgreSQL) {
        const QString server = qEnvironmentVariable("KIV_TEST_PG");
        if (server.isEmpty())
            throw Platform::Failure(QStringLiteral(
                "TestDatabase: KIV_TEST_PG is not set; PostgreSQL tests need a server (run them with ./kiv test)"));
        const Platform::Connection::Settings settings = Support::parseConnectionString(server);
        static QAtomicInteger<quint32> counter;
        // The process id separates test programs running at once, the counter separates databases
        // within one program, and the random part covers a process id used again after a database
        // was left behind. The first database of process 4242 could be kivtest_4242_1_73. The
        // letters are lower case, so PostgreSQL's folding of unquoted names leaves the name as the
        // connection string spells it.
        db->m_databaseName = QStringLiteral("kivtest_%1_%2_%3")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(counter.fetchAndAddRelaxed(1) + 1)
                                 .arg(QRandomGenerator::global()->generate() % 1000000);
        db->m_adminConnectionString = server;
        try {
            auto admin = TestDatabase::openConnection(server);
            // a generated name of letters, digits and "_" only
            admin->execute(QStringLiteral("CREATE DATABASE %1").arg(db->m_databaseName));
        } catch (const Platform::Failure &f) {
            throw Platform::Failure(QStringLiteral("TestDatabase: PostgreSQL server of KIV_TEST_PG unreachable: %1").arg(f.message()));
        }
        db->m_connectionString = postgresString(settings, db->m_databaseName);
    } else {
        throw Platform::Failure(QStringLiteral("TestDatabase: only SQLite and PostgreSQL"));
    }
    db->m_connection = openConnection(db->m_connectionString);
    if (withSchema)
        Suite::createSchema(*db->m_connection);
    return db;
}

TestDatabase::~TestDatabase()
{
    if (m_setEnvironment)
        qunsetenv("KIV_CONEXAO");
    // Closed first, so that this object's own session is gone before the database is dropped.
    m_connection.reset();
    // An empty name means that make() threw before choosing one, so there is nothing to drop. With
    // a name the database may still not exist, if its creation failed, which IF EXISTS allows for.
    if (m_kind == Platform::DbKind::PostgreSQL && !m_databaseName.isEmpty()) {
        try {
            auto admin = openConnection(m_adminConnectionString);
            // FORCE ends sessions still open on the database, such as those from newConnection()
            // or of the module under test; without it they would make the drop fail.
            admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_databaseName));
        } catch (const Platform::Failure &f) {
            // An exception leaving a destructor would end the whole test program, so a
            // Platform::Failure is reported as a test failure instead.
            ADD_FAILURE() << "TestDatabase: could not drop " << m_databaseName.toStdString() << ": " << f.what();
        }
    }
}

std::unique_ptr<Platform::Connection> TestDatabase::newConnection() const
{
    return openConnection(m_connectionString);
}

void TestDatabase::exec(const QString &sql, const QVariantMap &params)
{
    // statements without parameters run unprepared, so DDL works too
    if (params.isEmpty())
        m_connection->execute(sql);
    else
        runOn(*m_connection, sql, params);
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantMap &params)
{
    Platform::Query q(*m_connection);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    const Platform::DataPacket packet = q.packet();
    // first() must not be called on an empty list, so a result without rows or columns gives a
    // null QVariant.
    if (packet.rows.isEmpty() || packet.columns.isEmpty())
        return {};
    return packet.rows.first().first();
}

QString TestDatabase::plan(const QString &sql, const QVariantMap &values)
{
    QString plan;
    if (m_kind == Platform::DbKind::SQLite) {
        Platform::Query explain(*m_connection);
        explain.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            explain.setParam(it.key(), it.value());
        for (const QVariantList &row : explain.packet().rows)
            plan += row.last().toString() + QLatin1Char('\n');
        return plan;
    }
    // EXPLAIN cannot be prepared, as the driver does with every statement that has parameters:
    // prepare the statement by hand and explain its execution with the values written out.
    const Platform::Query::Placeholders p = Platform::Query::parsePlaceholders(sql);
    QString numbered = p.sql;
    QStringList arguments;
    for (int i = 0; i < p.names.size(); ++i) {
        // Replaces the leftmost remaining mark, so the numbers follow the order of p.names: "A = ?
        // AND B = ?" becomes "A = $1 AND B = ?" and then "A = $1 AND B = $2".
        numbered.replace(numbered.indexOf(QLatin1Char('?')), 1, QStringLiteral("$%1").arg(i + 1));
        const QVariant value = values.value(p.names[i]);
        // Values are written as quoted text, and the server converts each to the type of its
        // parameter. Dates use the ISO form, which it reads the same way under any date style.
        arguments << QLatin1Char('\'') + (value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(Qt::ISODate)
                                                                                 : value.toString()) + QLatin1Char('\'');
    }
    // A prepared statement belongs to its session, so PREPARE, EXPLAIN and DEALLOCATE must all run
    // on m_connection.
    exec(QStringLiteral("PREPARE kiv_plano AS ") + numbered);
    QSqlQuery explain(m_connection->database());
    if (!explain.exec(QStringLiteral("EXPLAIN EXECUTE kiv_plano(%1)").arg(arguments.join(QLatin1Char(',')))))
        plan = explain.lastError().text();
    // After a failed EXPLAIN next() returns false at once, so the plan is just the error text.
    while (explain.next())
        plan += explain.value(0).toString() + QLatin1Char('\n');
    // Frees the fixed name; a second plan() on this connection would otherwise fail at PREPARE.
    exec(QStringLiteral("DEALLOCATE kiv_plano"));
    return plan;
}

void TestDatabase::useForModule()
{
    // The variable belongs to the whole process, so two objects cannot use it side by side: the
    // later call wins, and the first object destroyed removes it for both.
    qputenv("KIV_CONEXAO", m_connectionString.toUtf8());
    m_setEnvironment = true;
}

qint64 backendOf(Platform::Connection &connection)
{
    // PostgreSQL only. The number is good for as long as this session lives; after a reconnect it
    // has to be asked for again.
    Platform::Query q(connection);
    q.setSql(QStringLiteral("SELECT pg_backend_pid() AS PID"));
    q.open();
    return q.value(QStringLiteral("PID")).toLongLong();
}
