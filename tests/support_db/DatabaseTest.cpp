/*
 * Runs the database layer against a real SQLite and a real PostgreSQL database: value binding,
 * transactions, order numbering, per-database SQL forms and session settings. The parameterised
 * tests get a database of their own from the fixture and reach it through its helpers for plain
 * statements, or through a Query or numbering object on its connection. Where a result must be
 * seen from outside the session, or sessions must compete, a test opens a second connection to the
 * same database. The last tests need PostgreSQL alone and end a session from the server's side to
 * see how the loss is reported and how the next open recovers.
 */
#include "common/db/TestDatabase.h"
#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "support/ConnectionString.h"
#include "support/TADOSqlStorage.h"
#include "support/TdtmKivProxCodigo.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <thread>

using Platform::DbKind;

namespace {

// GoogleTest builds a new fixture object for each test and parameter, so every test starts on its
// own database and the unique_ptr lets go of it afterwards. Tests can therefore insert fixed keys
// without clearing up.
class DatabaseTest : public ::testing::TestWithParam<DbKind>
{
protected:
    void SetUp() override { db = TestDatabase::create(GetParam()); }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(DatabaseTest, DateTimesRoundTripAndCompareAsDateTimes)
{
    // Central European clocks jump from 02:00 to 03:00 that night, so 02:30:15 is a wall-clock
    // time that a conversion between zones could move.
    const QDateTime when(QDate(2024, 3, 31), QTime(2, 30, 15)); // a DST change night in Europe
    db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DTPEDIDOKIV, QTMAXPEDKIV) VALUES (:F, :N, :D, :Q)"),
             {{"F", "0001"}, {"N", "0000000001"}, {"D", when}, {"Q", "30"}});
    Platform::Query q(db->connection());
    // The half-open window runs from 02:30:14 up to, but not including, 02:30:16. Parameters bound
    // in another form than the stored value would miss the row or compare wrongly.
    q.setSql(QStringLiteral("SELECT DTPEDIDOKIV, NRPEDIDOKIV FROM PEDIDOKIV WHERE DTPEDIDOKIV >= :A AND DTPEDIDOKIV < :B"));
    q.setParam(QStringLiteral("A"), when.addSecs(-1));
    q.setParam(QStringLiteral("B"), when.addSecs(1));
    const Platform::DataPacket p = q.packet();
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.columns[0].name, QStringLiteral("DTPEDIDOKIV"));
    EXPECT_EQ(p.columns[0].type, Platform::FieldType::DateTime);
    EXPECT_EQ(p.rows[0][0].toDateTime(), when);
    EXPECT_EQ(p.columns[1].type, Platform::FieldType::String);
    EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("0000000001"));
}

TEST_P(DatabaseTest, DoubleAndNullBind)
{
    // 1.5 has an exact binary form, so a difference on reading back comes from the binding and not
    // from rounding. The empty QVariant has to arrive as SQL NULL, since the IS NULL count below
    // would not find an empty text on these databases.
    db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, QTPRODPEKIV, TXPRODPED) VALUES ('1', '1', '1', :Q, :T)"),
             {{"Q", 1.5}, {"T", QVariant()}});
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT QTPRODPEKIV FROM ITPEDIDOKIV")).toDouble(), 1.5);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE TXPRODPED IS NULL")).toInt(), 1);
}

TEST_P(DatabaseTest, RollbackUndoesCommitKeeps)
{
    auto &c = db->connection();
    c.beginTransaction();
    db->exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO) VALUES ('A')"));
    c.rollback();
    c.beginTransaction();
    db->exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO) VALUES ('B')"));
    c.commit();
    EXPECT_FALSE(c.inTransaction());
    // A second session sees committed rows only, so finding B here shows that the commit reached
    // the database and was not just visible to its own session.
    auto other = db->newConnection();
    Platform::Query q(*other);
    q.setSql(QStringLiteral("SELECT CDPRODUTO FROM PRODUTO"));
    const Platform::DataPacket p = q.packet();
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("B"));
}

