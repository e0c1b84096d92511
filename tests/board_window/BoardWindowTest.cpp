/*
 * Checks the order board's window from its bare construction to whole entry calls. The first tests
 * build a form without InicializaForm, needing neither database nor files, and compare names,
 * places, stacking, pictures, messages and clock with fixed tables. The entry tests set up a
 * BoardEnvironment, write the host's files and call ControlePedidos, which blocks until the window
 * closes; a poll started beforehand acts on the window while it is shown. After a call, the tests
 * look at the returned text, the global window pointer, leftover windows and the dialogs recorded.
 * The entry tests run on both databases, the start-up failures on the default one.
 */
#include "BoardEnvironment.h"
#include "common/board/BoardParts.h"

#include "board/StatusLook.h"
#include "board/SlotWidget.h"
#include "board/TfrmContrPed.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Worker.h"
#include "platform/Failure.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/ComponentFinder.h"
#include "support/Clock.h"
#include "support/TBlendedBitBtn.h"
#include "support/TBlendedButton.h"
#include "support/TBlendedShape.h"
#include "support/TNumberEdit.h"

#include <QApplication>
#include <QFrame>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using Cli_Ovt05200::TfrmContrPed;

// Readable failure messages for the Qt values compared below.
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
// These printers have to stay outside the unnamed namespace: GoogleTest finds them by
// argument-dependent lookup, which for a Qt type searches the global namespace and ignores names
// brought in from an unnamed one.
inline void PrintTo(const QPoint &p, std::ostream *os) { *os << "QPoint(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << "QSize(" << s.width() << " x " << s.height() << ")"; }
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Goes through all widgets of the application, hidden ones and those without a parent included, so
// a window that was merely hidden and not destroyed is also found.
bool anyBoardWindowLeft()
{
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TfrmContrPed *>(w))
            return true;
    return false;
}

/// The texts of the dialogs shown, for failure messages.
std::string shownTexts(BoardEnvironment &env)
{
    QStringList texts;
    for (const Support::DialogRequest &r : env.dialogs().shown)
        texts << r.text;
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// Gives nullptr when no component has the name or it is not a widget, so callers assert the result
// before using it.
QWidget *widget(TfrmContrPed &form, const QString &name)
{
    return Platform::findComponent<QWidget>(&form, name);
}

// --- lookup by composed name

struct LookupCase
{
    const char *stem;
    // Appended to the stem as it is; an empty one looks up the bare stem.
    const char *slot;
    const char *found; ///< object name found, nullptr for none
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, ComposedNameIgnoresLetterCase)
{
    TfrmContrPed form;
    const LookupCase c = GetParam();
    QObject *component = Platform::findComponent(&form, QString::fromLatin1(c.stem) + QString::fromLatin1(c.slot));
    // A null expectation means that the lookup must come back empty, which is a result of its own
    // and not an error.
    if (c.found) {
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->objectName(), QString::fromLatin1(c.found));
    } else {
        EXPECT_EQ(component, nullptr);
    }
}

// The slots run from 1 to 8, so 0 and 9 must find nothing. The stem without a number must not
// match either, which shows that the whole name is compared and not just its beginning.
INSTANTIATE_TEST_SUITE_P(Board, Lookup,
                         ::testing::Values(LookupCase{"TimCol", "1", "timCol1"},
                                           LookupCase{"dbgPedido", "3", "dbgPedido3"},
                                           LookupCase{"BLSBORDACOL", "8", "blsBordaCol8"},
                                           LookupCase{"cdsPedidosGrid", "5", "cdsPedidosGrid5"},
                                           LookupCase{"memcabecalho", "6", "memCabecalho6"},
                                           LookupCase{"blsBordaCol", "", nullptr},
                                           LookupCase{"imgCol", "9", nullptr},
                                           LookupCase{"imgCol", "0", nullptr}));

// --- layout: every slot component at its place

struct SlotRow
{
    int n;
    // Memo and grid are given relative to the slot's scroll box, their parent; the other
    // rectangles are in the window's coordinates.
    QRect borda, img, timer, caption, acima, abaixo, scb, memo, grid;
};

