#include "SaleWriter.h"
#include "ServiceFixture.h"

#include "suite/Suite.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Srv_Ovt05200;

namespace {

/// A PostgreSQL server of this test alone, in a temporary folder, so that it can be restarted.
class OwnServer
{
public:
    OwnServer()
    {
        const QStringList found = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!found.isEmpty())
            m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(found.last());
        m_dir.setAutoRemove(true);
    }
    ~OwnServer()
    {
        if (m_started)
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    /// initdb and start; false with the tools' output in log when that fails.
    bool start(QString *log)
    {
        if (m_bin.isEmpty() || !m_dir.isValid()) {
            *log = QStringLiteral("PostgreSQL server binaries not found under /usr/lib/postgresql");
            return false;
        }
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // the server refuses to run as root: its folder belongs to the postgres user then
        if (::geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()}) != 0) {
            *log = QStringLiteral("chown postgres failed");
            return false;
        }
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("kiv"),
                                             QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")}, log))
            return false;
        m_started = true;
        return startOn(QRandomGenerator::global()->bounded(20000, 50000), log);
    }
    /// Stops the server (fast shutdown: sessions are cut) and starts it again on the port.
    bool restartOn(int port, QString *log)
    {
        if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}, log))
            return false;
        return startOn(port, log);
    }
    int port() const { return m_port; }
    QString connectionString() const
    {
        return QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=postgres;User ID=kiv").arg(m_port);
    }
    /// The same server through Debian's PostgreSQL ODBC driver.
    QString odbcConnectionString() const
    {
        return QStringLiteral("Provider=ODBC;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=postgres;Uid=kiv")
            .arg(m_port);
    }

private:
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }
    bool startOn(int port, QString *log)
    {
        m_port = port;
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                                              m_dir.path() + QStringLiteral("/server.log"), QStringLiteral("-o"),
                                              QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port).arg(m_dir.path()),
                                              QStringLiteral("start")}, log);
    }
    bool run(const QString &tool, const QStringList &args, QString *log = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + tool} + args);
        else
            p.start(m_bin + tool, args);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (log)
            *log = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    QString m_bin;
    QTemporaryDir m_dir;
    bool m_started = false;
    int m_port = 0;
};

TEST(ConnectionRecovery, AfterARestartTheFirstCallFailsAndTheNextConnectsAnew)
{
    OwnServer server;
    QString log;
    ASSERT_TRUE(server.start(&log)) << log.toStdString();
    {
        Platform::Connection setup;
        setup.setSettings(Support::parseConnectionString(server.connectionString()));
        setup.open();
        Suite::createSchema(setup);
        Suite::writeDemoData(setup);
    }

    struct Case
    {
        const char *name;
        std::function<bool()> works;  // the call, true when it gave its ordinary result
        bool newPort;                 // the server comes back elsewhere and the connection string says so
    };
    const Case cases[] = {
        {"getPedido", [] { QString s; return getPedido(s, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isPacket(); }, false},
        {"setUpdStatusVenda", [] { return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("000100")).isEmpty(); }, false},
        {"getPedidoFinalizado", [] { return getPedidoFinalizado(QStringLiteral("0001")).isPacket(); }, true},
        {"getIdPago", [] { const QString r = getIdPago(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("X")); return r == QLatin1String("N"); }, true},
    };
    // the native driver, and ODBC, which keeps a lost session's handle open and says so only
    // through its state
    for (const bool odbc : {false, true}) {
        SCOPED_TRACE(odbc ? "ODBC" : "PostgreSQL");
        const auto conexao = [&] { return odbc ? server.odbcConnectionString() : server.connectionString(); };
        qputenv("KIV_CONEXAO", conexao().toUtf8());
        ensureDataModule().adcControlePedido.close();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(c.works());
            const int port = c.newPort ? server.port() + 1 : server.port();
            ASSERT_TRUE(server.restartOn(port, &log)) << log.toStdString();
            if (c.newPort)
                qputenv("KIV_CONEXAO", conexao().toUtf8());
            // the call that meets the broken session fails with its text and closes the connection
            EXPECT_FALSE(c.works());
            EXPECT_FALSE(ensureDataModule().adcControlePedido.connected());
            EXPECT_TRUE(c.works());
        }
        // the failure text of a lost connection is the database's, in our sentence
        ASSERT_TRUE(server.restartOn(server.port(), &log)) << log.toStdString();
        const auto failed = getPedidoFinalizado(QStringLiteral("0001"));
        ASSERT_TRUE(failed.isFailure());
        EXPECT_TRUE(failed.failureText().startsWith(QStringLiteral("Erro no banco de dados"))) << failed.failureText().toStdString();
        EXPECT_TRUE(getPedidoFinalizado(QStringLiteral("0001")).isPacket());
    }

    ensureDataModule().adcControlePedido.close();
    qunsetenv("KIV_CONEXAO");
}

} // namespace
