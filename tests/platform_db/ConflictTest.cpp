#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Retry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// What each database says when it ends a transaction as a deadlock victim or cannot serialise
// it, against what it says for a lock wait that ran out, a lost session or a plain error.
TEST(Conflict, RecognisedByEachDatabasesOwnCodes)
{
    struct Case
    {
        DbKind kind;
        const char *sqlState, *nativeCode;
        bool conflict;
    };
    const Case cases[] = {
        {DbKind::PostgreSQL, "40P01", "40P01", true},   // deadlock detected
        {DbKind::PostgreSQL, "", "40001", true},        // could not serialize access
        {DbKind::PostgreSQL, "55P03", "55P03", false},  // lock wait time-out
        {DbKind::PostgreSQL, "57014", "57014", false},  // statement time-out
        {DbKind::PostgreSQL, "23505", "23505", false},
        {DbKind::SQLServer, "40001", "1205", true},      // chosen as deadlock victim
        {DbKind::SQLServer, "", "1205", true},
        {DbKind::SQLServer, "HYT00", "1222", false},     // lock request time out
        {DbKind::Oracle, "61000", "60", true},           // ORA-00060
        {DbKind::Oracle, "72000", "-8177", true},        // ORA-08177
        {DbKind::Oracle, "HY000", "54", false},          // ORA-00054 resource busy
        {DbKind::Oracle, "HY000", "30006", false},       // ORA-30006 WAIT time-out
        {DbKind::SQLite, "", "5", false},                // busy after the busy time-out
        {DbKind::SQLite, "", "6", false},
        {DbKind::SQLServer, "", "60", false},
        {DbKind::Oracle, "", "1205", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sqlState) + "/" + c.nativeCode + " kind " + std::to_string(int(c.kind)));
        EXPECT_EQ(Connection::showsConflict(c.kind, QLatin1String(c.sqlState), QLatin1String(c.nativeCode)), c.conflict);
    }
}

// The kind of a statement's failure by each database's own codes, for the databases that cannot
// run here as for those that can.
TEST(FailureKinds, TheKindOfAFailureByEachDatabasesOwnCodes)
{
    struct Case
    {
        DbKind kind;
        const char *sqlState, *nativeCode;
        FailureKind expected;
    };
    const Case cases[] = {
        {DbKind::PostgreSQL, "55P03", "55P03", FailureKind::LockTimeout},  // lock_timeout, NOWAIT
        {DbKind::PostgreSQL, "", "55P03", FailureKind::LockTimeout},
        {DbKind::PostgreSQL, "40P01", "40P01", FailureKind::Conflict},
        {DbKind::PostgreSQL, "25006", "25006", FailureKind::ReadOnly},
        {DbKind::PostgreSQL, "23505", "23505", FailureKind::Constraint},   // unique
        {DbKind::PostgreSQL, "23502", "23502", FailureKind::Constraint},   // not null
        {DbKind::PostgreSQL, "23514", "23514", FailureKind::Constraint},   // check
        {DbKind::PostgreSQL, "57014", "57014", FailureKind::Other},        // statement time-out
        {DbKind::PostgreSQL, "42P01", "42P01", FailureKind::Other},        // no such table
        {DbKind::SQLite, "", "5", FailureKind::LockTimeout},               // busy
        {DbKind::SQLite, "", "6", FailureKind::LockTimeout},               // locked
        {DbKind::SQLite, "", "517", FailureKind::LockTimeout},             // busy, extended
        {DbKind::SQLite, "", "8", FailureKind::ReadOnly},
        {DbKind::SQLite, "", "19", FailureKind::Constraint},
        {DbKind::SQLite, "", "2067", FailureKind::Constraint},             // unique, extended
        {DbKind::SQLite, "", "1", FailureKind::Other},
        {DbKind::SQLite, "", "1034", FailureKind::Other},                  // an I/O error
        {DbKind::SQLServer, "HYT00", "1222", FailureKind::LockTimeout},
        {DbKind::SQLServer, "40001", "1205", FailureKind::Conflict},
        {DbKind::SQLServer, "42000", "3906", FailureKind::ReadOnly},
        {DbKind::SQLServer, "23000", "2627", FailureKind::Constraint},
        {DbKind::SQLServer, "", "547", FailureKind::Constraint},
        {DbKind::SQLServer, "", "208", FailureKind::Other},
        {DbKind::Oracle, "HY000", "54", FailureKind::LockTimeout},         // ORA-00054
        {DbKind::Oracle, "", "-30006", FailureKind::LockTimeout},
        {DbKind::Oracle, "61000", "60", FailureKind::Conflict},
        {DbKind::Oracle, "", "16000", FailureKind::ReadOnly},
        {DbKind::Oracle, "", "1", FailureKind::Constraint},                // ORA-00001
        {DbKind::Oracle, "", "2291", FailureKind::Constraint},
        {DbKind::Oracle, "", "942", FailureKind::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sqlState) + "/" + c.nativeCode + " kind " + std::to_string(int(c.kind)));
        EXPECT_EQ(Connection::statementFailureKind(c.kind, QLatin1String(c.sqlState), QLatin1String(c.nativeCode)),
                  c.expected);
    }
}

// Only a whole transaction runs again: once after a conflict, never after another failure, a
// second conflict or inside a transaction begun elsewhere.
TEST(Conflict, RetriedOnceAndOnlyAsAWholeTransaction)
{
    QTemporaryDir dir;
    Connection connection;
    Connection::Settings settings;
    settings.driver = QStringLiteral("QSQLITE");
    settings.databaseName = dir.filePath(QStringLiteral("r.db"));
    connection.setSettings(settings);
    connection.open();

    const DatabaseFailure conflito(QStringLiteral("deadlock detected"), false, true);
    const DatabaseFailure outra(QStringLiteral("falha"), false, false);
    struct Case
    {
        const char *name;
        QList<const DatabaseFailure *> failures; // raised by the runs in turn; nullptr: it works
        bool outer;
        int runs;
        bool works;
    };
    const Case cases[] = {
        {"conflito e depois certo", {&conflito, nullptr}, false, 2, true},
        {"dois conflitos", {&conflito, &conflito}, false, 2, false},
        {"outra falha", {&outra, nullptr}, false, 1, false},
        {"dentro de outra transação", {&conflito, nullptr}, true, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.outer)
            connection.beginTransaction();
        int runs = 0;
        bool works = false;
        try {
            works = retryOnConflict(connection, [&] {
                const DatabaseFailure *failure = c.failures.value(runs++);
                if (!c.outer)
                    connection.beginTransaction();
                if (failure)
                    throw *failure;
                connection.commit();
                return true;
            });
        } catch (const DatabaseFailure &) {
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(works, c.works);
        if (connection.inTransaction())
            connection.rollback();
    }
}

} // namespace
