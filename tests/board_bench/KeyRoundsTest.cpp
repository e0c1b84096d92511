// The benchmark's key rounds against a stalled server (kiv-bench run --keys --stall): the keys
// posted to the board while its server process is stopped are all handled, counted as pressed
// during a refresh, and the board's sessions are counted; the before/after comparison rests on
// these figures.

#include "common/ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QMap<QString, QString> onlyRow(const QString &csv)
{
    QFile in(csv);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QMap<QString, QString> row;
    if (lines.size() != 2)
        return row;
    const QStringList names = lines[0].split(QLatin1Char(',')), values = lines[1].split(QLatin1Char(','));
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        row.insert(names[i], values[i]);
    return row;
}

TEST(KeyRounds, KeysPressedWhileTheServerIsStoppedAreAllHandledAndCountedDuringTheRefresh)
{
    const QString server = qEnvironmentVariable("KIV_TEST_PG");
    if (server.isEmpty())
        GTEST_SKIP() << "KIV_TEST_PG is not set (./kiv test starts a server)";
    const QString bench = QDir(QStringLiteral(KIV_BUILD_DIR)).filePath(QStringLiteral("bench/kiv-bench"));
    ASSERT_TRUE(QFileInfo(bench).isExecutable()) << "kiv-bench not built";
    QTemporaryDir work;
    const QStringList db = {QStringLiteral("--kind"), QStringLiteral("postgresql"), QStringLiteral("--name"),
                            QStringLiteral("kivtest_teclas_%1").arg(QCoreApplication::applicationPid()),
                            QStringLiteral("--work"), work.path()};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const ProgramRun prepared = runProgram(bench, QStringList{QStringLiteral("prepare")} + db, env);
    ASSERT_EQ(prepared.code, 0) << prepared.describe();
    const QString csv = work.filePath(QStringLiteral("r.csv"));
    const ProgramRun run = runProgram(bench,
                                      QStringList{QStringLiteral("run")} + db
                                          + QStringList{"--scenario", "rush", "--refreshes", "1", "--warmup", "1",
                                                        "--no-floor", "--keys", "2", "--key-every", "10", "--stall",
                                                        "1000", "--out", csv},
                                      env, {}, 600000);
    runProgram(bench, QStringList{QStringLiteral("drop")} + db, env);
    ASSERT_EQ(run.code, 0) << run.describe();
    const QMap<QString, QString> row = onlyRow(csv);
    ASSERT_FALSE(row.isEmpty()) << run.describe();

    EXPECT_EQ(row.value("keys_lost"), QStringLiteral("0")) << run.describe();
    // a second of stopped server in each of the two refreshes, a key every 10 ms: many keys
    // were posted while one ran, whatever the machine's load
    EXPECT_GE(row.value("keys_during").toInt(), 20) << run.describe();
    EXPECT_GE(row.value("keys").toInt(), row.value("keys_during").toInt());
    EXPECT_GT(row.value("key_during_p95_ms").toDouble(), 0) << run.describe();
    EXPECT_GE(row.value("sessions").toInt(), 1) << run.describe();
    EXPECT_EQ(row.value("stall_ms"), QStringLiteral("1000"));
}

} // namespace
