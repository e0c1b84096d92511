#pragma once

#include "DbKind.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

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

private:
    struct Private;
    Private *d;
};

} // namespace Platform
