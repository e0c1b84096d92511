/*
 * Checks how SQL text, parameters and results pass between a program and the database. The
 * placeholder parser and the SQLite date-time reader are called directly, over tables of cases.
 * The other tests run Query and Connection against a real SQLite file in a temporary folder. A
 * Query gets its text with setSql() and its values with setParam(), then execute() for a change,
 * open() with value() for the current row, or packet() for a whole result with column types.
 */
#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// names has one entry for each "?" of expected, in the same order and in upper case. A name used
// three times is listed three times, since each position needs its own bound value.
struct PlaceholderCase
{
    const char *sql;
    const char *expected;
    QStringList names;
};

class PlaceholderTest : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTest, TurnsNamesIntoPositionsAndKeepsTheRest)
{
    const auto &c = GetParam();
    const Query::Placeholders parsed = Query::parsePlaceholders(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected));
    EXPECT_EQ(parsed.names, c.names);
}

// A colon opens a name only in plain SQL. It is left alone inside quotes and comments, in "::" and
// ":=", and before a blank. In ":D::timestamp" the first colon gives the parameter D and the
// double one stays as the cast. In 'it''s :NOT' the doubled quote does not end the literal, so
// :NOT is still text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderTest,
    ::testing::Values(
        PlaceholderCase{"SELECT 1", "SELECT 1", {}},
        PlaceholderCase{"WHERE A = :P_A AND B = :p_b", "WHERE A = ? AND B = ?", {"P_A", "P_B"}},
        PlaceholderCase{"WHERE A = :X OR B = :x OR C = :X", "WHERE A = ? OR B = ? OR C = ?", {"X", "X", "X"}},
        PlaceholderCase{"WHERE A = ':NOT' AND B = :YES", "WHERE A = ':NOT' AND B = ?", {"YES"}},
        PlaceholderCase{"WHERE A = 'it''s :NOT' AND B=:YES", "WHERE A = 'it''s :NOT' AND B=?", {"YES"}},
        PlaceholderCase{"SELECT \"col:NOT\" FROM T WHERE A=:Y", "SELECT \"col:NOT\" FROM T WHERE A=?", {"Y"}},
        PlaceholderCase{"SELECT CAST(:D AS DATE)::text, x::int", "SELECT CAST(? AS DATE)::text, x::int", {"D"}},
        PlaceholderCase{"SELECT :D::timestamp", "SELECT ?::timestamp", {"D"}},
        PlaceholderCase{"BEGIN v := :A; END", "BEGIN v := ?; END", {"A"}},
        PlaceholderCase{"SELECT 1 -- :NOT here\nWHERE :YES", "SELECT 1 -- :NOT here\nWHERE ?", {"YES"}},
        PlaceholderCase{"SELECT /* :NOT */ :A1_B", "SELECT /* :NOT */ ?", {"A1_B"}},
        PlaceholderCase{"SELECT '10:30', :A", "SELECT '10:30', ?", {"A"}},
        PlaceholderCase{"SELECT a : b", "SELECT a : b", {}}));