// Left, Top, width, height of each slot family as the board lays them out.
const SlotRow kSlots[] = {
    {1, {2, 42, 249, 332}, {6, 43, 241, 327}, {74, 48, 59, 27}, {33, 351, 153, 19}, {223, 93, 21, 21},
     {223, 311, 21, 21}, {8, 78, 214, 265}, {0, 1, 233, 84}, {0, 84, 239, 181}},
    {2, {253, 42, 249, 332}, {257, 43, 241, 327}, {335, 48, 59, 27}, {298, 351, 153, 19}, {475, 93, 21, 21},
     {475, 311, 21, 21}, {259, 78, 212, 265}, {0, 1, 238, 84}, {0, 84, 239, 181}},
    {3, {505, 42, 249, 332}, {509, 43, 241, 327}, {580, 47, 59, 27}, {545, 351, 153, 19}, {730, 93, 21, 21},
     {729, 319, 21, 21}, {516, 78, 212, 265}, {0, 1, 238, 84}, {0, 84, 239, 181}},
    {4, {754, 42, 249, 332}, {758, 43, 241, 327}, {830, 47, 59, 27}, {795, 351, 153, 19}, {977, 93, 20, 21},
     {977, 319, 21, 21}, {763, 78, 212, 265}, {0, 1, 238, 84}, {0, 84, 239, 181}},
    {5, {1, 378, 249, 332}, {5, 379, 241, 327}, {79, 383, 59, 27}, {33, 686, 153, 19}, {224, 431, 21, 21},
     {224, 652, 21, 21}, {8, 415, 212, 267}, {0, 1, 238, 84}, {0, 84, 239, 183}},
    {6, {253, 378, 249, 332}, {257, 379, 241, 327}, {335, 383, 59, 27}, {298, 688, 153, 19}, {477, 431, 21, 21},
     {477, 652, 21, 21}, {263, 415, 212, 267}, {0, 1, 238, 84}, {0, 84, 239, 183}},
    {7, {505, 378, 249, 332}, {509, 379, 241, 327}, {580, 383, 59, 27}, {545, 688, 153, 19}, {725, 431, 21, 21},
     {725, 647, 21, 21}, {511, 415, 212, 267}, {0, 1, 238, 84}, {0, 84, 239, 183}},
    {8, {754, 378, 249, 332}, {758, 379, 241, 327}, {830, 382, 59, 27}, {795, 688, 153, 19}, {979, 428, 21, 21},
     {979, 647, 21, 21}, {767, 415, 212, 267}, {0, 1, 238, 84}, {0, 84, 239, 183}},
};

class SlotLayout : public ::testing::TestWithParam<SlotRow> {};

TEST_P(SlotLayout, EveryFamilyAtItsPlaceAndSize)
{
    // The bare constructor is enough here: the places are set before InicializaForm runs.
    TfrmContrPed form;
    const SlotRow row = GetParam();
    const QString n = QString::number(row.n);
    const std::pair<const char *, QRect> families[] = {
        {"blsBordaCol", row.borda}, {"imgCol", row.img},       {"lblTimerCol", row.timer},
        {"lblCol", row.caption},    {"bbbProdAcimaCol", row.acima}, {"bbbProdAbaixoCol", row.abaixo},
        {"scbCol", row.scb},        {"memCabecalho", row.memo}, {"dbgPedido", row.grid},
    };
    for (const auto &[stem, rect] : families) {
        QWidget *w = widget(form, QString::fromLatin1(stem) + n);
        ASSERT_NE(w, nullptr) << stem << qPrintable(n);
        EXPECT_EQ(w->geometry(), rect) << stem << qPrintable(n);
    }
    // Memo and grid lie inside the slot's scroll box, which clips them.
    QWidget *scb = widget(form, QStringLiteral("scbCol") + n);
    // The null result needs no check here: the loop above has already asserted that both widgets
    // exist.
    EXPECT_EQ(widget(form, QStringLiteral("memCabecalho") + n)->parentWidget(), scb);
    EXPECT_EQ(widget(form, QStringLiteral("dbgPedido") + n)->parentWidget(), scb);
}

TEST_P(SlotLayout, StackedBorderPictureLabelsThenScrollBox)
{
    TfrmContrPed form;
    const int n = GetParam().n;
    const QObjectList &z = form.children(); // creation order is stacking order, bottom first
    // The position in the list of children stands for the height in the stack: a smaller index
    // lies further below.
    const auto at = [&](QObject *o) { return z.indexOf(o); };
    // The selection border lies over the picture's edge, under the rest of the slot.
    EXPECT_LT(at(form.slot(n).imgCol()), at(form.slot(n).blsBordaCol()));
    EXPECT_LT(at(form.slot(n).blsBordaCol()), at(form.slot(n).lblTimerCol()));
    for (QObject *top : {static_cast<QObject *>(form.slot(n).lblCol()), static_cast<QObject *>(form.slot(n).bbbProdAcimaCol()),
                         static_cast<QObject *>(form.slot(n).bbbProdAbaixoCol())}) {
        EXPECT_LT(at(form.slot(n).lblTimerCol()), at(top));
        EXPECT_LT(at(top), at(form.slot(n).scbCol()));
        // The order matters where they overlap: the caption of slot 4 covers x 795 to 948 from y
        // 351, and the two buttons, at x 783 and 889 from y 347, lie across it. The buttons must
        // come later in the list to be seen and clicked.
        EXPECT_LT(at(top), at(blbEspera(form)));
    }
    EXPECT_LT(at(form.slot(n).lblCol()), at(blbFinaliza(form)));
}

