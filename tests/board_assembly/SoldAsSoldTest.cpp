// What the kitchen must make, as it was sold: a combination's components with the quantities the
// tab stored for them, a counter sale's components once in its order, the cancelled lines after
// the live ones, and the oldest orders in the first slots.

#include "common/board/BoardFixture.h"

#include "board/QueueLabel.h"
#include "board/TfrmContrPed.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DateTimeText.h"
#include "platform/ui/ToolkitKeySender.h"
#include "board/AllDayPanel.h"
#include "board/BoardPages.h"

#include <gtest/gtest.h>

using KivTest::BoardFixture;

namespace {

class SoldAsSold : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    BoardFixture::Options options() const
    {
        BoardFixture::Options o;
        o.kind = GetParam();
        o.qtMaxPedKiv = 300;
        return o;
    }
};

BoardFixture::TabLine tabLine(const QString &product, double quantity, const QString &coupon = QStringLiteral("1"))
{
    BoardFixture::TabLine line;
    line.product = product;
    line.quantity = quantity;
    line.coupon = coupon;
    return line;
}

// A tab's component rows carry the quantity stored for the whole line: "2 X-BURGUER" made of 2,
// 2 and 1 shows them so; one stored without a quantity shows it missing.
TEST_P(SoldAsSold, TabComponentsStartWithTheirStoredQuantity)
{
    BoardFixture f(options());
    const auto burguer = f.addTabLine(tabLine(QStringLiteral("X-BURGUER"), 2));
    f.addTabComponent(burguer, QString::fromUtf8("PÃO"), {}, 2.0);
    f.addTabComponent(burguer, QStringLiteral("CARNE"), QStringLiteral("ao ponto"), 2.0);
    f.addTabComponent(burguer, QStringLiteral("QUEIJO"), {}, 1.0);
    f.addTabComponent(burguer, QStringLiteral("BACON"), {}, 0.5);
    f.addTabComponent(burguer, QStringLiteral("MOLHO"), {}, 1.125);
    f.addTabComponent(burguer, QStringLiteral("PICLES"), {}, QVariant());
    const auto meia = f.addTabLine(tabLine(QStringLiteral("PORCAO MISTA"), 0.5, QStringLiteral("2")));
    f.addTabComponent(meia, QStringLiteral("CALABRESA"), {}, 0.25);
    f.start();

    QStringList rows = f.slotRows(1);
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[3].trimmed(), QStringLiteral("obs: ao ponto")); // under the component's name
    rows.removeAt(3);
    EXPECT_EQ(rows, QStringList({"2  X-BURGUER", QString::fromUtf8("    2  PÃO"), "    2  CARNE", "    1  QUEIJO",
                                 QString::fromUtf8("    ½  BACON"), "    1,125  MOLHO", QString::fromUtf8("    —  PICLES"),
                                 ""}));
    EXPECT_EQ(f.slotRows(2), QStringList({QString::fromUtf8("½  PORCAO MISTA"), QString::fromUtf8("    ¼  CALABRESA"), ""}));
}

// Tab and line numbers repeat across a branch's open sales ("COMANDA 7" and "RES MESA 7" both
// tab 7, line 1): a line lists the components of its own sale only, in the slot and the counts.
TEST_P(SoldAsSold, TabComponentsBelongToTheirOwnSale)
{
    BoardFixture f(options());
    BoardFixture::TabLine primeira = tabLine(QStringLiteral("X-BURGUER"), 1);
    primeira.dsComanda = QStringLiteral("COMANDA 7");
    primeira.nrComanda = QStringLiteral("7");
    primeira.time = f.minutesAgo(5);
    const auto semComponentes = f.addTabLine(primeira);
    BoardFixture::TabLine segunda = tabLine(QStringLiteral("COMBO"), 1);
    segunda.dsComanda = QStringLiteral("RES MESA 7");
    segunda.nrComanda = QStringLiteral("7");
    segunda.time = f.minutesAgo(2);
    const auto combo = f.addTabLine(segunda);
    ASSERT_EQ(semComponentes.nrProdComVen, combo.nrProdComVen);
    ASSERT_NE(semComponentes.nrVendaRest, combo.nrVendaRest);
    f.addTabComponent(combo, QStringLiteral("BATATA FRITA"), {}, 2.0);
    f.start();

    EXPECT_EQ(f.slotRows(1), QStringList({"1  X-BURGUER"}));
    EXPECT_EQ(f.slotRows(2), QStringList({"1  COMBO", "    2  BATATA FRITA", ""}));
    auto &w = f.window();
    w.AlternaTotal();
    EXPECT_EQ(w.allDayPanel()->linhas(), QStringList({"COMBO|1|1|00h:02min", "  BATATA FRITA|2", "X-BURGUER|1|1|00h:05min"}));
}

