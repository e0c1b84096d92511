// The demo's store as ./kiv demo makes it, and the board's first look at it.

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

// ./kiv demo after its build: the demo script in a folder of its own, the board pictured.
TEST(DemoData, FirstLookShowsEveryStatus)
{
    QTemporaryDir demo;
    const QString file = demo.filePath(QStringLiteral("kiv.db"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"KIV_CONEXAO", "KIV_HOST_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("KIV_DEMO_DIR"), demo.path());
    const QString png = demo.filePath(QStringLiteral("board.png"));
    const ProgramRun run = runProgram(QStringLiteral("bash"),
                                      {QStringLiteral(KIV_SOURCE_DIR "/tools/demo.sh"), QStringLiteral(KIV_BUILD_DIR),
                                       QStringLiteral("--snapshot"), png},
                                      env);
    ASSERT_EQ(run.code, 0) << run.describe();
    // Each kind is there at least once.
    struct Check { const char *what; const char *sql; QStringList expected; };
    const Check checks[] = {
        {"open orders: in progress, on hold, late, attention",
         "SELECT DISTINCT IDSTATUSPEDKIV FROM PEDIDOKIV WHERE IDSTATUSPEDKIV <> '4' ORDER BY 1", {"1", "2", "3", "5"}},
        {"a week of finished orders behind them", "SELECT COUNT(*) > 100 FROM PEDIDOKIV WHERE IDSTATUSPEDKIV = '4'", {"1"}},
        {"a counter sale, paid at the register",
         "SELECT COUNT(*) > 0 FROM PEDIDOKIV WHERE DSTIPOPEDKIV = 'VENDA' AND IDSTATUSPEDKIV <> '4'", {"1"}},
        {"a cancelled line, on the tab too",
         "SELECT COUNT(*) > 0 FROM ITPEDIDOKIV I JOIN ITCOMANDAVEN T ON T.CDFILIAL = I.CDFILIAL "
         "AND T.NRVENDAREST = I.NRVENDAREST AND T.NRPRODCOMVEN = I.NRPRODCOMVEN "
         "JOIN PEDIDOKIV P ON P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV "
         "WHERE P.IDSTATUSPEDKIV <> '4' AND I.IDSITITPEDKIV = 'C' AND T.IDSTPRCOMVEN = '6'", {"1"}},
        {"more open orders of the board's sector than its eight slots",
         "SELECT COUNT(*) > 12 FROM PEDIDOKIV WHERE IDSTATUSPEDKIV <> '4' AND CDSETOR = '01'", {"1"}},
        {"a combination with its components",
         "SELECT COUNT(*) > 0 FROM ITCOMANDAEST E JOIN ITPEDIDOKIV I ON I.CDFILIAL = E.CDFILIAL "
         "AND I.NRVENDAREST = E.NRVENDAREST AND I.NRCOMANDA = E.NRCOMANDA AND I.NRPRODCOMVEN = E.NRPRODCOMVEN "
         "JOIN PEDIDOKIV P ON P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV WHERE P.IDSTATUSPEDKIV <> '4'",
         {"1"}},
    };
    for (const Check &check : checks)
        EXPECT_EQ(column(file, QString::fromUtf8(check.sql)), check.expected) << check.what;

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

    // The orders behind the slots, on the top bar between the clock and "Finalizar Pedidos": a
    // box of the colour of in progress, attention or late.
    const QSet<QRgb> queueColours{qRgb(0x46, 0xDC, 0xFF), qRgb(0xFF, 0xFF, 0x00), qRgb(0xFE, 0x00, 0x00)};
    EXPECT_TRUE(queueColours.contains(image.pixel(149, 21) | 0xFF000000u))
        << QColor(image.pixel(149, 21)).name().toStdString();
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

// Run again on a store that has the base, it keeps the base, says so, and adds the orders asked
// for; no failure of a key written twice, nor one that the log calls a lost connection.
TEST(DemoData, OnAFilledStoreKeepsTheBaseAndSaysWhatItDid)
{
    QTemporaryDir host;
    const QString file = host.filePath(QStringLiteral("kiv.db"));
    const QString conexao = QStringLiteral("Provider=SQLite;Data Source=") + file;
    QProcessEnvironment env = environmentFor(host);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kiv=true"));
    const ProgramRun first = runProgram(program("kiv-admin"), {"demo-data", "--conexao", conexao}, env);
    ASSERT_EQ(first.code, 0) << first.describe();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Base de demonstração gravada.\n"))) << first.describe();

    const ProgramRun again = runProgram(program("kiv-admin"), {"demo-data", "--pedidos", "--conexao", conexao}, env);
    ASSERT_EQ(again.code, 0) << again.describe();
    EXPECT_EQ(again.out, QStringLiteral("A base de demonstração já está no banco; ficou como estava.\n"
                                        "Pedidos de demonstração gravados: oito pedidos novos da cozinha do caixa 001.\n"));
    EXPECT_FALSE(again.err.contains(QStringLiteral("conexão perdida"))) << again.describe();
    EXPECT_EQ(column(file, QStringLiteral("SELECT COUNT(*) FROM CAIXA")), QStringList({"2"}));
    EXPECT_EQ(column(file, QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")), QStringList({"8"}));
}

} // namespace