// The reading that SQLite date-time texts had before they were read at fixed positions: the four
// forms tried one after another, with a blank or the ISO "T" before the time. Kept here as the
// reference the fixed reading must agree with.
QDateTime readByFormats(const QString &text)
{
    // A format must fit the whole text, so at most one of the two separators and one of the
    // lengths can match. A date alone gives the start of that day, and a text that fits no format
    // gives an invalid value.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                               "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss.zzz", "yyyy-MM-dd'T'HH:mm"}) {
        const QDateTime value = QDateTime::fromString(text, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    return {};
}

// Local time in another zone for the life of one test.
class TimeZoneScope
{
public:
    // Both members are filled before the body overwrites TZ, so they hold the caller's setting.
    // The variable belongs to the whole process, so the object has to live for as long as local
    // times are computed in the zone.
    explicit TimeZoneScope(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read; tzset() makes it read TZ again.
        tzset();
    }
    ~TimeZoneScope()
    {
        // A TZ that was unset is not the same as an empty one, so it is removed again and not set
        // to an empty text.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

struct DateTimeTextCase
{
    // A zone name as TZ takes it. The summer-time cases depend on the system's zone data knowing
    // it.
    const char *zone;
    const char *text;
    const char *expected; ///< ISO form with milliseconds and the offset from UTC, "" for no value
};

// Writes the offset in force at that very moment, so in Europe/Berlin a winter time ends in +01:00
// and a summer time in +02:00. An invalid value gives an empty text, which is how the cases mark a
// refusal.
QString isoWithOffset(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // The offset is in seconds east of UTC. The sign is printed on its own and the rest computed
    // from the absolute value: -7200 gives '-', 7200 / 3600 = 2 and 0 minutes, so "-02:00".
    const int offset = value.offsetFromUtc();
    return value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
         + QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', qAbs(offset) / 3600, qAbs(offset) % 3600 / 60);
}

class SqliteDateTimeTest : public ::testing::TestWithParam<DateTimeTextCase> {};

TEST_P(SqliteDateTimeTest, ReadsAsTheFourFormsDid)
{
    const auto &c = GetParam();
    // Must stand before the two readings and stay until the offsets are compared, since all of
    // them work in local time.
    const TimeZoneScope zone(c.zone);
    const QString text = QString::fromUtf8(c.text);
    const QDateTime read = Query::parseSqliteDateTime(text);
    const QDateTime reference = readByFormats(text);
    EXPECT_EQ(isoWithOffset(read), QString::fromUtf8(c.expected));
    // Stops here if only one reading accepted the text, as the comparisons below need two valid
    // values.
    ASSERT_EQ(read.isValid(), reference.isValid());
    if (read.isValid()) {
        // Equality of two date-times compares the moment only. The time specification and the
        // offset are therefore checked separately, or a value in UTC could pass for one in local
        // time.
        EXPECT_EQ(read, reference);
        EXPECT_EQ(read.timeSpec(), reference.timeSpec());
        EXPECT_EQ(read.offsetFromUtc(), reference.offsetFromUtc());
    }
}

// The full-width digit is written as two adjacent literals because a hex escape takes in every hex
// digit that follows: joined, the "026" would become part of the last escape. In the São Paulo
// cases midnight of 2018-11-04 does not exist: the text "00:00" is refused, while the date alone
// starts at 01:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqliteDateTimeTest,
    ::testing::Values(
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30", "2026-12-18T10:20:30.000+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.123", "2026-12-18T10:20:30.123+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.000", "2026-12-18T10:20:30.000+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18 10:20", "2026-12-18T10:20:00.000+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18", "2026-12-18T00:00:00.000+00:00"},
        DateTimeTextCase{"UTC", "2024-02-29 23:59:59.999", "2024-02-29T23:59:59.999+00:00"},
        DateTimeTextCase{"UTC", "0999-01-01", "0999-01-01T00:00:00.000+00:00"},
        DateTimeTextCase{"UTC", "-2026-12-18 10:20", "-2026-12-18T10:20:00.000+00:00"},
        // bad digits
        DateTimeTextCase{"UTC", "2026-12-1x 10:20:30", ""},
        DateTimeTextCase{"UTC", "2026-12-18 1a:20:30", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.12x", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:+3", ""},
        DateTimeTextCase{"UTC", "2026-12-18 -1:20:30", ""},
        DateTimeTextCase{"UTC", "+2026-12-18", ""},
        DateTimeTextCase{"UTC", "\xef\xbc\x92" "026-12-18", ""},       // a full-width digit
        DateTimeTextCase{"UTC", "2026-12-1\xd9\xa2" " 10:20:30", ""}, // an Arabic-Indic digit
        // wrong lengths and separators
        DateTimeTextCase{"UTC", "", ""},
        DateTimeTextCase{"UTC", "2026-1-18", ""},
        DateTimeTextCase{"UTC", "2026-12-8 10:20:30", ""},
        DateTimeTextCase{"UTC", "2026-12-18 1:20:30", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:3", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.1", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.12", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.1234", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30.", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10", ""},
        DateTimeTextCase{"UTC", " 2026-12-18 10:20:30", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30 ", ""},
        DateTimeTextCase{"UTC", "2026-12-18T10:20:30", "2026-12-18T10:20:30.000+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18T10:20:30.123", "2026-12-18T10:20:30.123+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18T10:20", "2026-12-18T10:20:00.000+00:00"},
        DateTimeTextCase{"UTC", "2026-12-18t10:20:30", ""},
        DateTimeTextCase{"UTC", "2026-12-18T10:20:30Z", ""},
        DateTimeTextCase{"UTC", "2026-12-18 10:20:30,123", ""},
        DateTimeTextCase{"UTC", "2026/12/18", ""},
        DateTimeTextCase{"UTC", "10000-01-01", ""},
        DateTimeTextCase{"UTC", "-999-01-01", ""},
        // dates and times that do not exist
        DateTimeTextCase{"UTC", "2026-02-30 10:00:00", ""},
        DateTimeTextCase{"UTC", "2026-02-29", ""},
        DateTimeTextCase{"UTC", "2026-13-01", ""},
        DateTimeTextCase{"UTC", "2026-00-10", ""},
        DateTimeTextCase{"UTC", "2026-12-00", ""},
        DateTimeTextCase{"UTC", "0000-01-01", ""},
        DateTimeTextCase{"UTC", "2026-12-18 24:00:00", ""},
        DateTimeTextCase{"UTC", "2026-12-18 23:60", ""},
        DateTimeTextCase{"UTC", "2026-12-18 23:59:60", ""},
        // summer time: the hour skipped is no time; the hour repeated is its first pass; a day
        // whose midnight is skipped starts at the first hour it has
        DateTimeTextCase{"Europe/Berlin", "2026-03-29 02:30:00", ""},
        DateTimeTextCase{"Europe/Berlin", "2026-03-29 02:30", ""},
        DateTimeTextCase{"Europe/Berlin", "2026-03-29 03:00:00", "2026-03-29T03:00:00.000+02:00"},
        DateTimeTextCase{"Europe/Berlin", "2026-10-25 02:30:00", "2026-10-25T02:30:00.000+02:00"},
        DateTimeTextCase{"America/Sao_Paulo", "2018-11-04 00:30:00", ""},
        DateTimeTextCase{"America/Sao_Paulo", "2018-11-04 00:00", ""},
        DateTimeTextCase{"America/Sao_Paulo", "2018-11-04", "2018-11-04T01:00:00.000-02:00"},
        DateTimeTextCase{"America/Sao_Paulo", "2018-11-04 01:00:00", "2018-11-04T01:00:00.000-02:00"}));

// Gives each test its own database file with an empty table T and an open connection, so no test
// sees rows of another.
class SqliteQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Connection::Settings s;
        s.driver = QStringLiteral("QSQLITE");
        s.databaseName = dir.filePath(QStringLiteral("t.db"));
        connection.setSettings(s);
        connection.open();
        // The declared types matter to the packet test: REAL and INTEGER columns have to come back
        // as Float and Integer, while both date-time results come from columns declared TEXT.
        connection.execute(QStringLiteral("CREATE TABLE T (CD VARCHAR(10), QT REAL, NR INTEGER, DTX TEXT, DS TEXT)"));
    }

    // Declared before the connection and so destroyed after it: the folder with the database file
    // outlives the connection that uses it.
    QTemporaryDir dir;
    Connection connection;
};

TEST_F(SqliteQueryTest, RepeatedNameBindsOneValueAndPacketKeepsTypesAndOrder)
{
    Query insert(connection);
    // :cd and :CD are one parameter, since names ignore case. A single setParam() fills both the
    // CD and the DS column.
    insert.setSql(QStringLiteral("INSERT INTO T (CD, QT, NR, DTX, DS) VALUES (:cd, :qt, :nr, :dt, :CD)"));
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    insert.setParam(QStringLiteral("CD"), QStringLiteral("007"));
    insert.setParam(QStringLiteral("qt"), 2.5);
    insert.setParam(QStringLiteral("NR"), 42);
    insert.setParam(QStringLiteral("DT"), when);
    EXPECT_EQ(insert.execute(), 1);
    // Parameters keep their values between runs. Only CD and DT are set anew, so the second row
    // takes 2.5 and 42 from the first; the empty variant stores a null.
    insert.setParam(QStringLiteral("CD"), QStringLiteral("008"));
    insert.setParam(QStringLiteral("DT"), QVariant());
    EXPECT_EQ(insert.execute(), 1);

    Query raw(connection);
    raw.setSql(QStringLiteral("SELECT DTX, DS FROM T WHERE CD = '007'"));
    raw.open();
    EXPECT_EQ(raw.value(QStringLiteral("DS")).toString(), QStringLiteral("007"));
    // value() also finds its column without regard to case, and the stored text gives back the
    // same moment that was bound.
    EXPECT_EQ(raw.value(QStringLiteral("dtx")).toDateTime(), when);

    Query select(connection);
    // CD is selected twice on purpose: the packet has to keep both columns, in select order and
    // under the same name.
    select.setSql(QStringLiteral("SELECT CD, QT, NR, DTX AS DTPEDIDO, CD, DS AS Data FROM T WHERE CD >= :A ORDER BY CD"));
    select.setParam(QStringLiteral("a"), QStringLiteral("000"));
    const DataPacket p = select.packet();
    ASSERT_EQ(p.columns.size(), 6);
    const QStringList names = {"CD", "QT", "NR", "DTPEDIDO", "CD", "Data"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(p.columns[i].name, names[i]);
    EXPECT_EQ(p.columns[0].type, FieldType::String);
    EXPECT_EQ(p.columns[1].type, FieldType::Float);
    EXPECT_EQ(p.columns[2].type, FieldType::Integer);
    EXPECT_EQ(p.columns[3].type, FieldType::DateTime);
    // DS is declared TEXT and holds "007", so neither the declaration nor the content speaks of a
    // date. What is left to make it a DateTime column is the name Data it has in the result.
    EXPECT_EQ(p.columns[5].type, FieldType::DateTime);
    // Only a lower bound: the width must at least hold the three characters of "007".
    EXPECT_GE(p.columns[0].size, 3);
    ASSERT_EQ(p.rows.size(), 2);
    EXPECT_EQ(p.rows[0][1].toDouble(), 2.5);
    EXPECT_EQ(p.rows[0][2].toLongLong(), 42);
    EXPECT_EQ(p.rows[0][3].toDateTime(), when);
    EXPECT_TRUE(p.rows[1][3].isNull());
    EXPECT_EQ(p.rows[1][4].toString(), QStringLiteral("008"));
}

TEST_F(SqliteQueryTest, QueryStaysUsableAcrossReconnectAndSqlChange)
{
    Query q(connection);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM T WHERE CD = :CD"));
    q.setParam(QStringLiteral("CD"), QStringLiteral("x"));
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("N")).toInt(), 0);
    // A statement prepared in the closed session cannot serve the new one, so the next open() has
    // to prepare it again. The text and the value of CD stay with the Query: the same object now
    // counts the row inserted after the reconnect.
    connection.close();
    connection.open();
    connection.execute(QStringLiteral("INSERT INTO T (CD) VALUES ('x')"));
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("N")).toInt(), 1);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM T WHERE CD <> :CD"));
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("N")).toInt(), 0);
}

