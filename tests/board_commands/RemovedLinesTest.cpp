// Lines and orders removed at the point of sale, and orders with nothing left to cook, through
// the real window on real databases.

#include "CommandsTest.h"

#include "board/AlertPlayer.h"
#include "board/BoardAlerts.h"
#include "board/SeloCancelado.h"

#include <QLabel>

namespace {

using namespace KivTest;
using Cli_Ovt05200::AlertPlayer;
using Cli_Ovt05200::BoardAlerts;

class RemovedLines : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    RemovedLines() : t(on(GetParam())) {}

    BoardFixture::TabLineRef line(const QString &tab, const QString &product, const QString &coupon)
    {
        BoardFixture::TabLine l;
        l.dsComanda = tab;
        l.nrMesa = tab.section(QLatin1Char(' '), 1);
        l.coupon = coupon;
        l.product = product;
        l.time = t.board->minutesAgo(5);
        return t.board->addTabLine(l);
    }
    /// Deletes the tab line as the point of sale does when a line is taken off the tab.
    void removeAtThePointOfSale(const BoardFixture::TabLineRef &ref)
    {
        t.board->exec(QStringLiteral("DELETE FROM ITCOMANDAVEN WHERE CDFILIAL = :F AND NRVENDAREST = :V AND NRPRODCOMVEN = :L"),
                      {{"F", QString::fromLatin1(BoardFixture::Filial)}, {"V", ref.nrVendaRest}, {"L", ref.nrProdComVen}});
    }
    /// The slot that shows the order, 0 when none does.
    int slotOf(const QString &nr)
    {
        for (int n = 1; n <= TfrmContrPed::SlotCount; ++n)
            if (t.orderIn(n) == nr)
                return n;
        return 0;
    }
    /// The rows of a slot that read product, with their situation: "C" for cancelled.
    QStringList statesOf(int slot, const QString &product)
    {
        QStringList states;
        const QStringList rows = t.board->slotRows(slot), situations = t.board->slotStates(slot);
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].contains(product))
                states << situations.value(i);
        return states;
    }
    bool markedCancelled(int slot, const QString &product)
    {
        const QStringList rows = t.board->slotRows(slot);
        const QList<int> indices = t.board->slotIndices(slot);
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].contains(product))
                return t.w().alerts()->marcaDaGrade(slot, indices.value(i)) == BoardAlerts::Marca::Cancelada;
        return false;
    }
    int changeSounds()
    {
        int n = 0;
        for (const auto &attempt : t.w().alertPlayer()->attempts())
            n += attempt.sound == AlertPlayer::Sound::Changed ? 1 : 0;
        return n;
    }
    void later(int seconds)
    {
        t.board->setNow(t.board->now().addSecs(seconds));
    }

    CommandsTest t;
};

