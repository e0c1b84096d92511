#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbKind.h"

#include <QString>
#include <QStringList>
#include <memory>

/// One benchmark database by name: a SQLite file in the work folder or a database on the
/// PostgreSQL server that KIV_TEST_PG names. Knows how to copy itself (for the replay, which
/// must start from the state the refresh started from) and how to run its own client on a copy.
class BenchDatabase
{
public:
    BenchDatabase(Platform::DbKind kind, QString name, QString workDir);

    Platform::DbKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    /// Our connection string to the database called name (this one by default).
    QString connectionString(const QString &name = {}) const;
    std::unique_ptr<Platform::Connection> connect(const QString &name = {}) const;

    /// Creates the database empty (dropping one left by an earlier run).
    void create();
    void drop(const QString &name = {}) const;
    /// Copies this database to another name. No connection to it may be open (PostgreSQL copies
    /// from a template).
    void copyTo(const QString &target) const;

    /// The client program and its arguments to run a script on the database called name.
    QStringList clientCommand(const QString &name) const;

    static Platform::DbKind kindOf(const QString &word);
    static QString kindName(Platform::DbKind kind);

private:
    QString sqliteFile(const QString &name) const;
    std::unique_ptr<Platform::Connection> admin() const;

    Platform::DbKind m_kind;
    QString m_name;
    QString m_workDir;
    QString m_server;  // KIV_TEST_PG
};
