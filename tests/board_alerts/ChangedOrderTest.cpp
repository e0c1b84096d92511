// An order that changed after it was shown: a line added to it, a line of it cancelled. Its
// header flashes in a colour of its own and the change sound is asked once; the new line is
// drawn bold and the cancelled one struck out, until the cook selects the order or for two
// minutes. None of it for a change before the order was ever shown.

#include "common/board/BoardFixture.h"
#include "board/SlotWidget.h"
#include "common/db/TestDatabase.h"

#include "board/AlertPlayer.h"
#include "board/BoardAlerts.h"
#include "board/ColorRef.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ToolkitKeySender.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using Cli_Ovt05200::AlertPlayer;
using Cli_Ovt05200::BoardAlerts;
using KivTest::BoardFixture;
using Marca = BoardAlerts::Marca;

namespace {

BoardFixture::TabLine linha(BoardFixture &f, const QString &product, int minutes)
{
    BoardFixture::TabLine l;
    l.dsComanda = QStringLiteral("RES 7");
    l.nrMesa = QStringLiteral("7");
    l.product = product;
    l.time = f.minutesAgo(minutes);
    return l;
}

/// The marks of slot n's rows, in table order.
QList<Marca> marcas(BoardFixture &f, int slot)
{
    QList<Marca> found;
    Platform::ClientDataSet &grid = *f.window().slot(slot).cdsPedidosGrid();
    const int indice = grid.findField(QStringLiteral("INDICE"));
    for (int row = 0; row < grid.recordCount(); ++row)
        found << f.window().alerts()->marcaDaGrade(slot, grid.valueAt(row, indice).toInt());
    return found;
}

QList<AlertPlayer::Sound> sons(BoardFixture &f)
{
    QList<AlertPlayer::Sound> asked;
    for (const auto &a : f.window().alertPlayer()->attempts())
        asked << a.sound;
    return asked;
}

/// Slot n's row as painted: how many pixels stand out from the cell's colour, and the longest
/// horizontal run of them on one pixel line (a line struck through runs the text's width).
struct Tinta
{
    int pixels = 0;
    int corrida = 0;
    int roxos = 0; ///< pixels in the purple of a line added
};
Tinta tinta(BoardFixture &f, int slot, int row)
{
    auto *grid = f.window().slot(slot).dbgPedido();
    const QImage picture = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, 0)).intersected(picture.rect());
    const QColor fundo = picture.pixelColor(cell.right() - 2, cell.center().y());
    const auto destaca = [&](const QColor &c) {
        return std::abs(c.red() - fundo.red()) + std::abs(c.green() - fundo.green()) + std::abs(c.blue() - fundo.blue())
               > 90;
    };
    Tinta t;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int corrida = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            t.roxos += c == Cli_Ovt05200::colorRef(BoardAlerts::CorLinhaNova) ? 1 : 0;
            if (destaca(c)) {
                ++t.pixels;
                t.corrida = std::max(t.corrida, ++corrida);
            } else {
                corrida = 0;
            }
        }
    }
    return t;
}

class ChangedOrder : public ::testing::TestWithParam<Platform::DbKind>
{
};