TEST_P(SlotLayout, StartsHiddenDisabledAndStopped)
{
    TfrmContrPed form;
    const int n = GetParam().n;
    // The form is never shown, so isVisible() would be false for all of its children. isHidden()
    // reads the widget's own state and can tell those really hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{form.slot(n).blsBordaCol(), form.slot(n).imgCol(), form.slot(n).lblTimerCol(),
                                                       form.slot(n).bbbProdAcimaCol(), form.slot(n).bbbProdAbaixoCol(),
                                                       form.slot(n).scbCol(), form.slot(n).memCabecalho(), form.slot(n).dbgPedido()})
        EXPECT_TRUE(w->isHidden()) << qPrintable(w->objectName());
    // Hidden and also disabled, so a slot becomes usable only after both states are changed.
    EXPECT_FALSE(form.slot(n).scbCol()->isEnabled());
    EXPECT_FALSE(form.slot(n).timCol()->isActive());
    EXPECT_EQ(form.slot(n).timCol()->interval(), 1000);
    EXPECT_EQ(form.slot(n).lblTimerCol()->caption(), QStringLiteral("00:00"));
    EXPECT_EQ(form.slot(n).lblCol()->caption(), QStringLiteral("Em Andamento"));
    EXPECT_TRUE(form.slot(n).memCabecalho()->isReadOnly());
    // The grid's data reaches it through this source, so it must already point at the data set of
    // its own slot.
    EXPECT_EQ(form.slot(n).dtsPedidosGrid()->dataSet(), form.slot(n).cdsPedidosGrid());
}

INSTANTIATE_TEST_SUITE_P(Board, SlotLayout, ::testing::ValuesIn(kSlots),
                         [](const auto &info) { return "Slot" + std::to_string(info.param.n); });

struct FixedRow
{
    const char *name;
    QRect rect;
    // The widget's own hidden state, not whether it can be seen: a child of a hidden panel, such
    // as edtTimer in panTimer, has false here.
    bool hidden;
};

// Elements inside a panel have coordinates relative to that panel, which is why btnTimer at 173,
// 11 does not collide with the date and time label at the window's corner.
TEST(BoardLayout, FixedElementsAtTheirPlaces)
{
    TfrmContrPed form;
    const FixedRow rows[] = {
        {"blsRodape", {12, 710, 989, 27}, false},       {"blsFundoRodape", {16, 713, 981, 21}, false},
        {"lblCodTela", {932, 717, 62, 13}, false},
        {"lblDataHora", {14, 1, 130, 41}, false},       {"lblSair", {20, 710, 18, 27}, false},
        {"blbEspera", {783, 347, 76, 23}, true},        {"blbFinaliza", {889, 347, 80, 23}, true},
        {"Image1", {873, 1, 120, 41}, false},           {"sbtSuprimento", {334, 7, 142, 28}, false},
        {"BlendedBitBtn1", {494, 7, 142, 28}, false},   {"panTimer", {649, 1, 215, 40}, true},
        {"edtTimer", {46, 13, 57, 21}, false},          {"btnTimer", {173, 11, 39, 25}, false},
        {"panProd", {964, 547, 1003, 692}, true},       {"Panel1", {0, 0, 913, 661}, false},
        {"dbgProd", {1, 0, 1649, 661}, false},          {"bldRolarCima", {924, 157, 69, 60}, false},
        {"bldGravar", {928, 238, 65, 49}, false},       {"bldRolarBaixo", {927, 308, 69, 59}, false},
        {"BlendedShape1", {3, 664, 915, 24}, false},
    };
    for (const FixedRow &row : rows) {
        QWidget *w = widget(form, QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr) << row.name;
        EXPECT_EQ(w->geometry(), row.rect) << row.name;
        EXPECT_EQ(w->isHidden(), row.hidden) << row.name;
    }
    for (const char *name : {"Label1", "lblSegundos", "Label4", "Label3", "Label2"})
        EXPECT_NE(widget(form, QString::fromLatin1(name)), nullptr) << name;
    // For the free labels just the position is compared, not the size.
    EXPECT_EQ(Label1(form)->pos(), QPoint(8, 14));
    EXPECT_EQ(lblSegundos(form)->pos(), QPoint(109, 14));
    EXPECT_EQ(Label4(form)->pos(), QPoint(11, 662));
    // The status pictures lie beyond the visible area, each holding a picture of 241 x 327.
    for (Cli_Ovt05200::TClickLabel *img : {imgAzul(form), imgVerde(form), imgAmarelo(form), imgVermelho(form), imgAtencao(form)}) {
        // The window is 1014 wide when built and 1024 once prepared, so pictures from x 1030 on
        // stay outside it in both states.
        EXPECT_GE(img->x(), 1030);
        EXPECT_TRUE(img->isHidden());
        EXPECT_EQ(img->picture().size(), QSize(241, 327));
    }
    EXPECT_EQ(form.size(), QSize(1014, 737));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Controle de Pedidos"));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // Both timers run from construction on: the clock ticks once a second, the board's refresh
    // every 15 seconds.
    EXPECT_TRUE(form.clockTimer()->isActive());
    EXPECT_EQ(form.clockTimer()->interval(), 1000);
    EXPECT_TRUE(form.refreshTimer()->isActive());
    EXPECT_EQ(form.refreshTimer()->interval(), 15000);
}