TEST_F(SqliteQueryTest, FailuresCarryTheDatabaseText)
{
    Query q(connection);
    q.setSql(QStringLiteral("SELECT NOPE FROM T"));
    try {
        q.open();
        FAIL() << "no failure";
    } catch (const DatabaseFailure &f) {
        // The database's own words must reach the caller; here they name the unknown column.
        EXPECT_TRUE(f.message().contains(QStringLiteral("NOPE"))) << f.what();
        // An error in the statement must not be taken for a lost session, which would be a reason
        // to reconnect.
        EXPECT_FALSE(f.connectionLost());
    }
    q.setSql(QStringLiteral("SELECT CD FROM T"));
    q.open();
    // A result without rows opens normally and stands at eof at once. Asking for a value there is
    // a failure, not a null.
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.value(QStringLiteral("CD")), Failure);
}

// SQLite's driver reports a failed step (a broken constraint) as a connection error: it is a
// failure of the statement, and the open transaction and session go on.
TEST_F(SqliteQueryTest, ConstraintFailureIsNoLostConnection)
{
    connection.execute(QStringLiteral("CREATE TABLE U (CD VARCHAR(10) PRIMARY KEY)"));
    connection.execute(QStringLiteral("INSERT INTO U (CD) VALUES ('1')"));
    connection.beginTransaction();
    // Both statements try to store a second '1', once as a literal and once by copying the table
    // into itself, so the two ways of inserting are reported alike.
    for (const char *sql : {"INSERT INTO U (CD) VALUES ('1')", "INSERT INTO U (CD) SELECT CD FROM U"}) {
        SCOPED_TRACE(sql);
        Query insert(connection);
        insert.setSql(QString::fromLatin1(sql));
        try {
            insert.execute();
            FAIL() << "no failure";
        } catch (const DatabaseFailure &f) {
            EXPECT_TRUE(f.message().contains(QStringLiteral("UNIQUE"))) << f.what();
            EXPECT_FALSE(f.connectionLost()) << f.what();
        }
    }
    // Works only if the session survived the two failures. It runs inside the transaction begun
    // before them, so the rollback has to take it away again.
    connection.execute(QStringLiteral("INSERT INTO U (CD) VALUES ('2')"));
    connection.rollback();
    Query count(connection);
    count.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM U"));
    count.open();
    // Only the '1' inserted before the transaction is left. A count of 2 would mean that '2' had
    // been stored outside the transaction.
    EXPECT_EQ(count.value(QStringLiteral("N")).toInt(), 1);
}