TEST_P(ChangedOrder, AnAddOnAndACancelledLineAreFlaggedUntilTheOrderIsSelected)
{
    BoardFixture::Options o;
    o.kind = GetParam();
    o.qtMaxPedKiv = 300;
    BoardFixture f(o);
    f.addTabLine(linha(f, QStringLiteral("X-SALADA"), 5));
    f.addTabLine(linha(f, QStringLiteral("SUCO"), 5));
    f.start();
    const QString nr = f.orderNumbers().value(0);
    auto &w = f.window();
    ASSERT_EQ(marcas(f, 1), QList<Marca>({Marca::Nenhuma, Marca::Nenhuma}));

    // an add-on: the order keeps its slot, its new line is marked, the header flashes in the
    // change colour, the change sound plays once
    f.addTabLine(linha(f, QStringLiteral("PUDIM"), 0));
    f.refresh();
    ASSERT_EQ(f.slotRows(1), QStringList({"1  X-SALADA", "1  SUCO", "1  PUDIM"}));
    EXPECT_EQ(marcas(f, 1), QList<Marca>({Marca::Nenhuma, Marca::Nenhuma, Marca::Nova}));
    EXPECT_TRUE(w.alerts()->flashTimer(1)->isActive());
    EXPECT_EQ(w.alerts()->flashColour(1), Cli_Ovt05200::colorRef(BoardAlerts::CorAlteracao));
    EXPECT_EQ(sons(f), QList<AlertPlayer::Sound>{AlertPlayer::Sound::Changed});

    // the next refresh brings nothing new: the flag stays, no sound again
    f.refresh();
    EXPECT_EQ(marcas(f, 1).value(2), Marca::Nova);
    EXPECT_TRUE(w.alerts()->flashTimer(1)->isActive()) << "the change stopped flashing before it was seen";
    EXPECT_EQ(sons(f).size(), 1);

    // a line cancelled: struck out, the add-on still bold
    const QList<QVariantMap> itens = f.rows(
        QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = :N ORDER BY NRITPEDIDOKIV"),
        {{"N", nr}});
    ASSERT_EQ(itens.size(), 3);
    f.cancelStagedLine(nr, itens[0].value(QStringLiteral("NRITPEDIDOKIV")).toString(), f.now());
    f.refresh();
    // the cancelled line goes after the live ones, with its cancellation time's row
    ASSERT_EQ(f.slotRows(1).mid(0, 3), QStringList({"1  SUCO", "1  PUDIM", "1  X-SALADA"}));
    const QList<Marca> depois = marcas(f, 1);
    ASSERT_EQ(depois.size(), 4);
    EXPECT_EQ(depois, QList<Marca>({Marca::Nenhuma, Marca::Nova, Marca::Cancelada, Marca::Cancelada}));
    EXPECT_EQ(sons(f), QList<AlertPlayer::Sound>({AlertPlayer::Sound::Changed, AlertPlayer::Sound::Changed}));

    // as painted: the cancelled line with a line through it, the add-on in purple
    const int cancelada = 2, nova = 1;
    const Tinta canceladaMarcada = tinta(f, 1, cancelada);
    const Tinta novaMarcada = tinta(f, 1, nova);

    // the cook selects the order: seen
    Platform::sendToolkitKey(&w, 102);
    EXPECT_FALSE(w.alerts()->flashTimer(1)->isActive());
    for (Marca m : marcas(f, 1))
        EXPECT_EQ(m, Marca::Nenhuma);
    EXPECT_TRUE(w.alerts()->alterados().isEmpty());
    const Tinta canceladaVista = tinta(f, 1, cancelada);
    const Tinta novaVista = tinta(f, 1, nova);
    EXPECT_GT(canceladaMarcada.corrida, 50) << "no line through the cancelled line";
    EXPECT_LT(canceladaVista.corrida, 30);
    EXPECT_GT(novaMarcada.roxos, 30) << "the new line is not drawn in the change's purple";
    EXPECT_EQ(novaVista.roxos, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ChangedOrder, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) { return info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL"; });

TEST(ChangedOrderAlone, TheFlagEndsAfterTwoMinutesAndTheSoundObeysTheSetting)
{
    BoardFixture::Options o;
    o.qtMaxPedKiv = 300;
    BoardFixture f(o);
    {
        QFile ini(QDir(f.hostFolder()).filePath(QStringLiteral("KIVSOM.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("som=nao\n");
    }
    f.addTabLine(linha(f, QStringLiteral("X-SALADA"), 5));
    f.start();
    auto &w = f.window();
    f.addTabLine(linha(f, QStringLiteral("PUDIM"), 0));
    f.refresh();
    ASSERT_EQ(marcas(f, 1).value(1), Marca::Nova);
    ASSERT_EQ(w.alertPlayer()->attempts().size(), 1);
    EXPECT_EQ(w.alertPlayer()->attempts()[0].sound, AlertPlayer::Sound::Changed);
    EXPECT_EQ(w.alertPlayer()->attempts()[0].outcome, AlertPlayer::Outcome::Off);

    QTimer *marcasTimer = w.alerts()->marcaTimer();
    ASSERT_TRUE(marcasTimer->isActive());
    f.setNow(f.now().addSecs(119));
    BoardFixture::tick(marcasTimer);
    EXPECT_EQ(marcas(f, 1).value(1), Marca::Nova);
    f.setNow(f.now().addSecs(2));
    BoardFixture::tick(marcasTimer);
    EXPECT_EQ(marcas(f, 1).value(1), Marca::Nenhuma);
    EXPECT_FALSE(w.alerts()->flashTimer(1)->isActive());
    EXPECT_FALSE(marcasTimer->isActive());
}

TEST(ChangedOrderAlone, AnOrderNeverShownIsNoChangeAndItsLinesAreNotMarked)
{
    BoardFixture::Options o;
    o.qtMaxPedKiv = 300;
    BoardFixture f(o);
    for (int i = 1; i <= 9; ++i) {
        BoardFixture::TabLine l;
        l.dsComanda = QStringLiteral("RES %1").arg(i);
        l.nrMesa = QString::number(i);
        l.time = f.minutesAgo(10);
        f.addTabLine(l);
    }
    f.start();
    // the ninth order, behind the slots, gains a line: it was never shown, nothing is flagged
    BoardFixture::TabLine mais;
    mais.dsComanda = QStringLiteral("RES 9");
    mais.nrMesa = QStringLiteral("9");
    mais.product = QStringLiteral("PUDIM");
    f.addTabLine(mais);
    f.refresh();
    EXPECT_TRUE(f.window().alerts()->alterados().isEmpty());
    EXPECT_TRUE(f.window().alertPlayer()->attempts().isEmpty());
}

} // namespace