TEST(BoardLayout, StatusPicturesInTheirColours)
{
    TfrmContrPed form;
    // Sampled at the middle of each picture, where the status colour shows unshaded.
    const std::pair<Cli_Ovt05200::TClickLabel *, QColor> pictures[] = {
        {imgAzul(form), QColor(0x46, 0xDC, 0xFF)},     {imgVerde(form), QColor(0x34, 0xFF, 0x34)},
        {imgAmarelo(form), QColor(0xFF, 0x80, 0x00)},  {imgVermelho(form), QColor(0xFE, 0x00, 0x00)},
        {imgAtencao(form), QColor(0xFF, 0xFF, 0x00)},
    };
    for (const auto &[img, colour] : pictures)
        EXPECT_EQ(img->picture().toImage().pixelColor(120, 160), colour) << qPrintable(img->objectName());
}

TEST(BoardLayout, ArrowsAndGlyphsAtTheirSizes)
{
    TfrmContrPed form;
    EXPECT_EQ(form.slot(1).bbbProdAcimaCol()->picture().size(), QSize(21, 21));
    EXPECT_EQ(form.slot(1).bbbProdAbaixoCol()->picture().size(), QSize(21, 21));
    // This is the picture's own size, 96 x 46, and not that of its label, which is 120 x 41.
    EXPECT_EQ(Image1(form)->picture().size(), QSize(96, 46));
    EXPECT_FALSE(sbtSuprimento(form)->glyph().isNull());
    EXPECT_FALSE(BlendedBitBtn1(form)->glyph().isNull());
    EXPECT_EQ(sbtSuprimento(form)->margin(), 6);
}

// --- the message table

TEST(BoardMessages, TableHoldsItsRowsAsWritten)
{
    TfrmContrPed form;
    // The total guards the rows not listed below; adding or removing a message means changing this
    // number too.
    EXPECT_EQ(form.messages().lines().size(), 48);
    const std::pair<const char *, const char *> rows[] = {
        {"Legenda", "Enter (Finaliza)  0 (Altera Status)  5 (Opções) 9 (Recuperação de Pedidos)"},
        {"Conf_Finaliza", "Confirma finalização do pedido %s ?"},
        {"EM_ANDAMENTO_PAGO", "Em Andamento $"},
        {"NAO_PER_ESPERA", "Não é permitido alterar o status para 'Em Espera' de um pedido em andamento."},
        {"ATENCAO", "Atenção"},
        {"Sair", "Deseja sair do sistema?"},
        {"PED_NOVOS_ITENS", "Pedido %s recebeu novos itens e continua em andamento. Confira os itens e finalize novamente."},
        {"ESPERA_NOVOS_ITENS", "Pedido %s recebeu novos itens e não foi colocado em espera. Confira os itens."},
        {"FIN_NOVOS_ITENS", "Pedidos finalizados. Receberam novos itens e continuam no quadro: %s."},
        {"FIN_DESFAZ", "Pedido %s finalizado — 0 desfaz"},
        {"SEM_CONEXAO_FIN", "Sem conexão com o banco: o pedido %s não foi finalizado."},
        {"CONFIRMAR_PED", "Confirma recuperação de pedido?"},
        {"CONFIRMAR_PED_QUAL", "Pedido %1 — %2"},
        {"PED_FORA_QUADRO", "Pedido %s não está mais no quadro."},
        {"PED_FORA_LISTA", "Pedido %s não está mais na lista de pedidos finalizados."},
        {"ATRASADO_ESPERA", "Pedido atrasado não pode ficar em espera."},
        {"SEM_CONEXAO", "Sem conexão com o banco desde %s — tentando de novo"},
        {"BANCO_OCUPADO", "Banco ocupado desde %s — tentando de novo"},
        {"BANCO_NAO_RESPONDE", "Banco não responde desde %s — tentando de novo"},
    };
    // The texts come back with their places still unfilled. Most use %s, while CONFIRMAR_PED_QUAL
    // uses %1 and %2, so the two kinds need different ways of filling in.
    for (const auto &[key, text] : rows)
        EXPECT_EQ(form.messages().Msg(QString::fromLatin1(key)), QString::fromUtf8(text)) << key;
}

