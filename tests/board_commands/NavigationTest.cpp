/*
 * Sends keys and mouse clicks to the real board window and checks which slot is selected, which
 * borders are drawn and where the option buttons appear. Each test builds its own CommandsTest,
 * adds the orders, calls start() and only then sends input, so the slots it aims at are already
 * filled. The slots form two rows of four, 1 to 4 above 5 to 8, and the expected moves and button
 * positions follow from that. Keypad 5 switches a selected slot between its caption and its option
 * buttons. The last test leaves selection aside and pages through the lines of one long order.
 */
#include "CommandsTest.h"
#include "common/board/BoardParts.h"
#include "board/SlotWidget.h"

#include "support/TBlendedButton.h"

#include <QPoint>

using namespace KivTest;

namespace {

struct MoveCase
{
    const char *name;
    int orders;  ///< orders on the board, slots 1..orders
    int from;    ///< slot selected first with a click; 0: nothing selected
    int key;
    int expected; ///< 0: nothing selected
};

// Left and right step by one, even across the row end (4 to 5), and up and down step by four (6 to
// 2). A step that would leave the board or land on an empty slot keeps the selection: with three
// orders, down from 2 would reach 6, so 2 stays. With nothing selected, the direction keys tried
// here pick slot 1, or nothing on an empty board.
const MoveCase moveCases[] = {
    {"nada_baixo_seleciona_1", 3, 0, Tecla::Baixo, 1},
    {"nada_kp2_seleciona_1", 3, 0, Tecla::Kp2, 1},
    {"nada_kp8_seleciona_1", 3, 0, Tecla::Kp8, 1},
    {"nada_esquerda_seleciona_1", 3, 0, Tecla::Esquerda, 1},
    {"nada_kp6_seleciona_1", 3, 0, Tecla::Kp6, 1},
    {"quadro_vazio_nada", 0, 0, Tecla::Kp6, 0},
    {"direita_de_4_vai_a_5", 8, 4, Tecla::Kp6, 5},
    {"esquerda_de_5_vai_a_4", 8, 5, Tecla::Esquerda, 4},
    {"direita_de_8_fica", 8, 8, Tecla::Direita, 8},
    {"esquerda_de_1_fica", 8, 1, Tecla::Kp4, 1},
    {"baixo_de_5_fica", 8, 5, Tecla::Kp2, 5},
    {"cima_de_1_fica", 8, 1, Tecla::Cima, 1},
    {"baixo_de_1_vai_a_5", 8, 1, Tecla::Baixo, 5},
    {"cima_de_6_vai_a_2", 8, 6, Tecla::Kp8, 2},
    {"direita_de_2_vai_a_3", 8, 2, Tecla::Direita, 3},
    {"direita_para_vazio_fica", 3, 3, Tecla::Kp6, 3},
    {"baixo_para_vazio_fica", 3, 2, Tecla::Baixo, 2},
    {"digito_6_do_teclado_nada", 8, 1, Tecla::Digito6, 1},
    {"kp3_nada", 8, 1, Tecla::Kp3, 1},
    {"kp7_nada", 8, 1, Tecla::Kp7, 1},
};

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, KeyMovesSelection)
{
    const MoveCase &c = GetParam();
    CommandsTest t;
    t.addOrders(c.orders);
    t.start();
    ASSERT_EQ(t.slotsShown(), c.orders);
    // Zero skips the click, so the key meets a board with no selection.
    if (c.from)
        t.click(t.w().slot(c.from).imgCol());
    // Asserted rather than expected: from a wrong starting slot, the result after the key would
    // say nothing about the move.
    ASSERT_EQ(t.w().selectedSlot(), c.from ? QString::number(c.from) : QString());

    t.press(c.key);

    EXPECT_EQ(t.w().selectedSlot(), c.expected ? QString::number(c.expected) : QString());
    // The borders are checked apart from the selected number, so a border left behind on the old
    // slot fails even when the number is right.
    EXPECT_EQ(t.borders(), c.expected ? QList<int>{c.expected} : QList<int>{});
    EXPECT_TRUE(t.dialogs().shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Board, MoveTest, ::testing::ValuesIn(moveCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct OptionCase
{
    int slot;
    const char *status;
    bool espera;            ///< the hold button shows
    const char *caption;    ///< its caption
    quint32 brush;          ///< its brush (COLORREF)
    // Left empty in the cases where the button is hidden; the test reads it only when espera is
    // true.
    QPoint esperaPos;
    QPoint finalizaPos;
};

// A COLORREF keeps red in its lowest byte, so 0x0080FF becomes red 255, green 128, blue 0.
QColor fromColorRef(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

TEST(Options, ButtonsByStatusAndSlot)
{
    // The finish button sits 106 pixels right of the hold button (20 and 126 in slot 1) and keeps
    // that place when the hold button is hidden: slot 5 has it at 126 too. The lower row differs
    // only in y, 682 instead of 347.
    const OptionCase cases[] = {
        {1, "1", true, "Espera", 0x0080FF, {20, 347}, {126, 347}},
        {4, "1", true, "Espera", 0x0080FF, {783, 347}, {889, 347}},
        {6, "2", true, "Andamento", 0xFFDC46, {276, 682}, {382, 682}},
        {3, "3", false, "", 0, {}, {588, 347}},
        {7, "3", false, "", 0, {}, {588, 682}},
        {5, "5", false, "", 0, {}, {126, 682}},
        {8, "5", false, "", 0, {}, {889, 682}},
        {2, "2", true, "Andamento", 0xFFDC46, {276, 347}, {382, 347}},
    };
    CommandsTest t;
    t.addOrders(8);
    t.start();
    // All statuses are set before the single refresh, while the slot numbers still lead to the
    // orders they were given for.
    for (const OptionCase &c : cases)
        t.setStatus(t.orderIn(c.slot), QString::fromLatin1(c.status));
    t.board->refresh();

    // The cases share one window, so each pass has to close its options again before the next slot
    // is clicked.
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " status " << c.status);
        TfrmContrPed &w = t.w();
        t.click(w.slot(c.slot).imgCol());
        t.press(Tecla::Kp5);

        EXPECT_TRUE(w.slot(c.slot).lblCol()->isHidden());
        EXPECT_FALSE(blbFinaliza(w)->isHidden());
        EXPECT_EQ(blbFinaliza(w)->pos(), c.finalizaPos);
        EXPECT_EQ(blbEspera(w)->isHidden(), !c.espera);
        if (c.espera) {
            EXPECT_EQ(blbEspera(w)->pos(), c.esperaPos);
            EXPECT_EQ(blbEspera(w)->caption(), QString::fromUtf8(c.caption));
            EXPECT_EQ(blbEspera(w)->brushColor(), fromColorRef(c.brush));
        }

        // The second press undoes the first without dropping the selection.
        t.press(Tecla::Kp5);
        EXPECT_FALSE(w.slot(c.slot).lblCol()->isHidden());
        EXPECT_TRUE(blbEspera(w)->isHidden());
        EXPECT_TRUE(blbFinaliza(w)->isHidden());
        EXPECT_EQ(w.selectedSlot(), QString::number(c.slot));
    }
}

TEST(Options, Keypad5WithNothingSelectedDoesNothing)
{
    CommandsTest t;
    t.addOrders(2);
    t.start();
    t.press(Tecla::Kp5);
    EXPECT_TRUE(blbEspera(t.w())->isHidden());
    EXPECT_TRUE(blbFinaliza(t.w())->isHidden());
    EXPECT_FALSE(t.w().slot(1).lblCol()->isHidden());
    EXPECT_TRUE(t.w().selectedSlot().isEmpty());
}

TEST(Options, KeyThatCannotMoveHidesButtonsAndKeepsCaptionHidden)
{
    CommandsTest t;
    t.addOrders(8);
    t.start();
    TfrmContrPed &w = t.w();
    t.click(w.slot(8).imgCol());
    t.press(Tecla::Kp5);
    ASSERT_FALSE(blbFinaliza(w)->isHidden());

    // Slot 8 has no neighbour to the right, so the selection stays; the buttons go, but the
    // caption is not restored. That leaves a state with neither showing, which the next keypad 5
    // has to resolve.
    t.press(Tecla::Kp6);
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("8"));
    EXPECT_TRUE(blbEspera(w)->isHidden());
    EXPECT_TRUE(blbFinaliza(w)->isHidden());
    EXPECT_TRUE(w.slot(8).lblCol()->isHidden());

    // keypad 5 now brings the caption back instead of opening the options
    t.press(Tecla::Kp5);
    EXPECT_FALSE(w.slot(8).lblCol()->isHidden());
    EXPECT_TRUE(blbFinaliza(w)->isHidden());
}

TEST(Options, MoveWithOptionsOpenClosesThemAndShowsCaption)
{
    CommandsTest t;
    t.addOrders(3);
    t.start();
    TfrmContrPed &w = t.w();
    t.click(w.slot(1).imgCol());
    t.press(Tecla::Kp5);
    t.press(Tecla::Direita);
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("2"));
    EXPECT_EQ(t.borders(), QList<int>{2});
    // Unlike a key that cannot move, a real move gives the slot it leaves its caption back.
    EXPECT_FALSE(w.slot(1).lblCol()->isHidden());
    EXPECT_TRUE(blbEspera(w)->isHidden());
    EXPECT_TRUE(blbFinaliza(w)->isHidden());
}

