// The all-day counts over the real board: keypad * and "Total" open them, *, 0 and Enter close
// them and do nothing else meanwhile; per product the quantity, the orders and the longest wait,
// components under their product, cancelled lines and other sectors left out, the orders behind
// the slots counted; they follow the refreshes; what is painted.

#include "CommandsTest.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"
#include "common/db/TestDatabase.h"

#include "board/AllDayPanel.h"
#include "platform/db/Query.h"

#include <QImage>

using namespace KivTest;

namespace {

constexpr int KpVezes = 106; ///< the keypad's *

BoardFixture::TabLine linha(BoardFixture &f, const QString &tab, const QString &product, double quantity,
                            int minutes, const QString &setor = QStringLiteral("01"))
{
    BoardFixture::TabLine l;
    l.dsComanda = tab;
    l.nrMesa = tab.section(QLatin1Char(' '), 1);
    l.product = product;
    l.quantity = quantity;
    l.time = f.minutesAgo(minutes);
    l.setor = setor;
    return l;
}

class AllDay : public ::testing::TestWithParam<Platform::DbKind>
{
};

TEST_P(AllDay, CountsEveryOpenOrderOfTheSectorFromTheBoardsOwnRead)
{
    CommandsTest t(on(GetParam()));
    BoardFixture &f = *t.board;
    f.addTabLine(linha(f, QStringLiteral("RES 1"), QStringLiteral("X-SALADA"), 2, 40));
    const auto combo = f.addTabLine(linha(f, QStringLiteral("RES 1"), QStringLiteral("COMBO KIDS"), 1, 40));
    f.addTabComponent(combo, QStringLiteral("COMBO KIDS"));
    f.addTabComponent(combo, QStringLiteral("BATATA P"));
    f.addTabComponent(combo, QStringLiteral("SUCO"));
    f.addTabLine(linha(f, QStringLiteral("RES 2"), QStringLiteral("X-SALADA"), 1, 12));
    f.addTabLine(linha(f, QStringLiteral("RES 2"), QStringLiteral("CERVEJA"), 5, 12, QStringLiteral("02")));
    const auto cancelada = f.addTabLine(linha(f, QStringLiteral("RES 3"), QStringLiteral("PUDIM"), 4, 5));
    (void)cancelada;
    // nine more orders: the last ones wait behind the slots and count all the same
    for (int i = 4; i <= 12; ++i)
        f.addTabLine(linha(f, QStringLiteral("RES %1").arg(i), QStringLiteral("SUCO"), 1, 3));
    t.start();
    const QStringList nr = f.orderNumbers();
    ASSERT_EQ(nr.size(), 12);
    const QList<QVariantMap> pudim = f.rows(
        QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = :N"), {{"N", nr[2]}});
    ASSERT_EQ(pudim.size(), 1);
    f.cancelStagedLine(nr[2], pudim[0].value(QStringLiteral("NRITPEDIDOKIV")).toString(), f.minutesAgo(1));
    f.refresh();
    ASSERT_TRUE(t.w().allDayPanel()->isHidden());
    quint64 antes = Platform::Query::statementCount();
    f.refresh();
    const quint64 fechado = Platform::Query::statementCount() - antes;

    // opening it and a refresh under it ask the database nothing more
    antes = Platform::Query::statementCount();
    t.press(KpVezes);
    ASSERT_FALSE(t.w().allDayPanel()->isHidden());
    EXPECT_EQ(Platform::Query::statementCount(), antes);
    f.refresh();
    EXPECT_EQ(Platform::Query::statementCount() - antes, fechado);
    EXPECT_EQ(t.w().allDayPanel()->linhas(), QStringList({
                                            "SUCO|9|9|00h:03min",
                                            "X-SALADA|3|2|00h:40min",
                                            "COMBO KIDS|1|1|00h:40min",
                                            "  BATATA P|1",
                                            "  SUCO|1",
                                        }));

    // while it is open, the board's keys act on nothing; 0 closes it and holds no order
    t.press(Tecla::Kp6);
    EXPECT_TRUE(t.borders().isEmpty());
    t.press(Tecla::Kp0);
    EXPECT_TRUE(t.w().allDayPanel()->isHidden());
    EXPECT_EQ(t.statusOf(nr[0]), QStringLiteral("1"));

    // Enter closes it and finishes nothing; "Total" opens it too
    t.click(sbtTotal(t.w()));
    ASSERT_FALSE(t.w().allDayPanel()->isHidden());
    t.press(Tecla::Enter);
    EXPECT_TRUE(t.w().allDayPanel()->isHidden());
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join(" | ").toStdString();

    // open, it follows the refreshes: a finished order leaves the counts, a new line joins them
    t.press(KpVezes);
    t.setStatus(nr[1], QStringLiteral("4"));
    f.addTabLine(linha(f, QStringLiteral("RES 20"), QStringLiteral("COMBO KIDS"), 2, 0));
    f.refresh();
    EXPECT_EQ(t.w().allDayPanel()->linhas(), QStringList({
                                            "SUCO|9|9|00h:03min",
                                            "COMBO KIDS|3|2|00h:40min",
                                            "  BATATA P|1",
                                            "  SUCO|1",
                                            "X-SALADA|2|1|00h:40min",
                                        }));
    // the waits go on counting with the clock
    f.setNow(f.now().addSecs(60));
    EXPECT_EQ(t.w().allDayPanel()->linhas().value(0), QStringLiteral("SUCO|9|9|00h:04min"));
    t.press(KpVezes);
    EXPECT_TRUE(t.w().allDayPanel()->isHidden());
    t.press(Tecla::Kp6);
    EXPECT_EQ(t.borders(), QList<int>{1}) << "closed, the keys are the board's again";
}

// Components count the quantity stored for them, not one per unit of their line: components of
// 2 and 3 on lines of ½ and 2; a counter sale's components, which carry no quantity and name no
// line, one each per order, under its product when the order holds that product alone.
TEST_P(AllDay, SumsTheComponentsStoredQuantitiesAndShowsFractionsAsTheSlots)
{
    CommandsTest t(on(GetParam()));
    BoardFixture &f = *t.board;
    const auto meia = f.addTabLine(linha(f, QStringLiteral("RES 1"), QStringLiteral("COMBO"), 0.5, 10));
    f.addTabComponent(meia, QStringLiteral("BATATA"), {}, 2.0);
    const auto dois = f.addTabLine(linha(f, QStringLiteral("RES 2"), QStringLiteral("COMBO"), 2, 8));
    f.addTabComponent(dois, QStringLiteral("BATATA"), {}, 3.0);
    f.addTabComponent(dois, QStringLiteral("MOLHO"), {}, 0.25);
    f.addTabLine(linha(f, QStringLiteral("RES 3"), QStringLiteral("SOPA"), 0.5, 6));
    f.addTabLine(linha(f, QStringLiteral("RES 4"), QStringLiteral("SOPA"), 0.25, 6));
    f.addTabLine(linha(f, QStringLiteral("RES 5"), QStringLiteral("CALDO"), 0.1, 4));
    f.addTabLine(linha(f, QStringLiteral("RES 6"), QStringLiteral("CALDO"), 0.2, 4));
    // two counter sales: one of a single product, one of two
    BoardFixture::CounterSale lanche;
    lanche.time = f.minutesAgo(3);
    lanche.items = {BoardFixture::CounterItem{QStringLiteral("LANCHE"), 1, {}, QStringLiteral("01")},
                    BoardFixture::CounterItem{QStringLiteral("LANCHE"), 1, {}, QStringLiteral("01")}};
    f.addCounterComponent(f.addCounterSale(lanche), QStringLiteral("FRITAS"));
    BoardFixture::CounterSale dupla;
    dupla.time = f.minutesAgo(2);
    dupla.items = {BoardFixture::CounterItem{QStringLiteral("X-BURGUER"), 1, {}, QStringLiteral("01")},
                   BoardFixture::CounterItem{QString::fromUtf8("FILÉ"), 1, {}, QStringLiteral("01")}};
    f.addCounterComponent(f.addCounterSale(dupla), QStringLiteral("FRITAS"));
    t.start();

    t.press(KpVezes);
    ASSERT_FALSE(t.w().allDayPanel()->isHidden());
    EXPECT_EQ(t.w().allDayPanel()->linhas(), QStringList({
                                            "COMBO|2½|2|00h:10min",
                                            "  BATATA|5",
                                            "  MOLHO|¼",
                                            "LANCHE|2|1|00h:03min",
                                            "  FRITAS|1",
                                            QString::fromUtf8("FILÉ|1|1|00h:02min"),
                                            "FRITAS|1|1|00h:02min",
                                            "X-BURGUER|1|1|00h:02min",
                                            "SOPA|¾|2|00h:06min",
                                            "CALDO|0,3|2|00h:04min",
                                        }));
}

INSTANTIATE_TEST_SUITE_P(Db, AllDay, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) { return info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL"; });

// Combinations of many components fill the page: a product's components go on at the top of
// the next page under its name, instead of the product waiting for a page of its own.
TEST(AllDayPainted, ManyComponentsFillThePage)
{
    CommandsTest t;
    BoardFixture &f = *t.board;
    for (int p = 1; p <= 4; ++p) {
        const auto combo = f.addTabLine(linha(f, QStringLiteral("RES %1").arg(p), QStringLiteral("COMBO %1").arg(p), 5 - p, 5));
        for (int c = 1; c <= 8; ++c)
            f.addTabComponent(combo, QStringLiteral("ITEM %1-%2").arg(p).arg(c));
    }
    t.start();
    t.press(KpVezes);
    auto *painel = t.w().allDayPanel();
    ASSERT_FALSE(painel->isHidden());

    // every page full to its last row, that row counting what follows; together, every row once
    QStringList vistas;
    QList<int> tamanhos;
    for (int pagina = 0; pagina < 10; ++pagina) {
        const QStringList rows = painel->linhas();
        tamanhos << int(rows.size());
        for (const QString &row : rows)
            if (!row.endsWith(QStringLiteral("acima")) && !row.startsWith(QLatin1Char('+')) && !row.contains(QStringLiteral("(cont.)")))
                vistas << row.section(QLatin1Char('|'), 0, 0);
        if (!rows.constLast().startsWith(QLatin1Char('+')))
            break;
        t.press(Tecla::KpMais);
    }
    ASSERT_GE(tamanhos.size(), 2);
    for (int i = 0; i + 1 < tamanhos.size(); ++i)
        EXPECT_EQ(tamanhos[i], tamanhos[0]) << "page " << i + 1 << " is not full";
    QStringList esperadas;
    for (int p = 1; p <= 4; ++p) {
        esperadas << QStringLiteral("COMBO %1").arg(p);
        for (int c = 1; c <= 8; ++c)
            esperadas << QStringLiteral("  ITEM %1-%2").arg(p).arg(c);
    }
    EXPECT_EQ(vistas, esperadas);
    EXPECT_GT(tamanhos[0], 9 + 2) << "the first page holds more than one combination";
}

TEST(AllDayPainted, CoversTheSlotsInsideTheWindowInLargeType)
{
    CommandsTest t;
    t.addOrders(3);
    for (int i = 0; i < 30; ++i)
        t.addOrder(QStringLiteral("RES %1").arg(100 + i), 2, QStringLiteral("PRATO %1").arg(i, 2, 10, QChar('0')));
    t.start();
    t.press(KpVezes);
    auto *painel = t.w().allDayPanel();
    ASSERT_FALSE(painel->isHidden());
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(painel->geometry()));
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(painel->geometry().contains(t.w().slot(n).scbCol()->geometry())) << "slot " << n;

    // more products than fit: the first ones whole, then how many are left
    const QStringList rows = painel->linhas();
    ASSERT_GE(rows.size(), 10);
    EXPECT_EQ(rows.first(), QStringLiteral("X-SALADA|3|3|00h:05min"));
    const int left = 31 - (rows.size() - 1);
    EXPECT_EQ(rows.last(), left == 1 ? QStringLiteral("+1 produto") : QStringLiteral("+%1 produtos").arg(left));

    // keypad + shows the next products, - those before
    t.press(Tecla::KpMais);
    const QStringList next = painel->linhas();
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(next.first(), QStringLiteral("%1 produtos acima").arg(rows.size() - 1));
    EXPECT_EQ(next.value(1), QStringLiteral("PRATO %1|1|1|00h:02min").arg(rows.size() - 2, 2, 10, QChar('0')));
    while (painel->linhas().constLast().startsWith(QLatin1Char('+')))
        t.press(Tecla::KpMais);
    EXPECT_EQ(painel->linhas().constLast(), QStringLiteral("PRATO 29|1|1|00h:02min"));
    t.press(Tecla::KpMais); // past the last: stays
    EXPECT_EQ(painel->linhas().constLast(), QStringLiteral("PRATO 29|1|1|00h:02min"));
    t.press(Tecla::KpMenos);
    t.press(Tecla::KpMenos);
    t.press(Tecla::KpMenos);
    t.press(Tecla::KpMenos);
    EXPECT_EQ(painel->linhas(), rows);
    // closed and opened again, it starts from the first products
    t.press(Tecla::KpMais);
    t.press(KpVezes);
    t.press(KpVezes);
    EXPECT_EQ(painel->linhas(), rows);

    // painted over the board: the window's picture shows the panel's rows, not the slots
    const QImage picture = t.w().grab().toImage();
    const QRect area = painel->geometry();
    int dark = 0;
    int slotColour = 0;
    for (int y = area.top() + 90; y < area.top() + 130; ++y)
        for (int x = area.left() + 20; x < area.left() + 300; ++x) {
            const QColor c = picture.pixelColor(x, y);
            dark += c.lightness() < 80 ? 1 : 0;
            slotColour += c == QColor(0x46, 0xDC, 0xFF) ? 1 : 0;
        }
    EXPECT_GT(dark, 300) << "no product row painted in the first row's place";
    EXPECT_EQ(slotColour, 0) << "a slot shows through";
    // type as large as the board's: a row's capitals are at least the grid's 16 px
    int top = -1, bottom = -1;
    for (int y = area.top() + 80; y < area.top() + 140; ++y) {
        bool ink = false;
        for (int x = area.left() + 20; x < area.left() + 200 && !ink; ++x)
            ink = picture.pixelColor(x, y).lightness() < 80;
        if (ink) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    EXPECT_GE(bottom - top + 1, 18) << "the first product row's type is small";
}

} // namespace