TEST(BoardMessages, StatusLookOfEveryBoardStatus)
{
    // The colour is written with blue in the highest byte and red in the lowest. For imgAzul,
    // 0xFFDC46 means red 46, green DC, blue FF, the same colour the picture test above samples as
    // QColor(0x46, 0xDC, 0xFF).
    struct Case { const char *status, *pago, *caption, *picture; quint32 colour; };
    const Case cases[] = {
        {"1", "N", "EM_ANDAMENTO", "imgAzul", 0xFFDC46},   {"1", "S", "EM_ANDAMENTO_PAGO", "imgVerde", 0x34FF34},
        {"2", "S", "EM_ESPERA", "imgAmarelo", 0x0080FF},   {"3", "N", "ATRASADO", "imgVermelho", 0x0000FE},
        {"5", "N", "ATENCAO", "imgAtencao", 0x00FFFF},
    };
    for (const Case &c : cases) {
        const auto *look = Cli_Ovt05200::statusLook(QString::fromLatin1(c.status), QString::fromLatin1(c.pago));
        // Asserted before the fields are read, because an unknown status gives nullptr.
        ASSERT_NE(look, nullptr) << c.status;
        EXPECT_STREQ(look->captionKey, c.caption);
        EXPECT_STREQ(look->pictureName, c.picture);
        EXPECT_EQ(look->colorRef, c.colour);
    }
    // Status 4, that of a finished order, has no look, since such an order does not stay on the
    // board. Callers must be ready for the null result.
    EXPECT_EQ(Cli_Ovt05200::statusLook(QStringLiteral("4"), QStringLiteral("N")), nullptr);
}

// --- set-up

TEST(BoardSetup, GridFourShowsSevenRowsAsTheOthersDo)
{
    TfrmContrPed form;
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(form.slot(n).dbgPedido()->VisibleRowCount(), 7) << n;
        // Heights are compared within a row of slots: 2 to 4 against slot 1, and 6 to 8 against
        // slot 5. The grids of the two rows differ in height, 181 and 183, so the row heights need
        // not agree between them.
        EXPECT_EQ(form.slot(n).dbgPedido()->DefaultRowHeight(), form.slot(n >= 5 ? 5 : 1).dbgPedido()->DefaultRowHeight()) << n;
    }
}

TEST(BoardSetup, ClockShowsShortDateAndLongTimeExceptAtMidnight)
{
    TfrmContrPed form;
    // Tests run without a configured locale, which shows the suite's Brazilian forms.
    const QDate day(2026, 3, 14);
    Support::Clock::setNow(QDateTime(day, QTime(9, 5, 7)));
    // The timer's handler is called directly, so the test does not wait for a tick and the caption
    // shows exactly the time just set.
    form.timDataHoraTimer(form.clockTimer());
    EXPECT_EQ(lblDataHora(form)->caption(), QStringLiteral("14/03/2026 09:05:07"));

    // At exactly midnight the time part is left out and the date stands alone.
    Support::Clock::setNow(QDateTime(day, QTime(0, 0, 0)));
    form.timDataHoraTimer(form.clockTimer());
    EXPECT_EQ(lblDataHora(form)->caption(), QStringLiteral("14/03/2026"));
    // The clock is shared by the whole test program, so the fixed time is taken away again before
    // other tests run. The checks above do not return early, so this line is always reached.
    Support::Clock::setNow(QDateTime());
}

TEST(BoardSetup, BoardIsCentredAndOverhangsASmallScreenEvenly)
{
    // The origin is the screen's corner plus half of the space left over. For 1280 x 1024 that is
    // (1280 - 1024) / 2 = 128, for 800 wide it is -112, and a second screen starting at 1280 gives
    // 1280 + 448 = 1728. Halves are cut towards zero: 1023 wide gives -1 / 2 = 0 and 1021 gives -3
    // / 2 = -1.
    struct Case { QRect screen; QPoint origin; };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {128, 128}},   {{0, 0, 800, 600}, {-112, -84}}, {{0, 0, 1024, 768}, {0, 0}},
        {{0, 0, 800, 800}, {-112, 16}},     {{0, 0, 1023, 767}, {0, 0}},     {{0, 0, 1021, 765}, {-1, -1}},
        {{1280, 0, 1920, 1080}, {1728, 156}},
    };
    // Needs no window and no real screen, so sizes the test machine does not have can be tried.
    for (const Case &c : cases)
        EXPECT_EQ(TfrmContrPed::boardOrigin(c.screen, QSize(1024, 768)), c.origin) << c.screen.width();
}

class BoardEntry : public ::testing::TestWithParam<Platform::DbKind> {};