TEST(Mouse, ClickSelectsAndDoubleClickOpensOptions)
{
    CommandsTest t;
    t.addOrders(3);
    t.start();
    TfrmContrPed &w = t.w();

    t.click(w.slot(3).imgCol());
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("3"));
    EXPECT_EQ(t.borders(), QList<int>{3});

    // Slot 3 is still selected here, so the double click must move the selection and open the
    // options in one go.
    t.doubleClick(w.slot(2).imgCol());
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("2"));
    EXPECT_EQ(t.borders(), QList<int>{2});
    EXPECT_FALSE(w.slot(3).lblCol()->isHidden());
    EXPECT_TRUE(w.slot(2).lblCol()->isHidden());
    EXPECT_FALSE(blbEspera(w)->isHidden());
    EXPECT_EQ(blbEspera(w)->pos(), QPoint(276, 347));
    EXPECT_EQ(blbFinaliza(w)->pos(), QPoint(382, 347));

    // a click on the selected slot closes its options and keeps it selected
    t.click(w.slot(2).imgCol());
    EXPECT_EQ(w.selectedSlot(), QStringLiteral("2"));
    EXPECT_EQ(t.borders(), QList<int>{2});
    EXPECT_FALSE(w.slot(2).lblCol()->isHidden());
    EXPECT_TRUE(blbEspera(w)->isHidden());
    EXPECT_TRUE(blbFinaliza(w)->isHidden());
}

