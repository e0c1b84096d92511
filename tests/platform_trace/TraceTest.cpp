/*
 * Checks what the statement trace of Query is told and what its statement counter counts, on a
 * temporary SQLite database. The trace is set through a static function and is not tied to one
 * Query, so the fixture sets it only when a test asks and clears it after each test. Statements
 * run by the connection itself are seen too, transaction control included.
 */
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

struct Seen
{
    QString sql;
    QVariantList values;
};

class TraceTest : public ::testing::Test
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
        connection.execute(QStringLiteral("CREATE TABLE T (CD VARCHAR(10), NR INTEGER)"));
    }
    // The trace holds this fixture's address and would otherwise outlive it.
    void TearDown() override { Query::setTrace({}); }

    void trace()
    {
        Query::setTrace([this](const QString &sql, const QVariantList &values) { seen.append({sql, values}); });
    }

    QTemporaryDir dir;
    Connection connection;
    QList<Seen> seen;
};

TEST_F(TraceTest, SeesEveryStatementWithItsValuesInPlaceholderOrder)
{
    Query insert(connection);
    insert.setSql(QStringLiteral("INSERT INTO T (CD, NR) VALUES (:CD, :NR)"));
    Query select(connection);
    select.setSql(QStringLiteral("SELECT CD FROM T WHERE NR = :NR OR CD = :CD"));
    // Set only now, so the CREATE TABLE of SetUp() is not among the five statements.
    trace();

    connection.beginTransaction();
    insert.setParam(QStringLiteral("NR"), 7);
    // The quote must reach the trace as it is, since values travel beside the SQL and not inside
    // it.
    insert.setParam(QStringLiteral("CD"), QStringLiteral("a'b"));
    insert.execute();
    connection.commit();
    select.setParam(QStringLiteral("NR"), 7);
    select.setParam(QStringLiteral("CD"), QVariant());
    select.open();
    connection.execute(QStringLiteral("PRAGMA busy_timeout = 10"));

    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].sql, QStringLiteral("BEGIN IMMEDIATE"));
    EXPECT_EQ(seen[1].sql, QStringLiteral("INSERT INTO T (CD, NR) VALUES (?, ?)"));
    // NR was set first, but CD comes first in the statement.
    EXPECT_EQ(seen[1].values, (QVariantList{QStringLiteral("a'b"), 7}));
    EXPECT_EQ(seen[2].sql, QStringLiteral("COMMIT"));
    EXPECT_EQ(seen[3].sql, QStringLiteral("SELECT CD FROM T WHERE NR = ? OR CD = ?"));
    ASSERT_EQ(seen[3].values.size(), 2);
    EXPECT_EQ(seen[3].values[0], QVariant(7));
    // A null value still takes its place in the list.
    EXPECT_TRUE(seen[3].values[1].isNull());
    EXPECT_EQ(seen[4].sql, QStringLiteral("PRAGMA busy_timeout = 10"));
}

TEST_F(TraceTest, CountsStatementsWithoutATraceAndStopsSeeingWhenUnset)
{
    trace();
    Query::setTrace({});
    // The counter runs on across tests, so only the difference counts: two open() calls and one
    // execute() make 3.
    const quint64 before = Query::statementCount();
    Query select(connection);
    select.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM T"));
    select.open();
    select.open();
    connection.execute(QStringLiteral("DELETE FROM T"));
    EXPECT_EQ(Query::statementCount() - before, 3u);
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