// The sale's component table names no line of the sale: its components are listed once, after
// the order's live lines and before its cancelled ones, not under every line.
TEST_P(SoldAsSold, CounterSaleComponentsOnceAfterTheLiveLines)
{
    BoardFixture f(options());
    BoardFixture::CounterSale sale;
    sale.time = f.minutesAgo(5);
    sale.items = {BoardFixture::CounterItem{QStringLiteral("X-BURGUER"), 1, {}, QStringLiteral("01")},
                  BoardFixture::CounterItem{QString::fromUtf8("FILÉ"), 2, {}, QStringLiteral("01")},
                  BoardFixture::CounterItem{QStringLiteral("SUCO"), 1, {}, QStringLiteral("01")}};
    const auto ref = f.addCounterSale(sale);
    f.addCounterComponent(ref, QStringLiteral("BATATA FRITA"));
    f.addCounterComponent(ref, QStringLiteral("REFRIGERANTE"));
    f.start();

    EXPECT_EQ(f.slotRows(1), QStringList({"1  X-BURGUER", QString::fromUtf8("2  FILÉ"), "1  SUCO", "    BATATA FRITA",
                                          "    REFRIGERANTE", ""}));

    // the first line cancelled at the point of sale goes to the end, after the components
    const QString nr = f.orderNumbers().value(0);
    const QDateTime when = f.minutesAgo(1);
    f.cancelStagedLine(nr, QStringLiteral("0000000001"), when);
    f.refresh();
    EXPECT_EQ(f.slotRows(1), QStringList({QString::fromUtf8("2  FILÉ"), "1  SUCO", "    BATATA FRITA", "    REFRIGERANTE",
                                          "", "1  X-BURGUER", Platform::DateTimeText::format(when)}));
    EXPECT_EQ(f.slotStates(1).mid(5), QStringList({"C", "C"}));
}

// The slots follow the time each order's clock counts from, oldest first, ties by number: a
// counter sale paid long after it was opened comes in already old and takes the first slot, and
// the orders behind the slots are the youngest.
TEST_P(SoldAsSold, SlotsHoldTheOldestOrdersFirst)
{
    BoardFixture f(options());
    // staged in this order, numbers 1 to 10: ages 3, 9, 1, 9, 2, 7, 4, 6, 5 minutes, then a sale
    // opened 25 minutes ago
    const QList<int> ages = {3, 9, 1, 9, 2, 7, 4, 6, 5};
    for (int i = 0; i < ages.size(); ++i) {
        BoardFixture::TabLine line = tabLine(QStringLiteral("PRATO %1").arg(i + 1), 1, QString::number(i + 1));
        line.dsComanda = QStringLiteral("RES %1").arg(i + 1);
        line.nrMesa = QString::number(i + 1);
        line.time = f.minutesAgo(ages[i]);
        f.addTabLine(line);
    }
    f.start();
    BoardFixture::CounterSale late;
    late.time = f.minutesAgo(25);
    late.items = {BoardFixture::CounterItem{QStringLiteral("PASTEL"), 1, {}, QStringLiteral("01")}};
    f.addCounterSale(late);
    f.refresh();
    const QStringList nr = f.orderNumbers();
    ASSERT_EQ(nr.size(), 10);
    auto &w = f.window();

    // 25 min (the sale, number 10), 9 min (2 and 4, by number), 7, 6, 5, 4, 3 minutes
    const QList<int> expected = {10, 2, 4, 6, 8, 9, 7, 1};
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(f.slotOrder(n), nr[expected[n - 1] - 1]) << "slot " << n;
    EXPECT_EQ(f.slotRows(1), QStringList({"1  PASTEL"}));
    // behind them the two youngest, 2 and 1 minutes
    EXPECT_EQ(w.queueLabel()->text(), QString::fromUtf8("+2 na fila · mais antigo 00h:02min"));

    // the second page shows them, youngest last; the cook selects the first of them there
    Platform::sendToolkitKey(&w, 99); // keypad 3
    EXPECT_EQ(f.slotOrder(1), nr[4]);
    EXPECT_EQ(f.slotOrder(2), nr[2]);
    Platform::sendToolkitKey(&w, 102);
    ASSERT_EQ(w.selectedSlot(), QStringLiteral("1"));
    // finishing the oldest brings it onto the first page, in its place by age, still selected
    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N"), {{"N", nr[9]}});
    f.refresh();
    EXPECT_EQ(w.pages()->pagina(), 1);
    EXPECT_EQ(f.slotOrder(1), nr[1]);
    EXPECT_EQ(f.slotOrder(8), nr[4]);
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("8")) << "the selection did not follow its order";
    EXPECT_EQ(w.queueLabel()->text(), QString::fromUtf8("+1 na fila · mais antigo 00h:01min"));
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

// A line whose quantity the database lost shows it missing, in the slot and in the counts.
TEST_P(SoldAsSold, AMissingQuantityShowsAsMissing)
{
    BoardFixture f(options());
    f.addTabLine(tabLine(QStringLiteral("X-SALADA"), 2));
    f.start();
    f.exec(QStringLiteral("UPDATE ITPEDIDOKIV SET QTPRODPEKIV = NULL"));
    f.refresh();
    EXPECT_EQ(f.slotRows(1), QStringList({QString::fromUtf8("—  X-SALADA")}));
    auto &w = f.window();
    w.AlternaTotal();
    EXPECT_EQ(w.allDayPanel()->linhas().value(0).section(QLatin1Char('|'), 0, 1), QString::fromUtf8("X-SALADA|—"));
}

INSTANTIATE_TEST_SUITE_P(Db, SoldAsSold, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) { return info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
