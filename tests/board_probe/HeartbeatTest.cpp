// The board's heartbeat on the real window, offscreen, against real databases: one row per board
// with who it is and how its refreshes went, written on the board's worker at most every 30 s,
// under a session name that tells the boards apart; a heartbeat that cannot be written shows
// nothing to the cook.
#include "common/board/BoardFixture.h"
#include "common/db/TestDatabase.h"

#include "board/BatimentoQuadro.h"
#include "board/ConnectionBar.h"

#include <QTimer>
#include <gtest/gtest.h>

using KivTest::BoardFixture;
using Platform::DbKind;

namespace {

class Heartbeat : public ::testing::TestWithParam<DbKind>
{
protected:
    BoardFixture::Options options() const
    {
        BoardFixture::Options o;
        o.kind = GetParam();
        return o;
    }
    static QVariant field(BoardFixture &board, const char *column)
    {
        return board.db().scalar(QStringLiteral("SELECT %1 FROM KIVQUADRO WHERE CDFILIAL = '0001' AND CDCAIXA = '001'")
                                     .arg(QLatin1String(column)));
    }
};

TEST_P(Heartbeat, OneRowPerBoardWrittenAfterTheFirstRefreshAndThenByItsClock)
{
    BoardFixture board(options());
    board.start();
    Cli_Ovt05200::BatimentoQuadro &batimento = *board.window().heartbeat();
    // the first write follows the start-up's refresh
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return batimento.escritas() == 1; }));
    EXPECT_EQ(batimento.ultimaFalha(), QString());
    EXPECT_EQ(board.db().scalar(QStringLiteral("SELECT COUNT(*) FROM KIVQUADRO")).toInt(), 1);
    EXPECT_EQ(field(board, "CDSETOR").toString(), QStringLiteral("01"));
    EXPECT_EQ(field(board, "DSVERSAO").toString(), QStringLiteral(KIV_VERSION));
    EXPECT_FALSE(field(board, "NMHOST").toString().isEmpty());
    EXPECT_FALSE(field(board, "DTULTATUOK").isNull());
    EXPECT_TRUE(field(board, "DTULTFALHA").isNull());
    EXPECT_EQ(batimento.timer()->interval(), Cli_Ovt05200::BatimentoQuadro::IntervaloMs);
    EXPECT_TRUE(batimento.timer()->isActive());

    // refreshes between two beats write nothing of their own
    for (int i = 0; i < 3; ++i)
        board.refresh();
    BoardFixture::waitUntil([] { return false; }, 300);
    EXPECT_EQ(batimento.escritas(), 1);

    // the beat: the same row, written again
    board.setNow(board.now().addSecs(30));
    board.refresh();
    BoardFixture::tick(batimento.timer());
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return batimento.escritas() == 2; }));
    EXPECT_EQ(batimento.ultimaFalha(), QString());
    EXPECT_EQ(board.db().scalar(QStringLiteral("SELECT COUNT(*) FROM KIVQUADRO")).toInt(), 1);

    if (GetParam() == DbKind::PostgreSQL) {
        // the DBA tells the boards' sessions apart: the refresh's and the commands'
        EXPECT_GE(board.db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                   "AND application_name = 'kiv-quadro filial 0001 caixa 001 setor 01'"))
                      .toInt(),
                  2);
    }
}

TEST_P(Heartbeat, AFailedRefreshIsToldWithTheSectorItHadBefore)
{
    BoardFixture board(options());
    board.start();
    Cli_Ovt05200::BatimentoQuadro &batimento = *board.window().heartbeat();
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return batimento.escritas() == 1; }));
    const QVariant lastGood = field(board, "DTULTATUOK");

    // the refresh reads the register's sector first: without the table it fails
    board.db().exec(QStringLiteral("ALTER TABLE CAIXA RENAME TO CAIXA_FORA"));
    board.setNow(board.now().addSecs(30));
    board.refresh();
    ASSERT_FALSE(board.window().refreshFailure().isEmpty());
    BoardFixture::tick(batimento.timer());
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return batimento.escritas() == 2; }));
    EXPECT_EQ(batimento.ultimaFalha(), QString());
    EXPECT_FALSE(field(board, "DTULTFALHA").isNull());
    EXPECT_TRUE(field(board, "DSULTFALHA").toString().contains(QStringLiteral("CAIXA"), Qt::CaseInsensitive))
        << field(board, "DSULTFALHA").toString().toStdString();
    EXPECT_EQ(field(board, "CDSETOR").toString(), QStringLiteral("01"));
    EXPECT_EQ(field(board, "DTULTATUOK"), lastGood);
}

TEST_P(Heartbeat, AHeartbeatThatCannotBeWrittenShowsNothing)
{
    BoardFixture board(options());
    board.db().exec(QStringLiteral("DROP TABLE KIVQUADRO"));
    board.start();
    Cli_Ovt05200::BatimentoQuadro &batimento = *board.window().heartbeat();
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return batimento.escritas() == 1; }));
    board.addTabLine({});
    board.refresh();
    BoardFixture::tick(batimento.timer());
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return batimento.escritas() == 2; }));
    EXPECT_TRUE(batimento.ultimaFalha().contains(QStringLiteral("KIVQUADRO"), Qt::CaseInsensitive))
        << batimento.ultimaFalha().toStdString();
    // the board runs on as it did: no dialog, no bar, the order on its slot
    EXPECT_TRUE(board.dialogTexts().isEmpty()) << board.dialogTexts().join('\n').toStdString();
    EXPECT_TRUE(board.window().connectionBar()->isHidden());
    EXPECT_TRUE(board.window().refreshFailure().isEmpty());
    EXPECT_FALSE(board.slotOrder(1).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, Heartbeat, kBothDatabases, dbKindName);

} // namespace