TEST_P(DatabaseTest, NumbersAreConsecutivePerBranchAndFollowTheTransaction)
{
    Support::TdtmKivProxCodigo numbering(db->connection());
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000001"));
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000002"));
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0002"), 1), QStringLiteral("0000000001"));
    // The second argument is how many numbers to take, and the first of the block is returned: a
    // draw of 3 gives 3 and reserves 3, 4 and 5, so the next draw gives 6.
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 3), QStringLiteral("0000000003"));
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000006"));
    // The draw belongs to the caller's transaction: number 7 goes back with the rollback and is
    // drawn again, leaving no gap.
    db->connection().beginTransaction();
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000007"));
    db->connection().rollback();
    EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), QStringLiteral("0000000007"));
    // A draw of no numbers is refused with a Failure instead of returning a number that was not
    // reserved.
    EXPECT_THROW(numbering.PrxPedidoKiv(QStringLiteral("0001"), 0), Platform::Failure);
}

// A counter reset or lowered by hand, or never written, must not hand out a number in use.
TEST_P(DatabaseTest, TheDrawPassesEveryNumberTheBranchStagedOrKeptInItsHistory)
{
    struct Case
    {
        const char *name;
        const char *counter;   // "" for no counter row
        QStringList staged;    // numbers of branch 0001 in PEDIDOKIV
        QStringList history;   // numbers of branch 0001 in PEDIDOKIVHIST
        const char *expected;
    };
    // The expected number is one above the highest of counter, open orders and history of the
    // branch. With counter 40, order 12 and history 20 it is 41; with no counter, order 2 and
    // history 30 it is 31.
    const QList<Case> cases = {
        {"counter deleted, orders open", "", {"0000000007", "0000000012"}, {}, "0000000013"},
        {"counter lowered below the open orders", "3", {"0000000012"}, {}, "0000000013"},
        {"counter ahead of every order", "40", {"0000000012"}, {"0000000020"}, "0000000041"},
        {"history ahead of the open orders", "", {"0000000002"}, {"0000000030"}, "0000000031"},
        {"a key that is no number is passed over", "", {}, {"0000000005", "A000000009"}, "0000000006"},
        {"another branch's numbers do not count", "", {}, {}, "0000000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the one database of this test, so rows left by the previous case would
        // raise the next one's result.
        for (const char *table : {"KIVNUMERACAO", "PEDIDOKIV", "PEDIDOKIVHIST"})
            db->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Present in every case: if branch 0002 were counted for branch 0001, no draw could come
        // out below 901.
        db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV) VALUES ('0002', '0000000900')"));
        if (*c.counter)
            db->exec(QStringLiteral("INSERT INTO KIVNUMERACAO (CDFILIAL, NRULTPEDKIV) VALUES ('0001', :N)"),
                     {{"N", QString::fromLatin1(c.counter).toLongLong()}});
        for (const QString &n : c.staged)
            db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV) VALUES ('0001', :N)"), {{"N", n}});
        for (const QString &n : c.history)
            db->exec(QStringLiteral("INSERT INTO PEDIDOKIVHIST (CDFILIAL, NRPEDIDOKIV, DTFINPEDKIV) VALUES ('0001', :N, :T)"),
                     {{"N", n}, {"T", QDateTime(QDate(2027, 1, 4), QTime(10, 0))}});
        Support::TdtmKivProxCodigo numbering(db->connection());
        EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), QLatin1String(c.expected));
        // and the counter follows: the next draw is the one after
        const QString next = QStringLiteral("%1").arg(QString::fromLatin1(c.expected).toLongLong() + 1, 10, 10, QLatin1Char('0'));
        // The test stores no order under the first number, so only the advanced counter can move
        // the second draw on, for example from 13 to 14.
        EXPECT_EQ(numbering.PrxPedidoKiv(QStringLiteral("0001"), 1), next);
    }
}

