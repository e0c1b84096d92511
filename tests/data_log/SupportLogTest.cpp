// The support log as a technician reads it: connection attempts and failures, a connection lost
// and made again, the wait for a branch's import lock, the failure texts of the service
// functions; never a password or a connection string.

#include "common/db/TestDatabase.h"
#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Log.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>

using Platform::DbKind;
using namespace Srv_Ovt05200;

namespace {

const QString password = QStringLiteral("Segr3do-Kiv-4417");

// A Qt message handler runs on whichever thread logs, and the import lock test has a second
// thread, so logLines needs a lock.
QMutex logMutex;
QStringList logLines;

// Takes the place of Qt's handler during a test. Lines of the category "kiv" are kept, and
// messages of other categories are dropped.
void keepKivLines(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "kiv") == 0) {
        QMutexLocker lock(&logMutex);
        logLines << message;
    }
}

/// The module-wide data module on a fresh database, with the log switched on and kept.
class SupportLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kiv=true"));
        // The handler replaced here is kept so that TearDown can put it back; otherwise the
        // messages of later tests would still end up in logLines.
        previous = qInstallMessageHandler(keepKivLines);
        logLines.clear();
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("kiv=false"));
        // The data module outlives the test. Left open, its connection would carry this test's
        // database into the next one.
        ensureDataModule().adcControlePedido.close();
        qunsetenv("KIV_CONEXAO");
    }

    /// Makes the data module use conexao, connecting anew; the log starts here.
    void use(const QString &conexao)
    {
        // The string is read when a connection is made, so it is set first and the open connection
        // closed after; the next service call then connects with it. The log is cleared last,
        // which keeps lines written by the close out of the counts.
        qputenv("KIV_CONEXAO", conexao.toUtf8());
        ensureDataModule().adcControlePedido.close();
        QMutexLocker lock(&logMutex);
        logLines.clear();
    }

    QString log() const
    {
        QMutexLocker lock(&logMutex);
        return logLines.join(QLatin1Char('\n'));
    }
    int count(const QString &start) const
    {
        // Counts by the start of the line, so "conectando: " does not also count the
        // "reconectando: " lines.
        QMutexLocker lock(&logMutex);
        return int(std::count_if(logLines.begin(), logLines.end(), [&](const QString &l) { return l.startsWith(start); }));
    }

    QtMessageHandler previous = nullptr;
};

TEST_F(SupportLog, LostConnectionIsLoggedAndMadeAgain)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    Suite::writeDemoData(db->connection());
    use(db->connectionString() + QStringLiteral(";Password=") + password);

    ASSERT_TRUE(getPromCombinada(QStringLiteral("0001")).isPacket());
    EXPECT_EQ(count(QStringLiteral("conectando: QPSQL")), 1) << log().toStdString();
    EXPECT_EQ(count(QStringLiteral("conectado em ")), 1) << log().toStdString();

    // The server ends the module's session, as a restart or a dropped network would.
    Platform::Query pid(ensureDataModule().adcControlePedido);
    pid.setSql(QStringLiteral("SELECT pg_backend_pid() AS PID"));
    pid.open();
    const qlonglong backend = pid.value(QStringLiteral("PID")).toLongLong();
    pid.close();
    db->exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:P AS integer))"), {{"P", backend}});
    while (db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = CAST(:P AS integer)"),
                      {{"P", backend}}).toInt() > 0)
        QThread::msleep(20);

    // the call that meets the ended session connects anew and runs once more: no failure, and
    // the log tells the loss, the second run and the new connection
    ASSERT_TRUE(getPromCombinada(QStringLiteral("0001")).isPacket());
    EXPECT_EQ(count(QStringLiteral("conexão perdida: ")), 1) << log().toStdString();
    EXPECT_EQ(count(QStringLiteral("sessão perdida enquanto ociosa; conectando de novo e repetindo: ")), 1) << log().toStdString();
    EXPECT_EQ(count(QStringLiteral("falha: ")), 0) << log().toStdString();
    EXPECT_EQ(count(QStringLiteral("reconectando: QPSQL")), 1) << log().toStdString();
    EXPECT_EQ(count(QStringLiteral("conectado em ")), 2) << log().toStdString();

    EXPECT_FALSE(log().contains(password)) << log().toStdString();
    EXPECT_FALSE(log().contains(db->connectionString())) << log().toStdString();
}

