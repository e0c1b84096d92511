/*
 * Runs a private PostgreSQL server for a test by calling initdb and pg_ctl as child processes.
 * start() builds the data folder and tries random ports; stopping and restarting then work on that
 * same folder, so the data outlives them. Server starts go through startOn(), which records the
 * port that the connection strings are built from, and the tools go through run(), which switches
 * user when the process is root. start() has to succeed before the other methods have a server to
 * act on.
 */
#include "OwnServer.h"

#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "platform/db/Query.h"
#include "support/ConnectionString.h"

#include <unistd.h>

OwnServer::OwnServer()
{
    // m_bin stays empty when there is no version folder, which start() takes as its sign to give
    // up before running a tool.
    const QStringList found = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (!found.isEmpty())
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(found.last());
    m_dir.setAutoRemove(true);
}

OwnServer::~OwnServer()
{
    // The destructor body runs before the members are destroyed, so the server is down before
    // m_dir removes the folder under it.
    if (m_running)
        stop(QStringLiteral("immediate"));
}

bool OwnServer::start(QString *log, const QString &options)
{
    if (m_bin.isEmpty() || !m_dir.isValid()) {
        *log = QStringLiteral("PostgreSQL server binaries not found under /usr/lib/postgresql");
        return false;
    }
    // Kept because startOn() passes them at each start, so a restarted server has the options of
    // the first.
    m_options = options;
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup);
    // the server refuses to run as root: its folder belongs to the postgres user then
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()}) != 0) {
        *log = QStringLiteral("chown postgres failed");
        return false;
    }
    // kiv becomes the superuser, and trust authentication is why the connection strings carry no
    // password.
    if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("kiv"),
                                         QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")},
             log))
        return false;
    m_made = true;
    // a random port: another server (or another test) may hold the first one tried
    for (int attempt = 0; attempt < 5; ++attempt)
        if (startOn(QRandomGenerator::global()->bounded(20000, 50000), log))
            return true;
    return false;
}

bool OwnServer::stop(const QString &mode, QString *log)
{
    const bool ok = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), mode,
                                                   QStringLiteral("-w"), QStringLiteral("stop")},
                        log);
    // After a failed stop m_running stays as it was, so the destructor still tries to stop a
    // running server.
    if (ok)
        m_running = false;
    return ok;
}

bool OwnServer::startAgain(QString *log, int port)
{
    // m_port is the port of the last attempt, whether or not that start succeeded.
    return startOn(port > 0 ? port : m_port, log);
}

bool OwnServer::restartOn(int port, QString *log)
{
    return stop(QStringLiteral("fast"), log) && startOn(port, log);
}

bool OwnServer::restartElsewhere(QString *log)
{
    if (!stop(QStringLiteral("fast"), log))
        return false;
    // startOn() overwrites m_port at each try, so the old port is kept aside for the comparison.
    const int old = m_port;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The upper bound is exclusive: 20000 to 49999. Drawing the old port starts nothing but
        // still uses up one of the five attempts.
        int port = QRandomGenerator::global()->bounded(20000, 50000);
        if (port != old && startOn(port, log))
            return true;
    }
    return false;
}

void OwnServer::set(const QString &name, const QString &value)
{
    // the settings of a session at its start, not the configuration the test opened with
    // a server that takes only reads is set as well as any
    Platform::Connection::Settings settings = Support::parseConnectionString(connectionString());
    settings.writable = false;
    Platform::Connection admin;
    admin.setSettings(settings);
    admin.open();
    // names and values of the tests' own, never outside input
    admin.execute(QStringLiteral("ALTER SYSTEM SET %1 = '%2'").arg(name, value));
    admin.execute(QStringLiteral("SELECT pg_reload_conf()"));
    admin.close();
    // the server reads its configuration again a moment later
    for (int attempt = 0; attempt < 200; ++attempt) {
        Platform::Connection probe;
        probe.setSettings(settings);
        probe.open();
        Platform::Query q(probe);
        q.setSql(QStringLiteral("SELECT current_setting(:N) AS V"));
        q.setParam(QStringLiteral("N"), name);
        q.open();
        // The comparison is by text, so value has to be written the way current_setting() prints
        // it. Without a match the loop ends after 200 pauses of 50 ms, at least 10 s, and returns
        // without an error.
        if (q.value(QStringLiteral("V")).toString() == value)
            return;
        QThread::msleep(50);
    }
}

QString OwnServer::connectionString() const
{
    // Built from the current m_port, so a string fetched before a move to another port no longer
    // leads to this server.
    return QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=postgres;User ID=kiv").arg(m_port);
}

QString OwnServer::odbcConnectionString() const
{
    return QStringLiteral("Provider=ODBC;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=postgres;Uid=kiv")
        .arg(m_port);
}

bool OwnServer::startOn(int port, QString *log)
{
    m_port = port;
    // With -w pg_ctl returns only once the server is ready or has failed, so ok can be trusted as
    // "accepting connections". The socket goes into the temporary folder too, away from other
    // servers' sockets.
    const bool ok = run(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                         m_dir.path() + QStringLiteral("/server.log"), QStringLiteral("-o"),
                         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off %3")
                             .arg(port)
                             .arg(m_dir.path(), m_options),
                         QStringLiteral("start")},
                        log);
    if (ok)
        m_running = true;
    return ok;
}

bool OwnServer::run(const QString &tool, const QStringList &args, QString *log)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + tool} + args);
    else
        p.start(m_bin + tool, args);
    // waitForFinished() is false when the tool could not be started or runs past 120 s; a crash or
    // a nonzero exit code counts as failure as well.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (log)
        *log = QString::fromLocal8Bit(p.readAll());
    return ok;
}
