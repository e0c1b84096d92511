// The boards' heartbeats from the back office, as processes on both databases: kiv-admin quadros
// tells each board's state by the age of its heartbeat, a store made before the heartbeat gets
// its table from kiv-admin schema, and the board's own script makes every table the board needs
// beside the suite's.
#include "admin_cli/AdminCliFixture.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

class BoardsCli : public AdminCliFixture
{
protected:
    /// A heartbeat written so many seconds ago on the database's clock.
    void beat(const char *caixa, int secondsAgo, bool lastRefreshFailed)
    {
        const QString ago = GetParam() == DbKind::SQLite
                                ? QStringLiteral("datetime('now', 'localtime', '-%1 seconds')").arg(secondsAgo)
                                : QStringLiteral("LOCALTIMESTAMP(0) - INTERVAL '%1 seconds'").arg(secondsAgo);
        db->exec(QStringLiteral("INSERT INTO KIVQUADRO (CDFILIAL, CDCAIXA, CDSETOR, DSVERSAO, NMHOST, DTULTATUOK, "
                                "DTULTFALHA, DSULTFALHA, DTBATIDA) VALUES ('0001', '%1', '01', '1.0', 'cozinha', %2, %3, %4, %2)")
                     .arg(QLatin1String(caixa), ago,
                          lastRefreshFailed ? ago : QStringLiteral("NULL"),
                          lastRefreshFailed ? QStringLiteral("'Sem conexão com o banco de dados.'") : QStringLiteral("NULL")));
        if (lastRefreshFailed)
            db->exec(QStringLiteral("UPDATE KIVQUADRO SET DTULTATUOK = NULL WHERE CDCAIXA = '%1'").arg(QLatin1String(caixa)));
    }
};

TEST_P(BoardsCli, EachBoardWithItsStateByTheAgeOfItsHeartbeat)
{
    ProgramRun run = kivAdmin({"quadros"});
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(run.out, QStringLiteral("Nenhum quadro gravou batimento neste banco.\n"));

    struct Case { const char *caixa; int secondsAgo; bool failed; const char *state; };
    const Case cases[] = {
        {"001", 10, false, "no ar     há 10 s"},
        {"002", 25, true, "falhando  há 25 s"},
        {"003", 119, false, "no ar     há 119 s"},
        {"004", 180, false, "fora do ar  há 3 min"},
        {"005", 7200, false, "fora do ar  há 2 h"},
    };
    for (const Case &c : cases)
        beat(c.caixa, c.secondsAgo, c.failed);
    run = kivAdmin({"quadros"});
    ASSERT_EQ(run.code, 0) << run.describe();
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caixa);
        const QStringList row = lines.filter(QRegularExpression(QStringLiteral("^0001 +%1 ").arg(QLatin1String(c.caixa))));
        ASSERT_EQ(row.size(), 1) << run.describe();
        // the age may have grown by a second or two between the write and the read
        const QString state = QString::fromUtf8(c.state);
        const QString kind = state.section(QStringLiteral("  há"), 0, 0).trimmed();
        EXPECT_TRUE(row.first().contains(QRegularExpression(QStringLiteral("  01 +%1 +há ").arg(QRegularExpression::escape(kind)))))
            << row.first().toStdString();
    }
    EXPECT_TRUE(run.out.contains(QStringLiteral("Últimas falhas:\n  caixa 002 em "))) << run.describe();
    EXPECT_TRUE(run.out.contains(QStringLiteral(": Sem conexão com o banco de dados.\n"))) << run.describe();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("5 quadros, 2 fora do ar.\n"))) << run.describe();
}

