// The client's own deadline on a PostgreSQL statement: a statement the server works on too long
// is cancelled and its session goes on; one whose server process has stopped (SIGSTOP: its
// kernel still acknowledges) is cut from this side and fails as a lost session. Short bounds
// here; the board's are a few seconds.
#include "common/db/TestDatabase.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "platform/db/SessionWatch.h"

#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

TEST(StatementDeadline, ANoAnswerIsToldThenCancelledThenCut)
{
    auto db = TestDatabase::create(DbKind::PostgreSQL);
    const Platform::StatementBounds before = Platform::threadStatementBounds();
    Platform::setThreadStatementBounds({500, 1000, 2500});
    std::atomic<int> told = 0;
    Platform::setStallObserver([&](const QDateTime &) { ++told; });

    struct Case
    {
        const char *name;
        const char *sql;
        bool stopProcess; // SIGSTOP the session's server process first
        const char *words; // in the failure text
        bool lost;
    };
    const Case cases[] = {
        {"a statement that runs on", "SELECT pg_sleep(30)", false, "o comando foi cancelado", false},
        {"a stopped server process", "SELECT 1", true, "a sessão foi encerrada", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told = 0;
        auto connection = db->newConnection();
        const qint64 pid = backendOf(*connection);
        if (c.stopProcess) {
            ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        }
        QElapsedTimer waited;
        waited.start();
        try {
            Platform::Query q(*connection);
            q.setSql(QString::fromLatin1(c.sql));
            q.open();
            ADD_FAILURE() << "the statement returned";
        } catch (const Platform::DatabaseFailure &f) {
            EXPECT_TRUE(Platform::Connection::showsNoAnswer(f.message())) << f.what();
            // the kind says it, whether the session was cut or not
            EXPECT_EQ(f.kind(), Platform::FailureKind::NoAnswer) << f.what();
            EXPECT_TRUE(f.message().contains(QString::fromUtf8(c.words))) << f.what();
            EXPECT_EQ(f.connectionLost(), c.lost) << f.what();
        }
        if (c.stopProcess)
            ::kill(pid_t(pid), SIGCONT);
        EXPECT_GE(told.load(), 1);
        // long before the statement would have ended, or for ever
        EXPECT_LT(waited.elapsed(), 20000);
        // a cancelled statement leaves its session working; a cut one, the next open connects anew
        EXPECT_EQ(connection->connected(), !c.lost);
        connection->open();
        EXPECT_NE(backendOf(*connection) == pid, c.lost);
    }
    Platform::setStallObserver({});
    Platform::setThreadStatementBounds(before);
}

} // namespace
