#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// A PostgreSQL server of one test alone, in a temporary folder, so that it can be stopped,
/// restarted, set read-only or have its backends stopped without touching the server the other
/// tests share. Stopped (immediately) when the object goes.
class OwnServer
{
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    /// initdb and start on a free port, with the server options given ("-c name=value ...");
    /// false with the tools' output in log when that fails.
    bool start(QString *log, const QString &options = {});
    /// Stops the server: mode "fast" (sessions are told and cut) or "immediate" (a crash).
    bool stop(const QString &mode, QString *log = nullptr);
    /// Starts the stopped server again on the same port (a different one when given).
    bool startAgain(QString *log = nullptr, int port = 0);
    /// Stops (fast) and starts it again on the port.
    bool restartOn(int port, QString *log);
    /// Stops (fast) and starts it again on another free port.
    bool restartElsewhere(QString *log);
    /// Sets a server parameter for every session (ALTER SYSTEM), reloads the configuration and
    /// waits until a new session sees it.
    void set(const QString &name, const QString &value);

    int port() const { return m_port; }
    QString connectionString() const;
    /// The same server through Debian's PostgreSQL ODBC driver.
    QString odbcConnectionString() const;

private:
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }
    bool startOn(int port, QString *log);
    bool run(const QString &tool, const QStringList &args, QString *log = nullptr);

    QString m_bin;
    QTemporaryDir m_dir;
    QString m_options;
    bool m_made = false;
    bool m_running = false;
    int m_port = 0;
};