TEST_P(BoardsCli, AStoreMadeBeforeTheHeartbeatGetsItFromSchema)
{
    db->exec(QStringLiteral("DROP TABLE KIVQUADRO"));
    ProgramRun run = kivAdmin({"quadros"});
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("(a tabela KIVQUADRO é criada por kiv-admin schema)"))) << run.describe();

    run = kivAdmin({"schema"});
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(run.out, QStringLiteral("Tabela dos batimentos dos quadros criada (KIVQUADRO).\n"));
    run = kivAdmin({"quadros"});
    EXPECT_EQ(run.code, 0) << run.describe();
    run = kivAdmin({"schema"});
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("já contém tabelas"))) << run.describe();
}

// What a DBA runs on the suite's own database: the suite's tables are there, the board's
// script, the history's and the counter deliveries' add the rest, and kiv-admin schema then
// finds nothing missing.
TEST_P(BoardsCli, TheBoardsScriptAddsItsTablesBesideTheSuites)
{
    auto fresh = TestDatabase::createEmpty(GetParam());
    const QString form = GetParam() == DbKind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    for (const char *script : {"schema", "board", "history", "delivered"})
        for (const QString &sql : Suite::scriptStatements(QStringLiteral(KIV_SOURCE_DIR "/suite/%1_%2.sql")
                                                              .arg(QLatin1String(script), form)))
            fresh->exec(sql);
    const ProgramRun run = runProgram(kivAdminProgram, {"schema", "--conexao", fresh->connectionString()},
                                      QProcessEnvironment::systemEnvironment(), {}, 60000);
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("já contém tabelas"))) << run.describe();
    // the board's own tables and nothing of the suite's in its script
    QStringList tables;
    for (const QString &sql : Suite::scriptStatements(QStringLiteral(KIV_SOURCE_DIR "/suite/board_%1.sql").arg(form)))
        if (sql.startsWith(QLatin1String("CREATE TABLE ")))
            tables << sql.section(QLatin1Char(' '), 2, 2);
    EXPECT_EQ(tables, QStringList({"PEDIDOKIV", "ITPEDIDOKIV", "KIVNUMERACAO", "KIVQUADRO"}));
}

// The same from kiv-admin schema: on a database with the suite's tables only, it makes the
// board's, and the two ways end with the same tables and indexes.
TEST_P(BoardsCli, SchemaOnTheSuitesDatabaseMakesTheBoardsTablesOnly)
{
    const QString form = GetParam() == DbKind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    const auto objects = [&](TestDatabase &d) {
        const QString sql = GetParam() == DbKind::SQLite
                                ? QStringLiteral("SELECT UPPER(name) AS N FROM sqlite_master WHERE type IN ('table', 'index') "
                                                 "AND name NOT LIKE 'sqlite%' ORDER BY 1")
                                : QStringLiteral("SELECT UPPER(relname) AS N FROM pg_class WHERE relnamespace = "
                                                 "'public'::regnamespace AND relkind IN ('r', 'i') ORDER BY 1");
        QStringList names;
        Platform::Query q(d.connection());
        q.setSql(sql);
        for (const QVariantList &row : q.packet().rows)
            names << row.first().toString();
        return names;
    };
    auto suite = TestDatabase::createEmpty(GetParam());
    for (const QString &sql : Suite::scriptStatements(QStringLiteral(KIV_SOURCE_DIR "/suite/schema_%1.sql").arg(form)))
        suite->exec(sql);
    const QStringList suiteOnly = objects(*suite);
    ProgramRun run = runProgram(kivAdminProgram, {"schema", "--conexao", suite->connectionString()},
                                QProcessEnvironment::systemEnvironment(), {}, 60000);
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(run.out, QStringLiteral("Tabelas do quadro criadas (PEDIDOKIV, ITPEDIDOKIV, KIVNUMERACAO, KIVQUADRO, "
                                      "PEDIDOKIVHIST, ITPEDIDOKIVHIST, ENTREGAKIV).\n"));
    EXPECT_EQ(objects(*suite), objects(*db));
    EXPECT_GT(objects(*suite).size(), suiteOnly.size());
}

INSTANTIATE_TEST_SUITE_P(Db, BoardsCli, kBothDatabases, dbKindName);

} // namespace
