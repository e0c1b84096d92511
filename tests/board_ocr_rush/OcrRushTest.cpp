// Forty-five seconds of rush from kiv-admin simulate --fracoes on the live board, read back from its picture
// by OCR (kiv-bench ocr, the short form of bench/ocr-rush.sh): every slot row shows the quantity
// the database holds, halves and quarters included, and so does the all-day panel.

#include "common/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString built(const QString &path)
{
    return QDir(QStringLiteral(KIV_BUILD_DIR)).filePath(path);
}

TEST(OcrRush, TheScreenReadBackShowsTheQuantitiesOfTheDatabase)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) << "tesseract not installed";
    const QString bench = built(QStringLiteral("bench/kiv-bench"));
    const QString admin = built(QStringLiteral("tools/kiv-admin"));
    ASSERT_TRUE(QFileInfo(bench).isExecutable()) << "kiv-bench not built";
    QTemporaryDir work;
    const QStringList db = {QStringLiteral("--kind"), QStringLiteral("sqlite"), QStringLiteral("--name"),
                            QStringLiteral("ocr"), QStringLiteral("--work"), work.path()};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const ProgramRun prepared = runProgram(bench, QStringList{QStringLiteral("prepare")} + db, env);
    ASSERT_EQ(prepared.code, 0) << prepared.describe();
    const ProgramRun rush = runProgram(
        bench,
        QStringList{QStringLiteral("ocr")} + db
            + QStringList{"--admin", admin, "--seconds", "45", "--round-every", "5", "--sales", "3", "--check-every",
                          "15", "--out", work.path()},
        env, {}, 600000);
    QFile summary(work.filePath(QStringLiteral("ocr-rush.txt")));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly)) << rush.describe();
    const QString text = QString::fromUtf8(summary.readAll());
    EXPECT_EQ(rush.code, 0) << text.toStdString();

    // the figures of the whole run: rows looked for and read, fractions among them, the panel's
    const QRegularExpressionMatch figures = QRegularExpression(QStringLiteral(
        "fim: .*?(\\d+) linhas procuradas, (\\d+) conferidas \\((\\d+) frações pelo desenho\\), (\\d+) divergentes, "
        "(\\d+) não lidas.*painel do dia: (\\d+) de (\\d+) conferidos, (\\d+) mal lidos pelo OCR, (\\d+) divergentes"))
                                                .match(text);
    ASSERT_TRUE(figures.hasMatch()) << text.toStdString();
    const auto figure = [&](int n) { return figures.captured(n).toInt(); };
    EXPECT_GT(figure(1), 20) << "too few rows on the board to tell anything";
    EXPECT_GT(figure(3), 5) << "the rush sold no fractions that were read";
    EXPECT_EQ(figure(4), 0);
    EXPECT_EQ(figure(5), 0);
    EXPECT_GT(figure(7), 0) << "the all-day panel was not read";
    EXPECT_EQ(figure(9), 0);
    // OCR may misread a digit of the panel's large type now and then, never most of them
    EXPECT_LE(figure(8) * 4, figure(7)) << text.toStdString();
}

} // namespace
