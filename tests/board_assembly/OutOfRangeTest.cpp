// Quantities as they were sold, halves and quarters among them, and values no sale can have (a
// quantity of 1e308, an order from the year 1) that reach the board from sale tables anyone at a
// till fills: the slot shows them in its own box, the refresh goes on, and what it stores stays
// an elapsed-time text.
#include "common/board/BoardFixture.h"

#include "board/SlotWidget.h"
#include "board/TfrmContrPed.h"
#include "platform/dataset/ClientDataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using KivTest::BoardFixture;

namespace {

struct OutOfRangeCase
{
    const char *name;
    double quantity;
    qint64 minutesAgo;       ///< -1: the year 1
    bool sqliteOnly;         ///< PostgreSQL's sale columns cannot hold the quantity
    const char *productRow;
    const char *label;
    const char *stored;      ///< QTTEMPOPEDKIV after the refresh
};

class OutOfRange : public ::testing::TestWithParam<std::tuple<Platform::DbKind, OutOfRangeCase>> {};

TEST_P(OutOfRange, TheSlotShowsWhatItCanHold)
{
    const auto &[kind, c] = GetParam();
    if (c.sqliteOnly && kind != Platform::DbKind::SQLite)
        GTEST_SKIP() << "the sale tables of this database cannot hold the value";
    BoardFixture::Options options;
    options.kind = kind;
    BoardFixture f(options);
    BoardFixture::TabLine line;
    line.quantity = c.quantity;
    const BoardFixture::TabLineRef ref = f.addTabLine(line);
    // not-a-number stands for a line the till wrote without a quantity
    if (std::isnan(c.quantity))
        f.exec(QStringLiteral("UPDATE ITCOMANDAVEN SET QTPRODCOMVEN = NULL WHERE NRVENDAREST = :V AND NRPRODCOMVEN = :N"),
               {{"V", ref.nrVendaRest}, {"N", ref.nrProdComVen}});
    // the table was opened today, and so the line is staged; its own time is the order's
    const QDateTime when = c.minutesAgo < 0 ? QDateTime(QDate(1, 1, 1), QTime(12, 0)) : f.now().addSecs(-60 * c.minutesAgo);
    f.exec(QStringLiteral("UPDATE ITCOMANDAVEN SET DTHRINCOMVEN = :D WHERE NRVENDAREST = :V AND NRPRODCOMVEN = :N"),
           {{"D", when}, {"V", ref.nrVendaRest}, {"N", ref.nrProdComVen}});
    f.start();
    f.refresh(); // the second refresh writes what the first board showed
    auto &w = f.window();

    EXPECT_EQ(f.dialogTexts(), QStringList());
    ASSERT_EQ(w.slot(1).cdsPedidosGrid()->recordCount(), 1);
    w.slot(1).cdsPedidosGrid()->first();
    EXPECT_EQ(w.slot(1).cdsPedidosGrid()->fieldByName(QStringLiteral("DADOS")).asString(), QString::fromUtf8(c.productRow));
    EXPECT_EQ(w.slot(1).lblTimerCol()->caption(), QString::fromUtf8(c.label));
    EXPECT_TRUE(w.slot(1).imgCol()->geometry().contains(w.slot(1).lblTimerCol()->geometry()))
        << "label " << w.slot(1).lblTimerCol()->geometry().width() << " px wide";
    EXPECT_EQ(f.pedido(f.slotOrder(1)).value(QStringLiteral("QTTEMPOPEDKIV")).toString(), QString::fromUtf8(c.stored));
}

const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfRange,
    ::testing::Combine(
        ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
        ::testing::Values(
            OutOfRangeCase{"Plain", 2, 5, false, "2  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"TwoAndAHalf", 2.5, 5, false, "2½  X-SALADA", "00h:05min", "000500"},
            // halves and quarters as the kitchen reads them, any other fraction with a comma
            OutOfRangeCase{"Half", 0.5, 5, false, "½  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"Quarter", 0.25, 5, false, "¼  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"ThreeQuarters", 0.75, 5, false, "¾  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"OneAndAHalf", 1.5, 5, false, "1½  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"TwoAndAQuarter", 2.25, 5, false, "2¼  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"ATenth", 0.1, 5, false, "0,1  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"ThreeDecimals", 2.125, 5, false, "2,125  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"AThird", 0.333, 5, false, "0,333  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"NegativeHalf", -0.5, 5, false, "-½  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"Negative", -2, 5, false, "-2  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"NoQuantity", std::numeric_limits<double>::quiet_NaN(), 5, false, "—  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"Huge", 1e308, 5, true, "—  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"Infinite", inf, 5, true, "—  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"NegativeHuge", -1e300, 5, true, "—  X-SALADA", "00h:05min", "000500"},
            OutOfRangeCase{"AHundredHours", 1, 100 * 60 + 5, false, "1  X-SALADA", "100h:05min", "1000500"},
            OutOfRangeCase{"LastTimeShown", 1, 999 * 60 + 59, false, "1  X-SALADA", "999h:59min", "9995900"},
            OutOfRangeCase{"BeyondIt", 1, 1000 * 60, false, "1  X-SALADA", "999h:59min", "9995900"},
            OutOfRangeCase{"YearOne", 1, -1, false, "1  X-SALADA", "999h:59min", "9995900"})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == Platform::DbKind::SQLite ? "SQLite_" : "PostgreSQL_")
             + std::get<1>(info.param).name;
    });

} // namespace