TEST_P(BoardEntry, PreparedWindowIsRoundedCentredAndHasItsFooter)
{
    BoardEnvironment env(GetParam());
    env.writeParametros(QStringLiteral("001"));
    env.writeControleAcess();
    TfrmContrPed form;
    // Prepares the window without showing it or waiting for it to close, so its state can be
    // checked directly.
    form.InicializaForm();

    // Preparing enlarges the form from the 1014 x 737 it was built with. The mask checked below
    // still ends at the old size, so the added strip at the right and bottom is not part of the
    // visible window.
    EXPECT_EQ(form.size(), QSize(1024, 768));
    EXPECT_EQ(form.pos(), TfrmContrPed::boardOrigin(QGuiApplication::primaryScreen()->geometry(), QSize(1024, 768)));
    EXPECT_EQ(form.mask().boundingRect(), QRect(0, 0, 1014, 737));
    // The point next to the corner lies outside because the corners are rounded; 507, 368 is the
    // middle of the 1014 x 737 area; 1020, 760 is inside the window but beyond the mask.
    EXPECT_FALSE(form.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(form.mask().contains(QPoint(507, 368)));
    EXPECT_FALSE(form.mask().contains(QPoint(1020, 760)));

    EXPECT_EQ(form.schemeId(), QString::fromLatin1(BoardEnvironment::IdEsquema));
    EXPECT_EQ(form.operatorLogin(), QStringLiteral("0042"));
    EXPECT_EQ(form.colours(), (std::array<qint32, 3>{1, 2, 3}));
    EXPECT_EQ(form.branchName(), QStringLiteral("Matriz"));
    EXPECT_EQ(form.registersFolder(), QStringLiteral("Dados"));
    // The sector is not written in the footer's files by this test: it belongs to register 001 in
    // the demo base, so this value shows that the database was asked.
    EXPECT_EQ(form.sector(), QStringLiteral("01"));
    EXPECT_EQ(blbFinaliza(form)->caption(), QStringLiteral("Finaliza"));
    EXPECT_EQ(lblCodTela(form)->caption(), QStringLiteral("Ovt05200"));
    // Put together from several sources: branch, store and register, the sector found for that
    // register, and the operator's name on a second line.
    EXPECT_EQ(lblRodape(form)->caption(),
              QStringLiteral("Filial: 0001 - Loja: 001 - Caixa: 001 - Setor: 01\nOperador: Maria Cozinha"));
    EXPECT_EQ(lblLegenda(form)->caption(),
              QStringLiteral("Enter (Finaliza)  0 (Altera Status)  5 (Opções) 9 (Recuperação de Pedidos)"));
    EXPECT_TRUE(env.dialogs().shown.isEmpty()) << shownTexts(env);
}

TEST_P(BoardEntry, NoParameterFileIsNamedAndTheEntryFails)
{
    BoardEnvironment env(GetParam());
    // A mark to recognise an untouched text: a call that fails must leave the caller's variable as
    // it was.
    QString retorno = QStringLiteral("antes");
    QString failure;
    // Keeps the two ways of ending apart: a silent abort would mean that the call got as far as a
    // notice, while a failure carries its own message. Any other exception fails the test.
    try {
        Cli_Ovt05200::ControlePedidos(retorno);
    } catch (const Platform::SilentAbort &) {
        failure = QStringLiteral("silent abort");
    } catch (const Platform::Failure &f) {
        failure = f.message();
    }
    // not the register's missing sector: the file the technician has to write
    EXPECT_TRUE(failure.contains(QStringLiteral("PARAMETROSKIV.CDS não existe; grave-o com kiv-admin parametros.")))
        << failure.toStdString();
    EXPECT_EQ(retorno, QStringLiteral("antes"));
    // The global pointer must be null again after a failed call, or later code would use a window
    // already destroyed.
    EXPECT_EQ(Cli_Ovt05200::frmContrPed, nullptr);
    EXPECT_FALSE(anyBoardWindowLeft());
    EXPECT_TRUE(env.dialogs().shown.isEmpty()) << shownTexts(env);
}

TEST_P(BoardEntry, RegisterWithoutSectorEndsSilentlyWithTheSchemeInTheNotice)
{
    BoardEnvironment env(GetParam());
    env.writeParametros(QStringLiteral("002"));
    env.writeControleAcess();
    QString retorno = QStringLiteral("antes");
    EXPECT_THROW(Cli_Ovt05200::ControlePedidos(retorno), Platform::SilentAbort);
    EXPECT_EQ(retorno, QStringLiteral("antes"));
    EXPECT_EQ(Cli_Ovt05200::frmContrPed, nullptr);
    EXPECT_FALSE(anyBoardWindowLeft());
    // Asserted because the next line takes the first dialog, which an empty list does not have.
    ASSERT_EQ(env.dialogs().shown.size(), 1) << shownTexts(env);
    const Support::DialogRequest &notice = env.dialogs().shown.first();
    EXPECT_EQ(notice.text, QStringLiteral("O caixa deve ter um setor de produção associado para utilização do Controle "
                                          "de Pedidos. Favor acessar o Mirtavo - Cadastro de Caixa e informar um setor "
                                          "de produção."));
    // "N" marks a plain notice; the exit question further down carries "S".
    EXPECT_EQ(notice.questionFlag, QStringLiteral("N"));
    EXPECT_EQ(notice.t3, QStringLiteral("N"));
    EXPECT_EQ(notice.messageType, 0);
    // The scheme was already known when the sector turned out to be missing, so it must be loaded
    // before that check.
    EXPECT_EQ(notice.schemeId, QString::fromLatin1(BoardEnvironment::IdEsquema));
}

TEST_P(BoardEntry, ExitAnsweredNoKeepsTheBoardAndYesReturnsFechaSistema)
{
    BoardEnvironment env(GetParam());
    env.writeParametros(QStringLiteral("001"));
    env.writeControleAcess();
    // Taken in the order of the questions: the first click on exit is answered no, the second yes.
    env.dialogs().answers = {false, true};
    // Both flags start at the opposite of what is expected, so the test also fails if the action
    // never runs.
    bool openAfterNo = false;
    bool openAfterYes = true;
    // Has to be set up before the entry call, which does not return while the window is open, and
    // kept in a variable, because destroying the poll would stop it.
    auto poll = BoardEnvironment::whenShown([&](TfrmContrPed &form) {
        QTest::mouseClick(lblSair(form), Qt::LeftButton);
        // After a no the window must still be there and must not have a return text yet, or a
        // later closing would end the host program without consent.
        openAfterNo = form.isVisible() && form.returnText().isEmpty();
        QTest::mouseClick(lblSair(form), Qt::LeftButton);
        openAfterYes = form.isVisible();
    });
    QString retorno = QStringLiteral("antes");
    Cli_Ovt05200::ControlePedidos(retorno);

    EXPECT_TRUE(openAfterNo);
    EXPECT_FALSE(openAfterYes);
    EXPECT_EQ(retorno, QStringLiteral("FECHA_SISTEMA"));
    EXPECT_EQ(Cli_Ovt05200::frmContrPed, nullptr);
    EXPECT_FALSE(anyBoardWindowLeft());
    ASSERT_EQ(env.dialogs().shown.size(), 2) << shownTexts(env);
    for (const Support::DialogRequest &question : env.dialogs().shown) {
        EXPECT_EQ(question.text, QStringLiteral("Deseja sair do sistema?"));
        EXPECT_EQ(question.questionFlag, QStringLiteral("S"));
        EXPECT_EQ(question.messageType, 0);
        EXPECT_EQ(question.schemeId, QString::fromLatin1(BoardEnvironment::IdEsquema));
    }
}

TEST_P(BoardEntry, OnlyTheExitQuestionClosesTheBoard)
{
    BoardEnvironment env(GetParam());
    // The operator's file is left out on purpose or not, the entry still opens the board without
    // it; a file that exists but lacks a field is what fails, as the tests below show.
    env.writeParametros(QStringLiteral("001"));
    bool openAfterEscAndClose = false;
    auto poll = BoardEnvironment::whenShown([&](TfrmContrPed &form) {
        // Escape and close() are the usual ways to dismiss a dialog. No answer is scripted, and
        // the window must outlast both.
        QTest::keyClick(&form, Qt::Key_Escape);
        form.close();
        openAfterEscAndClose = form.isVisible();
    });
    // Unlike a failed call, one that ends normally does overwrite the variable, here with an empty
    // text.
    QString retorno = QStringLiteral("antes");
    Cli_Ovt05200::ControlePedidos(retorno);
    EXPECT_TRUE(openAfterEscAndClose);
    // Closed by the test's own fallback, not by the operator: nothing to hand back.
    EXPECT_EQ(retorno, QString());
}

// Each call's board has its one session on its own worker, connected while it shows; the
// window's thread opens none.
TEST_P(BoardEntry, SecondCallHasAFreshWindowWithItsSessionOnItsWorker)
{
    BoardEnvironment env(GetParam());
    env.writeParametros(QStringLiteral("001"));
    env.writeControleAcess();
    env.dialogs().answers = {true, true};
    // One entry is added per call, so comparing whole lists also checks that the action ran
    // exactly once in each of the two calls.
    QList<bool> connectedOnTheWorker;
    QList<const void *> windowThreadModules;
    QList<QString> returnedAtStart;
    // Taken before the first call and compared, rather than expected to be null, so that a module
    // this thread might already have does not disturb the test.
    const void *before = Srv_Ovt05200::rdmControlePedido();
    auto exitWhenShown = [&] {
        return BoardEnvironment::whenShown([&](TfrmContrPed &form) {
            // The same function answers for the thread it is called on. Run through the worker it
            // gives the session there; called directly, as just below, it gives that of the
            // window's thread. The first operand protects against a null module.
            connectedOnTheWorker << form.worker()->run([] {
                return Srv_Ovt05200::rdmControlePedido() && Srv_Ovt05200::rdmControlePedido()->adcControlePedido.connected();
            });
            windowThreadModules << Srv_Ovt05200::rdmControlePedido();
            returnedAtStart << form.returnText();
            QTest::mouseClick(lblSair(form), Qt::LeftButton);
        });
    };
    for (int call = 0; call < 2; ++call) {
        // A new poll for each call, living until the end of the loop's body and so beyond the call
        // it serves.
        auto poll = exitWhenShown();
        QString retorno;
        Cli_Ovt05200::ControlePedidos(retorno);
        EXPECT_EQ(retorno, QStringLiteral("FECHA_SISTEMA")) << call;
    }
    EXPECT_EQ(connectedOnTheWorker, (QList<bool>{true, true}));
    EXPECT_EQ(windowThreadModules, (QList<const void *>{before, before})) << "the window's thread made a data module";
    // The second entry shows that FECHA_SISTEMA from the first call is not carried over into the
    // new window.
    EXPECT_EQ(returnedAtStart, (QList<QString>{QString(), QString()}));
}

INSTANTIATE_TEST_SUITE_P(Db, BoardEntry, kBothDatabases, dbKindName);

// --- failures of the start-up

struct MissingField
{
    const char *file; ///< "parametros" or "operador"
    // The field left out of that file, and also the name the failure has to report.
    const char *field;
};

class BoardEntryFailure : public ::testing::TestWithParam<MissingField> {};

TEST_P(BoardEntryFailure, FileWithoutAFieldEndsTheCallWithFieldNotFound)
{
    BoardEnvironment env;
    const MissingField c = GetParam();
    // Compared as a QByteArray because == on two char pointers would compare addresses, not text.
    const bool parametros = QByteArray(c.file) == "parametros";
    // Both files are written, but the field is missing from one of them alone, so the failure can
    // be traced to that file.
    env.writeParametros(QStringLiteral("001"), parametros ? QStringList{QString::fromLatin1(c.field)} : QStringList{});
    env.writeControleAcess(parametros ? QStringList{} : QStringList{QString::fromLatin1(c.field)});
    QString retorno = QStringLiteral("antes");
    try {
        Cli_Ovt05200::ControlePedidos(retorno);
        // Reached if the call returns normally; without this line a missing exception would go
        // unnoticed by the catch below.
        ADD_FAILURE() << "the entry call should fail";
    } catch (const Platform::FieldNotFound &failure) {
        EXPECT_EQ(failure.field(), QString::fromLatin1(c.field));
    }
    EXPECT_EQ(retorno, QStringLiteral("antes"));
    EXPECT_EQ(Cli_Ovt05200::frmContrPed, nullptr);
    EXPECT_FALSE(anyBoardWindowLeft());
    EXPECT_TRUE(env.dialogs().shown.isEmpty()) << shownTexts(env);
}

// The names combine file and field, as in parametros_CDCAIXA, since the field alone would not say
// which file is meant.
INSTANTIATE_TEST_SUITE_P(Board, BoardEntryFailure,
                         ::testing::Values(MissingField{"parametros", "CDCAIXA"}, MissingField{"parametros", "INCOR2"},
                                           MissingField{"parametros", "DSDIRCAD"},
                                           MissingField{"operador", "NMOPERADOR"}),
                         [](const auto &info) { return std::string(info.param.file) + "_" + info.param.field; });

TEST(BoardEntryFailure, ConnectionFailureEndsTheCall)
{
    BoardEnvironment env;
    env.writeParametros(QStringLiteral("001"));
    const QByteArray old = qgetenv("KIV_CONEXAO");
    // Set after the environment has made its own database, so that just the board's connection is
    // affected. SQLite creates a missing file but not a missing folder, so opening must fail.
    qputenv("KIV_CONEXAO", "Provider=SQLite;Data Source=/nonexistent-folder/sub/kiv.db");
    QString retorno = QStringLiteral("antes");
    // Expected and not asserted: a failed assertion would leave the test here and skip putting the
    // variable back for the tests that follow.
    EXPECT_THROW(Cli_Ovt05200::ControlePedidos(retorno), Platform::Failure);
    qputenv("KIV_CONEXAO", old);
    EXPECT_EQ(retorno, QStringLiteral("antes"));
    EXPECT_EQ(Cli_Ovt05200::frmContrPed, nullptr);
    EXPECT_FALSE(anyBoardWindowLeft());
}

} // namespace