TEST_F(SupportLog, FailedConnectionIsLoggedWithoutItsSecret)
{
    // attempt is the expected start of the line that announces the connection, not the whole line.
    struct Case { const char *name; QString conexao; const char *attempt; };
    const Case cases[] = {
        // nothing listens on port 1 of the loopback
        {"PostgreSQL", QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv;Password=")
                           + password, "conectando: QPSQL kiv em 127.0.0.1:1 como kiv"},
        // an ODBC string is never written: it may hold the password under any key
        {"ODBC", QStringLiteral("Provider=ODBC;Driver={Nenhum Driver Kiv};Server=127.0.0.1;UID=kiv;PWD=") + password,
         "conectando: QODBC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with an empty log and a closed connection, so each count below is 1
        // and not a running total.
        use(c.conexao);
        EXPECT_TRUE(getPromCombinada(QStringLiteral("0001")).isFailure());
        EXPECT_EQ(count(QString::fromLatin1(c.attempt)), 1) << log().toStdString();
        EXPECT_EQ(count(QStringLiteral("falha ao conectar após ")), 1) << log().toStdString();
        EXPECT_FALSE(log().contains(password)) << log().toStdString();
        EXPECT_FALSE(log().contains(QStringLiteral("Server=127.0.0.1"))) << log().toStdString();
    }
}

TEST_F(SupportLog, ImportLockWaitIsLogged)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    Suite::writeDemoData(db->connection());
    use(db->connectionString());
    ASSERT_TRUE(getPromCombinada(QStringLiteral("0001")).isPacket()); // connected before the lock is taken

    // Another board's import holds the branch's lock until it has seen ours wait for 300 ms.
    constexpr int heldAfterSeen = 300;
    // Set by the holder thread and polled by the test's thread, hence atomic.
    std::atomic<bool> holding = false;
    // A plain string is enough, as the test reads it only after holder->wait().
    QString holderFailure;
    // The lambda captures the test's locals by reference, so the thread must have ended before the
    // test returns.
    std::unique_ptr<QThread> holder(QThread::create([&] {
        try {
            auto other = db->newConnection();
            other->beginTransaction();
            Platform::Query lock(*other);
            // The key must be the one the import takes for branch 0001, or nothing would wait. The
            // lock belongs to the transaction and lasts until the commit below.
            lock.setSql(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kiv-import-0001'))"));
            lock.open();
            lock.close();
            holding = true;
            Platform::Query waiting(*other);
            // A request not yet granted is the import waiting. The filter on the database leaves
            // out waits in other databases of the same server.
            waiting.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                          "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"));
            // Gives up after 3000 tries of 10 ms, some 30 s, and commits anyway, so an import that
            // never shows up as waiting cannot hang the test.
            for (int tries = 0; tries < 3000; ++tries) {
                waiting.open();
                const bool seen = waiting.value(QStringLiteral("N")).toInt() > 0;
                waiting.close();
                if (seen) {
                    QThread::msleep(heldAfterSeen);
                    break;
                }
                QThread::msleep(10);
            }
            other->commit();
        } catch (const std::exception &e) {
            // An exception must not leave the thread's function. The text is kept for the test's
            // thread, and holding is set so that its polling loop ends.
            holderFailure = QString::fromUtf8(e.what());
            holding = true;
        }
    }));
    holder->start();
    while (!holding)
        QThread::msleep(5);

    QString setor;
    const Support::ServiceResult result = getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
    // Comes before the first assertion: a failing ASSERT returns at once and would destroy the
    // locals the thread still uses.
    holder->wait();
    ASSERT_TRUE(holderFailure.isEmpty()) << holderFailure.toStdString();
    ASSERT_FALSE(result.isFailure()) << result.failureText().toStdString();

    // The log is one joined text, so the multiline option is needed for ^ and $ to match at each
    // line. The group captures the milliseconds waited.
    static const QRegularExpression line(QStringLiteral("^trava da importação da filial 0001 obtida em (\\d+) ms$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(log());
    ASSERT_TRUE(match.hasMatch()) << log().toStdString();
    // The wait lasted at least as long as the other import held the lock after seeing it.
    EXPECT_GE(match.captured(1).toInt(), heldAfterSeen) << log().toStdString();
}

// No other session competes for the file here, so the line is expected with every lock taken, not
// just after a wait.
TEST_F(SupportLog, SqliteWriteLockIsLoggedAtEveryImport)
{
    auto db = TestDatabase::create(DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    use(db->connectionString());
    QString setor;
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isFailure());
    // twice a call: the import's transaction and the clean-up's
    EXPECT_EQ(count(QStringLiteral("trava de escrita do SQLite obtida em ")), 4) << log().toStdString();
    // Both calls share one connection, so it is announced once.
    EXPECT_EQ(count(QStringLiteral("conectando: QSQLITE ")), 1) << log().toStdString();
}

struct NoiseCase
{
    const char *name;
    const char *rules;
    bool driverNotices;
};

class ProgramLog : public ::testing::TestWithParam<NoiseCase>
{
protected:
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QStringLiteral("kiv=false"));
        ensureDataModule().adcControlePedido.close();
        qunsetenv("KIV_CONEXAO");
    }
};