TEST(Keys, Keypad1AsksToLeaveWhileAnOrderIsSelected)
{
    CommandsTest t;
    t.addOrders(2);
    t.start();
    t.click(t.w().slot(2).imgCol());
    // The answer is set before the key because the question is asked and answered within the
    // press.
    t.dialogs().answers = {false};

    t.press(Tecla::Kp1);

    ASSERT_EQ(t.dialogs().shown.size(), 1);
    EXPECT_EQ(t.dialogs().shown[0].text, QStringLiteral("Deseja sair do sistema?"));
    EXPECT_EQ(t.dialogs().shown[0].questionFlag, QStringLiteral("S"));
    EXPECT_TRUE(t.w().returnText().isEmpty());
}

// A page is what the slot shows: from the rows in view to the seven after them, the last page
// ending with the last row; each arrow shows only while there are rows out of view its way.
TEST(Paging, ArrowsPageTwentyLinesByWhatTheSlotShows)
{
    CommandsTest t;
    t.addLongOrder(QStringLiteral("RES 1"), 20);
    t.start();
    TfrmContrPed &w = t.w();
    Platform::ClientDataSet &linhas = *w.slot(1).cdsPedidosGrid();
    ASSERT_EQ(linhas.recordCount(), 20);
    ASSERT_EQ(w.slot(1).dbgPedido()->VisibleRowCount(), 7);
    // Rows count from 0 and both ends are included, so 0 to 6 is seven rows.
    ASSERT_EQ(t.rowsInView(1), qMakePair(0, 6));
    ASSERT_FALSE(w.slot(1).bbbProdAbaixoCol()->isHidden());
    ASSERT_TRUE(w.slot(1).bbbProdAcimaCol()->isHidden());

    struct Step
    {
        Cli_Ovt05200::TClickLabel *arrow;
        QPair<int, int> inView;
        bool up, down;
    };
    // Each step starts from the view the one before left, so their order matters. Down from 7
    // would give 14 to 20, but the last row is 19, so the page stops at 13 to 19. Up from there
    // gives 6 to 12, and the next one stops at row 0.
    const Step steps[] = {
        {w.slot(1).bbbProdAbaixoCol(), {7, 13}, true, true},
        {w.slot(1).bbbProdAbaixoCol(), {13, 19}, true, false},
        {w.slot(1).bbbProdAcimaCol(), {6, 12}, true, true},
        {w.slot(1).bbbProdAcimaCol(), {0, 6}, false, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.inView.first);
        t.click(step.arrow);
        EXPECT_EQ(t.rowsInView(1), step.inView);
        EXPECT_EQ(w.slot(1).bbbProdAcimaCol()->isHidden(), !step.up);
        EXPECT_EQ(w.slot(1).bbbProdAbaixoCol()->isHidden(), !step.down);
    }
    // Clicking the arrows must page the lines without selecting the slot.
    EXPECT_TRUE(w.selectedSlot().isEmpty());
}

} // namespace
