#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbKind.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

/// A fresh database holding the suite's schema, for one test.
///  - SQLite: a file in a temporary folder, removed with the object.
///  - PostgreSQL: a new, uniquely named database on the server that KIV_TEST_PG names (our
///    connection string format), dropped in the destructor. A missing or unreachable server
///    fails the test (create() raises; GoogleTest reports the text).
///
/// To make the module under test use this database, call useForModule(): it sets KIV_CONEXAO
/// to connectionString() until the object goes (Support::_GetStringConexKiv reads it first).
class TestDatabase
{
public:
    static std::unique_ptr<TestDatabase> create(Platform::DbKind kind);
    /// The same, without the schema (for tests of the schema itself).
    static std::unique_ptr<TestDatabase> createEmpty(Platform::DbKind kind);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Platform::DbKind kind() const { return m_kind; }
    QString connectionString() const { return m_connectionString; }
    /// An open connection of its own, set up as the module sets up its connection.
    Platform::Connection &connection() { return *m_connection; }
    /// Opens one more connection to the same database (for concurrency tests).
    std::unique_ptr<Platform::Connection> newConnection() const;
    /// Opens a connection to any database of our connection string, set up as the module sets
    /// up its connection.
    static std::unique_ptr<Platform::Connection> openConnection(const QString &connectionString);

    /// Runs a statement; :NAME parameters from params (without any, it runs unprepared: DDL).
    void exec(const QString &sql, const QVariantMap &params = {});
    /// The first column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    /// The plan the database makes for sql with those values of its :NAME parameters, one line
    /// per step (a failure to explain is the plan's text).
    QString plan(const QString &sql, const QVariantMap &values);

    void useForModule();

private:
    TestDatabase() = default;
    static std::unique_ptr<TestDatabase> make(Platform::DbKind kind, bool withSchema);

    Platform::DbKind m_kind = Platform::DbKind::Unknown;
    QString m_connectionString;
    QString m_adminConnectionString; // PostgreSQL: where the database is created and dropped
    QString m_databaseName;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Platform::Connection> m_connection;
    bool m_setEnvironment = false;
};

/// The PostgreSQL server process of a connection's session (to stop or end it from a test).
qint64 backendOf(Platform::Connection &connection);


/// For TEST_P over both databases: INSTANTIATE_TEST_SUITE_P(Db, MyTest, kBothDatabases, dbKindName);
inline const auto kBothDatabases = ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL);

inline std::string dbKindName(const ::testing::TestParamInfo<Platform::DbKind> &info)
{
    switch (info.param) {
    case Platform::DbKind::SQLite: return "SQLite";
    case Platform::DbKind::PostgreSQL: return "PostgreSQL";
    case Platform::DbKind::SQLServer: return "SQLServer";
    case Platform::DbKind::Oracle: return "Oracle";
    default: return "Unknown";
    }
}