// A program's log through a connection the server ends, with a board's prepared statements
// open: every message dated; the PostgreSQL driver's English notice of each statement it cannot
// free on the broken connection left out, unless the debug lines are asked for.
TEST_P(ProgramLog, LeavesOutTheDriversNoticesOfALostConnection)
{
    const NoiseCase c = GetParam();
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    Suite::writeDemoData(db->connection());
    qputenv("KIV_CONEXAO", db->connectionString().toUtf8());
    ensureDataModule().adcControlePedido.close();
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Platform::useProgramLog(out);
    QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));

    QString setor;
    ASSERT_TRUE(getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isPacket());
    ASSERT_TRUE(getPromCombinada(QStringLiteral("0001")).isPacket());
    Platform::Query pid(ensureDataModule().adcControlePedido);
    pid.setSql(QStringLiteral("SELECT pg_backend_pid() AS PID"));
    pid.open();
    const qlonglong backend = pid.value(QStringLiteral("PID")).toLongLong();
    pid.close();
    db->exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:P AS integer))"), {{"P", backend}});
    while (db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = CAST(:P AS integer)"),
                      {{"P", backend}}).toInt() > 0)
        QThread::msleep(20);
    // the first call meets the broken session, and may connect anew by itself
    getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
    const bool again = getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isPacket();
    ensureDataModule().adcControlePedido.close();
    qWarning("a notice of the program's own");

    qInstallMessageHandler(nullptr);
    std::fflush(out);
    std::rewind(out);
    QByteArray text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, qsizetype(n));
    std::fclose(out);
    const QString log = QString::fromUtf8(text);
    EXPECT_TRUE(again) << log.toStdString();
    EXPECT_EQ(log.contains(QStringLiteral("Unable to free statement")), c.driverNotices) << log.toStdString();
    static const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    int lines = 0;
    for (const QString &line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // a message of several lines: its first dated, the others indented under it
        if (line.startsWith(QLatin1String("    ")))
            continue;
        ++lines;
        EXPECT_TRUE(dated.match(line).hasMatch()) << line.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("a notice of the program's own"))) << log.toStdString();
    EXPECT_GE(lines, 1);
}

INSTANTIATE_TEST_SUITE_P(Log, ProgramLog,
                         ::testing::Values(NoiseCase{"ByDefault", "", false},
                                           NoiseCase{"DebugLinesAsked", "kiv=true", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A line without an entry date is staged with the table's opening as its clock, and the log says
// so once: at the staging, not at every refresh after it.
TEST_F(SupportLog, ALineWithoutADateIsLoggedOnceWhenStaged)
{
    auto db = TestDatabase::create(DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    const QDateTime abertura(QDate::currentDate(), QTime(0, 1));
    db->exec(QStringLiteral("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, NRMESA, CDLOJA, DTHRABERMESA) "
                            "VALUES ('0001', '7', '12', '001', :A)"),
             {{"A", abertura}});
    db->exec(QStringLiteral("INSERT INTO COMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, DSCOMANDA, IDSTCOMANDA) "
                            "VALUES ('0001', '7', '1', 'RES 07', 'A')"));
    db->exec(QStringLiteral("INSERT INTO ITCOMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, NRSEQPRODCUP, "
                            "CDPRODUTO, QTPRODCOMVEN, DTHRINCOMVEN, IDSTPRCOMVEN) VALUES ('0001', '7', '1', '1', '700', "
                            "'1001', 1, NULL, '1')"));
    use(db->connectionString());
    QString setor;
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isFailure());
    EXPECT_EQ(count(QStringLiteral("linha sem data legível (nula) no pedido 0000000001 da filial 0001")), 1) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("conta desde a abertura da mesa (%1)").arg(abertura.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))))
        << log().toStdString();
}

} // namespace