TEST_P(DatabaseTest, TwoConnectionsDrawingAtOnceNeverShareANumber)
{
    constexpr int perThread = 40;
    // Each thread appends to its own slot, and the lists are read only after both joins, so they
    // need no lock.
    QList<QString> drawn[2];
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    auto work = [&](int slot) {
        // An exception leaving a std::thread's function would end the whole test program, so it is
        // turned into a recorded failure here.
        try {
            // Opened inside the thread that uses it, because a Qt SQL connection may only be used
            // from the thread that created it.
            auto connection = db->newConnection();
            Support::TdtmKivProxCodigo numbering(*connection);
            ++ready;
            while (ready < 2) {}
            for (int i = 0; i < perThread; ++i) {
                // inside a transaction, as the import draws
                connection->beginTransaction();
                // The number is final only at the commit below. Until then the other session must
                // not be given the same one, which is the contention this loop produces.
                drawn[slot] << numbering.PrxPedidoKiv(QStringLiteral("0001"), 1);
                connection->commit();
            }
        } catch (const std::exception &e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    // Checked first, since a thread that stopped early has drawn fewer numbers and the counts
    // below would only blur the cause.
    ASSERT_EQ(failures, 0);
    QSet<QString> all;
    for (const auto &list : drawn)
        for (const QString &n : list)
            all.insert(n);
    // The set merges duplicates, so 80 entries from two threads of 40 draws mean that no number
    // was given twice.
    EXPECT_EQ(all.size(), 2 * perThread);
    // From an empty branch the 80th draw is 0000000080, so the block ends where a counter without
    // gaps would.
    EXPECT_TRUE(all.contains(QStringLiteral("%1").arg(2 * perThread, 10, 10, QLatin1Char('0'))));
}

TEST_P(DatabaseTest, StorageGivesTheFormOfTheDatabaseAtEveryOpening)
{
    Platform::Query q(db->connection(), QStringLiteral("adqTeste"));
    q.setSql(QStringLiteral("SELECT 'design' AS F"));
    // Declared after the query it is given a pointer to, so it is destroyed before that query.
    Support::TADOSqlStorage storage;
    storage.setADOQuery(&q);
    storage.setSQLMSSQL(QStringLiteral("SELECT 'mssql' AS F"));
    storage.setSQLORACLE(QStringLiteral("SELECT 'oracle' AS F FROM DUAL"));
    storage.setForm(DbKind::SQLite, QStringLiteral("SELECT 'sqlite' AS F"));
    storage.setForm(DbKind::PostgreSQL, QStringLiteral("SELECT 'postgresql' AS F"));
    // The MSSQL and Oracle forms are set as well, so picking a wrong form would show in the value
    // of F.
    const QString expected = GetParam() == DbKind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("F")).toString(), expected);
    // A text set after the first opening must lose to the stored form too, which shows that the
    // form is put in at each open and not just once.
    q.setSql(QStringLiteral("SELECT 'changed' AS F"));
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("F")).toString(), expected);
    // With the form for the current database emptied, opening must fail rather than run the
    // query's own text or another database's form.
    storage.setForm(GetParam(), QString());
    EXPECT_THROW(q.open(), Platform::Failure);
}

TEST_P(DatabaseTest, ColumnNamesAsTheStatementSpellsThem)
{
    Platform::Query q(db->connection());
    // PostgreSQL folds unquoted names to lower case, so the spelling has to be recovered from the
    // statement. The two NRCOMANDA columns keep the same name, without table prefix or suffix. No
    // rows are inserted, so the columns must be described for an empty result as well.
    q.setSql(QStringLiteral("SELECT P.NRPEDIDOKIV, I.NRCOMANDA, P.NRCOMANDA, COUNT(*) AS Data FROM PEDIDOKIV P, ITPEDIDOKIV I GROUP BY P.NRPEDIDOKIV, I.NRCOMANDA, P.NRCOMANDA"));
    const Platform::DataPacket p = q.packet();
    ASSERT_EQ(p.columns.size(), 4);
    EXPECT_EQ(p.columns[0].name, QStringLiteral("NRPEDIDOKIV"));
    EXPECT_EQ(p.columns[1].name, QStringLiteral("NRCOMANDA"));
    EXPECT_EQ(p.columns[2].name, QStringLiteral("NRCOMANDA"));
    EXPECT_EQ(p.columns[3].name, QStringLiteral("Data"));
}