// A line removed at the point of sale stays in its order struck through, with the change alert,
// until the cook selects the order, or for two minutes; then it goes.
TEST_P(RemovedLines, ARemovedLineIsShownCancelledUntilItsOrderIsSelectedOrForTwoMinutes)
{
    line(QStringLiteral("RES 1"), QStringLiteral("X-SALADA"), QStringLiteral("1"));
    const auto suco = line(QStringLiteral("RES 1"), QStringLiteral("SUCO"), QStringLiteral("1"));
    line(QStringLiteral("RES 2"), QStringLiteral("PICANHA"), QStringLiteral("2"));
    const auto pudim = line(QStringLiteral("RES 2"), QStringLiteral("PUDIM"), QStringLiteral("2"));
    t.start();
    const QStringList nr = t.board->orderNumbers();
    ASSERT_EQ(nr.size(), 2);
    const QString um = t.board->rows(QStringLiteral("SELECT NRPEDIDOKIV FROM ITPEDIDOKIV WHERE NRVENDAREST = :V AND NRPRODCOMVEN = :L"),
                                     {{"V", suco.nrVendaRest}, {"L", suco.nrProdComVen}})
                           .value(0).value(QStringLiteral("NRPEDIDOKIV")).toString();
    const QString dois = nr[0] == um ? nr[1] : nr[0];

    removeAtThePointOfSale(suco);
    removeAtThePointOfSale(pudim);
    t.board->refresh();
    // the clean-up deleted the staged lines; the board shows them cancelled, marked, with the sound
    EXPECT_EQ(t.board->rows(QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV")).size(), 2);
    ASSERT_NE(slotOf(um), 0);
    EXPECT_EQ(statesOf(slotOf(um), QStringLiteral("SUCO")).value(0), QStringLiteral("C"));
    EXPECT_EQ(statesOf(slotOf(um), QStringLiteral("X-SALADA")).value(0), QString());
    EXPECT_TRUE(markedCancelled(slotOf(um), QStringLiteral("SUCO")));
    EXPECT_EQ(statesOf(slotOf(dois), QStringLiteral("PUDIM")).value(0), QStringLiteral("C"));
    EXPECT_EQ(changeSounds(), 1);
    EXPECT_FALSE(t.w().cancelledSeal()->selo(slotOf(um))->isVisible()) << "an order with a live line is no cancelled one";

    // a refresh later it is still there, no news again
    t.board->refresh();
    EXPECT_EQ(statesOf(slotOf(um), QStringLiteral("SUCO")).value(0), QStringLiteral("C"));
    EXPECT_EQ(changeSounds(), 1);

    // the cook selects the first order: its removed line goes at the next refresh
    for (int i = 0; i < slotOf(um); ++i)
        t.press(Tecla::Kp6);
    ASSERT_EQ(t.w().pedidoSelecionado(), um);
    t.board->refresh();
    EXPECT_TRUE(statesOf(slotOf(um), QStringLiteral("SUCO")).isEmpty());
    EXPECT_EQ(statesOf(slotOf(dois), QStringLiteral("PUDIM")).value(0), QStringLiteral("C"));

    // two minutes on, the other one goes by itself
    later(BoardAlerts::MarcaMs / 1000 + 1);
    t.board->refresh();
    EXPECT_TRUE(statesOf(slotOf(dois), QStringLiteral("PUDIM")).isEmpty());
    EXPECT_EQ(statesOf(slotOf(dois), QStringLiteral("PICANHA")).value(0), QString());
}

// An order with every line cancelled, or removed with them all: "CANCELADO" on its slot, Enter
// clears it without a question; one left alone leaves the board two minutes after it showed so.
TEST_P(RemovedLines, AnOrderWithNothingLeftToCookSaysCanceladoAndGoesOnEnterOrByItself)
{
    line(QStringLiteral("RES 1"), QStringLiteral("X-SALADA"), QStringLiteral("1"));
    line(QStringLiteral("RES 1"), QStringLiteral("SUCO"), QStringLiteral("1"));
    const auto so = line(QStringLiteral("RES 2"), QStringLiteral("PICANHA"), QStringLiteral("2"));
    line(QStringLiteral("RES 3"), QStringLiteral("FEIJOADA"), QStringLiteral("3"));
    line(QStringLiteral("RES 4"), QStringLiteral("TORTA"), QStringLiteral("4"));
    t.start();
    ASSERT_EQ(t.slotsShown(), 4);
    const auto orderOf = [&](const char *product) {
        for (int n = 1; n <= 4; ++n)
            if (!statesOf(n, QLatin1String(product)).isEmpty())
                return t.orderIn(n);
        return QString();
    };
    const QString cancelado = orderOf("X-SALADA"), removido = orderOf("PICANHA"), vivo = orderOf("FEIJOADA"),
                  sozinho = orderOf("TORTA");
    // cancelled at the point of sale, line by line; the other one's only line deleted
    for (const QString &item : {QStringLiteral("0000000001"), QStringLiteral("0000000002")})
        t.board->cancelStagedLine(cancelado, item, t.board->minutesAgo(1));
    t.board->cancelStagedLine(sozinho, QStringLiteral("0000000001"), t.board->minutesAgo(1));
    removeAtThePointOfSale(so);
    t.board->refresh();

    ASSERT_EQ(t.slotsShown(), 4);
    for (const QString &nr : {cancelado, removido, sozinho})
        EXPECT_TRUE(t.w().cancelledSeal()->selo(slotOf(nr))->isVisible()) << nr.toStdString();
    EXPECT_FALSE(t.w().cancelledSeal()->selo(slotOf(vivo))->isVisible());
    EXPECT_EQ(t.w().cancelledSeal()->selo(slotOf(cancelado))->text(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(statesOf(slotOf(removido), QStringLiteral("PICANHA")).value(0), QStringLiteral("C"));
    EXPECT_TRUE(t.board->pedido(removido).isEmpty()) << "the clean-up left the removed order";

    // Enter on each clears it at once: no question, no notice
    for (const QString &nr : {cancelado, removido}) {
        SCOPED_TRACE(nr.toStdString());
        t.dialogs().shown.clear();
        if (t.w().pedidoSelecionado() != nr) {
            while (!t.borders().isEmpty() && t.borders().first() > 1)
                t.press(Tecla::Kp4);
            if (t.borders().isEmpty())
                t.press(Tecla::Kp6);
            while (t.w().pedidoSelecionado() != nr && t.borders().value(0) < 4)
                t.press(Tecla::Kp6);
        }
        ASSERT_EQ(t.w().pedidoSelecionado(), nr);
        t.press(Tecla::Enter);
        EXPECT_TRUE(t.dialogs().shown.isEmpty()) << t.board->dialogTexts().join('|').toStdString();
        EXPECT_EQ(slotOf(nr), 0);
    }
    EXPECT_EQ(t.statusOf(cancelado), QStringLiteral("4"));
    EXPECT_EQ(t.slotsShown(), 2);

    // the one left alone, two minutes after it first showed cancelled, is finished by itself
    later(60);
    t.board->refresh();
    EXPECT_NE(slotOf(sozinho), 0);
    later(Cli_Ovt05200::SeloCancelado::SaiMs / 1000 - 59);
    t.board->refresh();
    EXPECT_EQ(t.statusOf(sozinho), QStringLiteral("4"));
    EXPECT_EQ(slotOf(sozinho), 0);
    EXPECT_EQ(t.statusOf(vivo), QStringLiteral("1"));
    EXPECT_NE(slotOf(vivo), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, RemovedLines, ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) {
                             return std::string(info.param == Platform::DbKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
