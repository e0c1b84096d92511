// One slot on a plain widget, without the board window: what it shows of an order, how its lines
// page, how it empties, and how its grid draws a line marked as changed.

#include "board/BoardPictures.h"
#include "board/ColorRef.h"
#include "board/SlotWidget.h"
#include "board/StatusLook.h"
#include "board/TClickLabel.h"
#include "board/TMyDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "support/TBlendedShape.h"

#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Cli_Ovt05200::MarcaDeLinha;
using Cli_Ovt05200::SlotWidget;

// Builds one slot on a 1014 by 737 widget. The slot is created on tela and never deleted here, so
// tela must outlive every use of slot.
struct Quadro
{
    QWidget tela;
    SlotWidget *slot = nullptr;

    // The slot is prepared before the window is shown, and the events that showing raises are
    // processed before a test looks at anything.
    explicit Quadro(int n = 1)
    {
        tela.resize(1014, 737);
        slot = new SlotWidget(&tela, n);
        slot->prepara();
        tela.show();
        QCoreApplication::processEvents();
    }
    /// An order of lines short lines, shown in status stStatus.
    void mostra(int linhas, const char *stStatus = "1")
    {
        for (int i = 1; i <= linhas; ++i)
            slot->insereLinha(QStringLiteral("1  ITEM %1").arg(i), QStringLiteral("N"), i);
        // The look is dereferenced just below without a check, so stStatus must be a status that
        // has one. A test of the null look calls the slot's own mostra instead.
        const auto *look = Cli_Ovt05200::statusLook(QLatin1String(stStatus), QStringLiteral("N"));
        slot->mostra({QStringLiteral("Nr.Pedido: 0000000001"), QStringLiteral("Mesa: 12")}, look,
                     Cli_Ovt05200::BoardPictures::statusPicture(Cli_Ovt05200::colorRef(look->colorRef)),
                     QStringLiteral("Em Andamento"), QStringLiteral("00h:05min"), QLatin1String(stStatus) == "2");
        QCoreApplication::processEvents();
    }
    // Reads the Disabled colour group, so a background set only for the active state would not be
    // seen here.
    QColor cor(QWidget *w) const { return w->palette().color(QPalette::Disabled, QPalette::Base); }
};

TEST(SlotAlone, ShowsItsOrderInTheLookOfItsStatus)
{
    Quadro q;
    q.mostra(3, "3");
    SlotWidget &s = *q.slot;
    // isHidden() tells a widget's own state, whatever its parents do, so the check does not depend
    // on the window being on screen.
    for (QWidget *w : std::initializer_list<QWidget *>{s.dbgPedido(), s.memCabecalho(), s.scbCol(), s.imgCol(),
                                                       s.lblCol(), s.lblTimerCol()})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_TRUE(s.ocupado());
    EXPECT_EQ(s.memCabecalho()->toPlainText(), QStringLiteral("Nr.Pedido: 0000000001\nMesa: 12"));
    EXPECT_EQ(q.cor(s.dbgPedido()), Cli_Ovt05200::colorRef(Cli_Ovt05200::StatusColour::Atrasado));
    EXPECT_EQ(q.cor(s.memCabecalho()), Cli_Ovt05200::colorRef(Cli_Ovt05200::StatusColour::Atrasado));
    EXPECT_EQ(s.lblTimerCol()->caption(), QStringLiteral("00h:05min"));
    EXPECT_TRUE(s.timCol()->isActive());
    EXPECT_EQ(s.cdsPedidosGrid()->recordCount(), 3);
    // three lines fit: no arrow
    EXPECT_TRUE(s.bbbProdAcimaCol()->isHidden());
    EXPECT_TRUE(s.bbbProdAbaixoCol()->isHidden());
    // the ring is the board's: showing an order does not select it
    EXPECT_FALSE(s.selecionado());

    // an unknown status keeps the look the slot had
    s.mostra({}, nullptr, QPixmap(), QString(), QStringLiteral("00h:06min"), false);
    EXPECT_EQ(q.cor(s.dbgPedido()), Cli_Ovt05200::colorRef(Cli_Ovt05200::StatusColour::Atrasado));
    // The call passed an empty caption, yet the old one stays: without a look, colour and caption
    // are both left alone.
    EXPECT_EQ(s.lblCol()->caption(), QStringLiteral("Em Andamento"));
}

TEST(SlotAlone, AnOrderOnHoldDoesNotRunItsClock)
{
    Quadro q;
    q.mostra(1, "2");
    EXPECT_FALSE(q.slot->timCol()->isActive());
    EXPECT_EQ(q.cor(q.slot->dbgPedido()), Cli_Ovt05200::colorRef(Cli_Ovt05200::StatusColour::EmEspera));
}