TEST_P(DatabaseTest, SessionIsSetUp)
{
    // how long a statement waits for another session's lock, in milliseconds
    qlonglong lockWait = 0;
    if (GetParam() == DbKind::SQLite) {
        // SQLite keeps this setting per connection, so each new connection has to switch it on for
        // itself.
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        // WAL needs a database file; an in-memory database would report another mode.
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1); // NORMAL
        // SQLite gives this value in milliseconds already, so it needs no conversion.
        lockWait = db->scalar(QStringLiteral("PRAGMA busy_timeout")).toLongLong();
    } else {
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT current_setting('application_name')")).toString(),
                  QStringLiteral("kiv-controle-pedidos"));
        // PostgreSQL reports the setting as text with a unit. Read as an interval and taken in
        // seconds, "5s" becomes 5 and then 5000, and "500ms" becomes 0.5 and then 500.
        lockWait = db->scalar(QStringLiteral(
            "SELECT CAST(EXTRACT(EPOCH FROM CAST(current_setting('lock_timeout') AS INTERVAL)) * 1000 AS BIGINT)")).toLongLong();
        // a session that stops talking inside a transaction is ended within seconds
        const qlonglong idle = db->scalar(QStringLiteral(
            "SELECT CAST(EXTRACT(EPOCH FROM CAST(current_setting('idle_in_transaction_session_timeout') AS INTERVAL)) "
            "* 1000 AS BIGINT)")).toLongLong();
        EXPECT_EQ(idle, Support::kTransacaoOciosaMs);
        EXPECT_GT(idle, 0);
        // A third of 15000 is 5000, so an idle transaction is ended well within one refresh.
        EXPECT_LE(idle, 15000 / 3);
        // the server ends a statement gone wrong, and the work of a board that is gone
        const auto ms = [this](const char *setting) {
            return db->scalar(QStringLiteral("SELECT CAST(EXTRACT(EPOCH FROM CAST(current_setting('%1') AS INTERVAL)) "
                                             "* 1000 AS BIGINT)").arg(QLatin1String(setting))).toLongLong();
        };
        EXPECT_EQ(ms("statement_timeout"), Support::kTempoMaximoComandoMs);
        EXPECT_EQ(ms("client_connection_check_interval"), Support::kVerificaClienteMs);
        // A silent peer is given up after about 25 seconds: 10 idle, then 3 probes 5 seconds
        // apart. PostgreSQL reads these settings as zero over a Unix-domain socket, so the test
        // connection has to use TCP.
        EXPECT_EQ(ms("tcp_keepalives_idle"), 10000);
        EXPECT_EQ(ms("tcp_keepalives_interval"), 5000);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT current_setting('tcp_keepalives_count')")).toInt(), 3);
    }
    // the same bound on every database, well under the board's refresh of 15 seconds (zero
    // would be none at all)
    EXPECT_EQ(lockWait, Support::kEsperaBloqueioMs);
    EXPECT_GT(lockWait, 0);
    EXPECT_LE(lockWait, 15000 / 3);
}

// Runs every TEST_P above once per database kind. The tests below are plain TESTs because they
// rely on PostgreSQL's own session functions and settings.
INSTANTIATE_TEST_SUITE_P(Db, DatabaseTest, kBothDatabases, dbKindName);

TEST(PostgresSessionTest, DateTimesKeepTheLocalWallClockWhateverTheServerZone)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    // a server zone far from this computer's: the stored wall clock must not shift
    const QString zone = QDateTime::currentDateTime().offsetFromUtc() > 0 ? QStringLiteral("America/Adak")
                                                                           : QStringLiteral("Pacific/Kiritimati");
    const QString database = db->scalar(QStringLiteral("SELECT current_database()")).toString();
    // Applies only to sessions started afterwards, hence the fresh connection for the insert. Such
    // a statement takes no bound parameters, so the names are put into the text.
    db->exec(QStringLiteral("ALTER DATABASE %1 SET timezone = '%2'").arg(database, zone));
    auto fresh = db->newConnection();
    const QDateTime when(QDate(2024, 7, 1), QTime(12, 0, 0));
    Platform::Query insert(*fresh);
    insert.setSql(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DTPEDIDOKIV) VALUES ('1', '1', :D)"));
    insert.setParam(QStringLiteral("D"), when);
    insert.execute();
    // The server formats the stored value itself, so an opposite shift on reading cannot hide a
    // shift made on writing.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT to_char(DTPEDIDOKIV, 'YYYY-MM-DD HH24:MI:SS') FROM PEDIDOKIV")).toString(),
              QStringLiteral("2024-07-01 12:00:00"));
}

