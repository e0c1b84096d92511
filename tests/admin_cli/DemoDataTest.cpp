// The demo's store as ./kiv demo makes it: kiv-admin demo-data --pedidos on a new database, then
// the board's first look at it.

#include "common/ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString program(const char *name)
{
    return QStringLiteral(KIV_BUILD_DIR "/tools/") + QString::fromLatin1(name);
}

QProcessEnvironment environmentFor(const QTemporaryDir &host)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KIV_CONEXAO"));
    env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
    return env;
}

/// The first column of every row of sql, as text.
QStringList column(const QString &file, const QString &sql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-data-test"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql))
                while (query.next())
                    values << query.value(0).toString();
            else
                values << QStringLiteral("falha: ") + query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo-data-test"));
    return values;
}

TEST(DemoData, NewStoreStartsWithOrdersInEveryStatus)
{
    QTemporaryDir host;
    const QString file = host.filePath(QStringLiteral("kiv.db"));
    const QString conexao = QStringLiteral("Provider=SQLite;Data Source=") + file;
    ASSERT_FALSE(QFileInfo::exists(file));

    const ProgramRun demo = runProgram(program("kiv-admin"), {"demo-data", "--pedidos", "--conexao", conexao},
                                       environmentFor(host));
    ASSERT_EQ(demo.code, 0) << demo.describe();
    const ProgramRun files = runProgram(program("kiv-admin"), {"parametros", "--pasta", host.path()}, environmentFor(host));
    ASSERT_EQ(files.code, 0) << files.describe();

    struct Check { const char *what; const char *sql; QStringList expected; };
    const Check checks[] = {
        {"statuses: in progress, on hold, late, attention", "SELECT DISTINCT IDSTATUSPEDKIV FROM PEDIDOKIV ORDER BY 1",
         {"1", "2", "3", "5"}},
        {"eight orders of the kitchen", "SELECT COUNT(*) FROM PEDIDOKIV WHERE CDSETOR = '01'", {"8"}},
        {"a counter sale, paid at the register", "SELECT COUNT(*) FROM PEDIDOKIV WHERE DSTIPOPEDKIV = 'VENDA'", {"1"}},
        {"a cancelled line, on the tab too",
         "SELECT COUNT(*) FROM ITPEDIDOKIV I JOIN ITCOMANDAVEN T ON T.CDFILIAL = I.CDFILIAL "
         "AND T.NRVENDAREST = I.NRVENDAREST AND T.NRPRODCOMVEN = I.NRPRODCOMVEN "
         "WHERE I.IDSITITPEDKIV = 'C' AND I.DTCANCITPED IS NOT NULL AND T.IDSTPRCOMVEN = '6'", {"1"}},
        {"a combination with its components",
         "SELECT COUNT(*) FROM ITCOMANDAEST E JOIN ITPEDIDOKIV I ON I.CDFILIAL = E.CDFILIAL "
         "AND I.NRVENDAREST = E.NRVENDAREST AND I.NRCOMANDA = E.NRCOMANDA AND I.NRPRODCOMVEN = E.NRPRODCOMVEN", {"2"}},
        {"lines with notes", "SELECT COUNT(*) > 2 FROM ITPEDIDOKIV WHERE TXPRODPED <> ''", {"1"}},
    };
    for (const Check &check : checks)
        EXPECT_EQ(column(file, QString::fromUtf8(check.sql)), check.expected) << check.what;

    QProcessEnvironment env = environmentFor(host);
    env.insert(QStringLiteral("KIV_CONEXAO"), conexao);
    const QString png = host.filePath(QStringLiteral("board.png"));
    const ProgramRun board = runProgram(program("kiv-host"), {"--snapshot", png}, env);
    ASSERT_EQ(board.code, 0) << board.describe();
    // The board's own lateness check agrees with the ages the orders were given.
    EXPECT_EQ(column(file, QStringLiteral("SELECT DISTINCT IDSTATUSPEDKIV FROM PEDIDOKIV ORDER BY 1")),
              QStringList({"1", "2", "3", "5"}));

    // Every slot is filled, in the colours of five statuses: in progress, paid, attention, late,
    // on hold (the lower right part of each slot is its background).
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    QSet<QRgb> colours;
    for (int slot = 0; slot < 8; ++slot) {
        const QRgb pixel = image.pixel(230 + 251 * (slot % 4), slot < 4 ? 300 : 660);
        EXPECT_EQ(qAlpha(pixel), 255) << "slot " << slot + 1;
        colours.insert(pixel);
    }
    EXPECT_EQ(colours.size(), 5);
}

TEST(DemoData, OnTablesAlreadyMadeWritesTheBaseOnly)
{
    QTemporaryDir host;
    const QString file = host.filePath(QStringLiteral("kiv.db"));
    const QString conexao = QStringLiteral("Provider=SQLite;Data Source=") + file;
    const ProgramRun schema = runProgram(program("kiv-admin"), {"schema", "--conexao", conexao}, environmentFor(host));
    ASSERT_EQ(schema.code, 0) << schema.describe();
    const QString tables = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    const QStringList before = column(file, tables);

    const ProgramRun demo = runProgram(program("kiv-admin"), {"demo-data", "--conexao", conexao}, environmentFor(host));
    ASSERT_EQ(demo.code, 0) << demo.describe();
    EXPECT_EQ(column(file, tables), before);
    EXPECT_EQ(column(file, QStringLiteral("SELECT COUNT(*) FROM CAIXA")), QStringList({"2"}));
    EXPECT_EQ(column(file, QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")), QStringList({"0"}));
}

} // namespace