TEST(SlotAlone, EmptiedItShowsNothingAndItsClockStops)
{
    Quadro q;
    // Twelve lines are more than the seven rows the grid shows, so the down arrow has something to
    // be hidden from when the slot is emptied.
    q.mostra(12);
    q.slot->setSelecionado(true);
    q.slot->limpa();
    SlotWidget &s = *q.slot;
    for (QWidget *w : std::initializer_list<QWidget *>{s.dbgPedido(), s.memCabecalho(), s.scbCol(), s.imgCol(),
                                                       s.lblCol(), s.lblTimerCol(), s.bbbProdAcimaCol(),
                                                       s.bbbProdAbaixoCol()})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(s.ocupado());
    EXPECT_TRUE(s.memCabecalho()->toPlainText().isEmpty());
    EXPECT_FALSE(s.timCol()->isActive());
    EXPECT_TRUE(s.selecionado()) << "the ring goes with the board's selection, not with the slot";
}

TEST(SlotAlone, PagesItsLinesByTheRowsItShowsAndTheLastPageEndsWithTheLastRow)
{
    Quadro q;
    q.mostra(20);
    SlotWidget &s = *q.slot;
    // Stops the test at once if the row count differs, since every top row expected below is
    // worked out from seven.
    ASSERT_EQ(s.dbgPedido()->VisibleRowCount(), 7);
    EXPECT_TRUE(s.bbbProdAcimaCol()->isHidden());
    EXPECT_FALSE(s.bbbProdAbaixoCol()->isHidden());

    struct Passo
    {
        int sentido, topo;
        bool acima, abaixo;
    };
    // With 20 lines and 7 rows the last top row is 20 - 7 = 13. Going down gives 0, 7, then 14 cut
    // to 13; going up gives 13 - 7 = 6, then -1 raised to 0. The up arrow is hidden at 0 and the
    // down arrow at 13.
    const Passo passos[] = {
        {+1, 7, true, true}, {+1, 13, true, false}, {+1, 13, true, false}, // past the end: stays
        {-1, 6, true, true}, {-1, 0, false, true},  {-1, 0, false, true},
    };
    for (const Passo &p : passos) {
        s.paginaLinhas(p.sentido);
        QCoreApplication::processEvents();
        EXPECT_EQ(s.dbgPedido()->TopRow(), p.topo) << p.sentido;
        EXPECT_EQ(!s.bbbProdAcimaCol()->isHidden(), p.acima) << p.topo;
        EXPECT_EQ(!s.bbbProdAbaixoCol()->isHidden(), p.abaixo) << p.topo;
    }

    // an arrow's click pages as the keys do
    QTest::mouseClick(s.bbbProdAbaixoCol(), Qt::LeftButton);
    // The steps above ended at row 0, so one page down is row 7.
    EXPECT_EQ(s.dbgPedido()->TopRow(), 7);

    // an empty slot pages nothing
    s.limpa();
    s.paginaLinhas(+1);
    // Row 7 is where the click left the grid: neither emptying nor paging moves it.
    EXPECT_EQ(s.dbgPedido()->TopRow(), 7);
}

TEST(SlotAlone, ALineMarkedNewIsDrawnInTheChangesColour)
{
    Quadro q;
    q.mostra(2);
    q.slot->setMarca([](int inIndice) { return inIndice == 2 ? MarcaDeLinha::Nova : MarcaDeLinha::Nenhuma; });
    // Draws one row's DADOS cell into an image and returns the colours found there other than the
    // white background.
    const auto desenho = [&](int row) {
        auto *model = q.slot->dtsPedidosGrid();
        QImage image(240, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // Smoothed edges would add blends of text and background, and the exact sets expected
            // below would not match.
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            QFont font = q.slot->dbgPedido()->font();
            font.setStyleStrategy(QFont::NoAntialias);
            painter.setFont(font);
            // Red is in neither expected set, so text drawn without the delegate choosing its own
            // colour fails the test.
            painter.setPen(Qt::red);
            painter.setBrush(Qt::white);
            q.slot->delegate()->dbgPedidoNDrawColumnCell(&painter, QRect(0, 0, 240, 40),
                                                          model->index(row, model->columnOf("DADOS")),
                                                          QStyle::State_Enabled);
        }
        // The mask drops the alpha byte, so 0xFFFFFFFF counts as 0xFFFFFF and is removed as
        // background.
        QSet<QRgb> cores;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                cores.insert(image.pixel(x, y) & 0xFFFFFF);
        cores.remove(0xFFFFFF);
        return cores;
    };
    // The sets must be equal, so a cell with no text drawn fails too: its set would be empty.
    EXPECT_EQ(desenho(0), QSet<QRgb>({0x000000}));
    EXPECT_EQ(desenho(1), QSet<QRgb>({Cli_Ovt05200::colorRef(Cli_Ovt05200::CorLinhaNova).rgb() & 0xFFFFFF}));
}

TEST(SlotAlone, NumberOfAPosition)
{
    EXPECT_EQ(SlotWidget::numeroDe(QStringLiteral("1")), 1);
    EXPECT_EQ(SlotWidget::numeroDe(QStringLiteral("8")), 8);
    // 0 stands for no slot: 9 is just past the last position, and empty or non-numeric text gives
    // the same answer.
    for (const char *fora : {"0", "9", "", "x", "-1"})
        EXPECT_EQ(SlotWidget::numeroDe(QLatin1String(fora)), 0) << fora;
}

} // namespace