/// The connection string of a test database through Debian's PostgreSQL ODBC driver.
QString odbcConnectionString(const TestDatabase &db)
{
    const Platform::Connection::Settings s = Support::parseConnectionString(db.connectionString());
    return QStringLiteral("Provider=ODBC;Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4")
        .arg(s.host.isEmpty() ? QStringLiteral("127.0.0.1") : s.host)
        .arg(s.port > 0 ? s.port : 5432)
        .arg(s.databaseName, s.user);
}

/// Ends the connection's session from the server's side and waits until it is gone.
void terminateBackend(TestDatabase &db, Platform::Connection &victim)
{
    qlonglong backend = 0;
    {
        // gone before the session is: a statement dropped afterwards would meet the loss first
        Platform::Query pid(victim);
        pid.setSql(QStringLiteral("SELECT pg_backend_pid() AS PID"));
        pid.open();
        backend = pid.value(QStringLiteral("PID")).toLongLong();
    }
    // Sent over the test database's own session, which has to outlive the victim to watch it go.
    // The cast is needed because the id is bound as a 64-bit number and the function takes an
    // integer.
    db.exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:P AS integer))"), {{"P", backend}});
    // the server ends the backend on its own time: wait until it is gone
    while (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = CAST(:P AS integer)"), {{"P", backend}}).toInt() > 0)
        QThread::msleep(20);
}

/// The next query fails as a lost connection, and the one after connects anew.
void expectLostThenReconnected(Platform::Connection &victim)
{
    // The same Query object is used before and after the loss, so reopening it must be enough to
    // recover, without setting it up again.
    Platform::Query q(victim);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM PRODUTO"));
    try {
        q.open();
        // Reached if the loss was hidden by a silent retry; it must surface once, so that the
        // caller learns its session is gone.
        FAIL() << "query on a terminated connection succeeded";
    } catch (const Platform::DatabaseFailure &f) {
        EXPECT_TRUE(f.connectionLost()) << f.what();
        EXPECT_FALSE(f.message().isEmpty());
    }
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("N")).toInt(), 0);
}

TEST(PostgresSessionTest, TerminatedBackendShowsAsLostConnectionAndReconnects)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    auto victim = db->newConnection();
    terminateBackend(*db, *victim);
    expectLostThenReconnected(*victim);
}

TEST(PostgresSessionTest, OverOdbcALostSessionIsKnownByTheDriversStateAndReconnects)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    auto victim = TestDatabase::openConnection(odbcConnectionString(*db));
    // The kind must follow the database behind the driver, not the fact that ODBC is used to reach
    // it.
    EXPECT_EQ(victim->kind(), DbKind::PostgreSQL);
    terminateBackend(*db, *victim);
    // the server's last words went to another statement; the driver manager keeps the handle
    // open and answers "SQLPrepareW unable due to the connection lost" from then on
    QSqlQuery(QStringLiteral("SELECT 1"), victim->database());
    // The bare QSqlQuery above runs its statement on construction and takes the first error, so
    // this check meets only the driver manager's later answer.
    expectLostThenReconnected(*victim);
}

TEST(PostgresSessionTest, StatementFailureIsNotALostConnection)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    try {
        db->exec(QStringLiteral("SELECT NOPE FROM PRODUTO"));
        FAIL() << "no failure";
    } catch (const Platform::DatabaseFailure &f) {
        EXPECT_FALSE(f.connectionLost()) << f.what();
        // PostgreSQL names the unknown column in lower case, as it folds unquoted names, so the
        // comparison ignores case.
        EXPECT_TRUE(f.message().contains(QStringLiteral("nope"), Qt::CaseInsensitive)) << f.what();
    }
    // The same session still answers: outside a transaction, a failed statement leaves nothing to
    // roll back.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUTO")).toInt(), 0);
}

} // namespace