TEST_F(SqliteQueryTest, RollbackUndoesAndCommitKeeps)
{
    connection.beginTransaction();
    EXPECT_TRUE(connection.inTransaction());
    connection.execute(QStringLiteral("INSERT INTO T (CD) VALUES ('a')"));
    connection.rollback();
    // A rollback ends the transaction, so a new one has to be begun before 'b' can be committed.
    connection.beginTransaction();
    connection.execute(QStringLiteral("INSERT INTO T (CD) VALUES ('b')"));
    connection.commit();
    EXPECT_FALSE(connection.inTransaction());
    Query q(connection);
    q.setSql(QStringLiteral("SELECT CD FROM T"));
    const DataPacket p = q.packet();
    ASSERT_EQ(p.rows.size(), 1);
    // 'a' went with the rollback and 'b' stayed with the commit, so the single row tells the two
    // apart.
    EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("b"));
}

TEST_F(SqliteQueryTest, KindComesFromTheDriver)
{
    // The fixture sets only a driver name and a file; the kind is derived from QSQLITE.
    EXPECT_EQ(connection.kind(), DbKind::SQLite);
}

TEST(ConnectionTest, HooksRunAroundEveryConnect)
{
    QTemporaryDir dir;
    Connection connection;
    QStringList calls;
    // No settings are given before open(), so the connection can only succeed if this hook runs
    // before they are used.
    connection.beforeConnect = [&](Connection &c) {
        calls << QStringLiteral("before");
        Connection::Settings s;
        s.driver = QStringLiteral("QSQLITE");
        s.databaseName = dir.filePath(QStringLiteral("h.db"));
        c.setSettings(s);
    };
    // Records whether the connection is already open when the hook runs, since code in it may want
    // to run statements.
    connection.afterConnect = [&](Connection &c) { calls << (c.connected() ? QStringLiteral("after-open") : QStringLiteral("after-closed")); };
    connection.open();
    // Opening an open connection does nothing and calls neither hook. Three open() calls with one
    // close() between them therefore leave two pairs in the list, not three.
    connection.open();
    connection.close();
    EXPECT_FALSE(connection.connected());
    connection.open();
    EXPECT_EQ(calls, (QStringList{"before", "after-open", "before", "after-open"}));
}

} // namespace
